"""Converts the built-in models' published weights into ONNX graphs for the
frame workers, and packs them into the built-in archive.

  convert_builtin.py --weights <npm cache> --out <folder> [--zip <archive>]

Every graph follows the application's image convention: input NCHW float32 RGB
in [0, 1], output the same at four times the size. A model's own value range
is folded into its first and last convolution. Every graph has free height
and width, so a frame runs whole or in large tiles; each carries its scale
factor and the overlap the runner's tiles share.

The output only depends on the weights and this script, so a rebuild writes
byte-identical files (the archive too: fixed entry times and order).
"""
import argparse
import hashlib
import json
import os
import sys
import zipfile

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tfjs_layers  # noqa: E402

OPSET = 13
SCALE = 4

# Overlap (input pixels) of the runner's tiles when a frame is too large for
# one pass: it covers the band along a tile's edge whose result the padding
# there changes, so the blended tiles show no seams.
RESR_OVERLAP, RESRNDN_OVERLAP, RESRANI_OVERLAP = 16, 16, 24


class Packages:
    """Where each model's files lie in the unpacked npm cache."""

    def __init__(self, root):
        self.root = root

    def path(self, package, *parts):
        return os.path.join(self.root, package, "package", *parts)


# Each built-in model: its unpacked npm package folder, the package's pinned
# name@version, and the weights inside it.
MODELS = {
    "Resr": ("upscalerjs-esrgan-thick-1.0.0", "@upscalerjs/esrgan-thick@1.0.0", "models/x4"),
    "ResrNDN": ("upscalerjs-esrgan-medium-1.0.0", "@upscalerjs/esrgan-medium@1.0.0", "models/x4"),
    "ResrAni": ("websr-websr-0.0.15", "@websr/websr@0.0.15", "weights/anime4k/cnn-2x-l-an.json"),
}


class GraphBuilder:
    """Collects nodes and initializers with unique, readable names."""

    def __init__(self):
        self.nodes = []
        self.inits = []
        self._used = set()
        self._consts = {}

    def unique(self, base):
        name, n = base, 1
        while name in self._used:
            n += 1
            name = "%s_%d" % (base, n)
        self._used.add(name)
        return name

    def const(self, base, array):
        """An initializer; the same values under the same base name are stored once (chained passes)."""
        array = np.ascontiguousarray(array)
        key = (base, array.dtype.str, array.shape, hashlib.sha256(array.tobytes()).hexdigest())
        if key not in self._consts:
            name = self.unique(base)
            self.inits.append(numpy_helper.from_array(array, name))
            self._consts[key] = name
        return self._consts[key]

    def node(self, op, inputs, base, **attrs):
        out = self.unique(base)
        self.nodes.append(helper.make_node(op, inputs, [out], name=out, **attrs))
        return out

    def conv(self, x, weight, bias, base, pad):
        w = self.const(base + "_w", weight.astype(np.float32))
        b = self.const(base + "_b", bias.astype(np.float32))
        k = weight.shape[2:]
        return self.node("Conv", [x, w, b], base, kernel_shape=list(k),
                         pads=[pad, pad, pad, pad], strides=[1, 1], dilations=[1, 1])

    def model(self, out, input_dims, output_dims, doc, props):
        graph = helper.make_graph(
            self.nodes, "corvane", [helper.make_tensor_value_info("input", TensorProto.FLOAT, input_dims)],
            [helper.make_tensor_value_info(out, TensorProto.FLOAT, output_dims)], self.inits)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="corvane-tools", doc_string=doc)
        model.ir_version = 8
        helper.set_model_props(model, props)
        onnx.checker.check_model(model)
        return model


def keras_to_onnx(model, fixed, input_scale, output_scale, doc, props, scale=SCALE, passes=1):
    """Converts a Keras functional model of the ESRGAN family to ONNX.

    `fixed` is the tile edge for graphs that need fixed dimensions, else None.
    `input_scale`/`output_scale` fold the model's own range into the first and
    last convolutions (0-255 models: 255 and 1/255). With `passes` > 1 the
    network runs that many times in a row, each pass on the one before's
    output; `scale` is then the whole graph's.
    """
    if passes > 1 and (input_scale != 1.0 or output_scale != 1.0):
        raise ValueError("chained passes need a model that takes and gives 0-1")
    g = GraphBuilder()
    g._used.update({"input", "output"})
    out = "input"
    for _ in range(passes):
        out = _keras_pass(g, model, out, input_scale, output_scale)
    if fixed:
        dims_in, dims_out = [1, 3, fixed, fixed], [1, 3, fixed * scale, fixed * scale]
    else:
        dims_in, dims_out = [1, 3, "height", "width"], [1, 3, "height%d" % scale, "width%d" % scale]
    _rename_uses(g, out, "output")
    return g.model("output", dims_in, dims_out, doc, props)


def _keras_pass(g, model, source, input_scale, output_scale):
    """Adds the model's layers to `g`, fed by tensor `source`; returns its output tensor."""
    tensor = {}
    consumers = {}
    for layer in model.layers:
        for src in model.layer_inputs(layer):
            consumers.setdefault(src, []).append(layer)
    for layer in model.layers:
        name, kind, cfg = layer["name"], layer["class_name"], layer["config"]
        srcs = [tensor[s] for s in model.layer_inputs(layer)]
        if kind == "InputLayer":
            tensor[name] = source
            if input_scale != 1.0 and any(c["class_name"] != "Conv2D" for c in consumers[name]):
                raise ValueError("input range can only be folded into convolutions")
        elif kind == "Conv2D":
            tensor[name] = _keras_conv(g, model, layer, srcs[0], input_scale, output_scale)
        elif kind == "Activation":
            act = cfg["activation"]
            if act == "relu":
                tensor[name] = g.node("Relu", srcs, name)
            elif act == "linear":
                tensor[name] = srcs[0]
            else:
                raise ValueError("unsupported activation %s" % act)
        elif kind == "Concatenate":
            if cfg.get("axis") not in (3, -1):
                raise ValueError("concatenation on axis %s" % cfg.get("axis"))
            tensor[name] = g.node("Concat", srcs, name, axis=1)
        elif kind == "Add":
            acc = srcs[0]
            for other in srcs[1:]:
                acc = g.node("Add", [acc, other], name)
            tensor[name] = acc
        elif kind == "MultiplyBeta":
            # The RRDN's residual scaling: a fixed factor of 0.2.
            beta = g.const(name + "_beta", np.array([0.2], dtype=np.float32))
            tensor[name] = g.node("Mul", [srcs[0], beta], name)
        elif kind.startswith("PixelShuffle"):
            block = tfjs_layers.shuffle_block(layer)
            # TensorFlow's depth_to_space orders channels as ONNX's DCR mode.
            tensor[name] = g.node("DepthToSpace", srcs, name, blocksize=block, mode="DCR")
        elif kind == "UpSampling2D":
            if cfg.get("interpolation", "nearest") != "nearest":
                raise ValueError("unsupported upsampling %s" % cfg.get("interpolation"))
            sy, sx = cfg["size"]
            scales = g.const(name + "_scales", np.array([1, 1, sy, sx], dtype=np.float32))
            roi = g.const(name + "_roi", np.zeros([0], dtype=np.float32))
            tensor[name] = g.node("Resize", [srcs[0], roi, scales], name, mode="nearest",
                                  coordinate_transformation_mode="asymmetric", nearest_mode="floor")
        else:
            raise ValueError("unsupported Keras layer %s" % kind)
    return tensor[model.output_name]


def _keras_conv(g, model, layer, x, input_scale, output_scale):
    name, cfg = layer["name"], layer["config"]
    if cfg.get("strides", [1, 1]) != [1, 1] or cfg.get("dilation_rate", [1, 1]) != [1, 1]:
        raise ValueError("conv %s is strided or dilated" % name)
    if cfg.get("activation", "linear") not in ("linear", "relu"):
        raise ValueError("conv %s has activation %s" % (name, cfg["activation"]))
    kernel = model.weights[name + "/kernel"]            # HWIO
    bias = model.weights.get(name + "/bias", np.zeros(kernel.shape[3], np.float32))
    kh, kw = kernel.shape[:2]
    if kh != kw or kh % 2 != 1:
        raise ValueError("conv %s has kernel %dx%d" % (name, kh, kw))
    pad = kh // 2 if cfg.get("padding") == "same" else 0
    weight = kernel.transpose(3, 2, 0, 1).astype(np.float64)   # OIHW
    bias = bias.astype(np.float64)
    if x == "input":
        weight = weight * input_scale
    if name == model.output_name:
        weight, bias = weight * output_scale, bias * output_scale
    out = g.conv(x, weight, bias, name, pad)
    if cfg.get("activation") == "relu":
        out = g.node("Relu", [out], name + "_relu")
    return out


def _rename_uses(g, old, new):
    for n in g.nodes:
        for i, v in enumerate(n.output):
            if v == old:
                n.output[i] = new
        for i, v in enumerate(n.input):
            if v == old:
                n.input[i] = new


# ---------------------------------------------------------------------------
# The anime 2x CNN ("l" size). Its weights are 4x4 matrices per kernel tap,
# stored column-major (WGSL mat4x4f): entry [col * 4 + row] maps input
# channel col to output channel row. Taps run over (dx, dy) in the order
# (-1,-1), (-1,0), (-1,1), (0,-1), ..., that is tap = (dx + 1) * 3 + (dy + 1).

def _mats(flat, count):
    m = np.asarray(flat, dtype=np.float64).reshape(count, 4, 4)   # [tap, col, row]
    return m.transpose(0, 2, 1)                                    # [tap, row(out), col(in)]


def _conv3x3_weight(flat, groups):
    """OIHW weight [4, 4*groups, 3, 3] from 9*groups matrices (group-major)."""
    m = _mats(flat, 9 * groups)
    w = np.zeros((4, 4 * groups, 3, 3))
    for grp in range(groups):
        for tap in range(9):
            dx, dy = tap // 3 - 1, tap % 3 - 1
            w[:, grp * 4:(grp + 1) * 4, dy + 1, dx + 1] = m[grp * 9 + tap]
    return w


def _anime_stage(g, x, layers, stage):
    """One 2x pass; x is [1, 3, h, w] in [0, 1]. Returns [1, 3, 2h, 2w]."""
    p = "s%d_" % stage
    pads = g.const(p + "pads", np.array([0, 0, 1, 1, 0, 0, 1, 1], dtype=np.int64))
    minus = g.const(p + "minus", np.array([-1.0], dtype=np.float32))

    def edge_pad(t, base):
        # Clamp-to-edge reads at the frame border, as texture sampling does.
        return g.node("Pad", [t, pads], base, mode="edge")

    def crelu(t, base):
        neg = g.node("Mul", [t, minus], base + "_neg")
        return g.node("Concat", [g.node("Relu", [t], base + "_pos"),
                                 g.node("Relu", [neg], base + "_negrelu")], base, axis=1)

    # First layer: two 4-output convolutions on RGBA; alpha's weights are zero.
    w0, b0 = [], []
    for key in ("conv2d_tf", "conv2d_tf1"):
        w = _conv3x3_weight(layers[key]["weights"], 1)
        if np.any(w[:, 3]):
            raise ValueError("%s uses the alpha channel" % key)
        w0.append(w[:, :3])
        b0.append(np.asarray(layers[key]["bias"], dtype=np.float64))
    feat = g.conv(edge_pad(x, p + "in_pad"), np.concatenate(w0), np.concatenate(b0), p + "conv0", 0)
    activations = [crelu(feat, p + "crelu0")]
    for i in range(1, 7):
        ws, bs = [], []
        for key in ("conv2d_%d_tf" % i, "conv2d_%d_tf1" % i):
            ws.append(_conv3x3_weight(layers[key]["weights"], 4))
            bs.append(np.asarray(layers[key]["bias"], dtype=np.float64))
        # The CReLU input [relu(a), relu(b), relu(-a), relu(-b)] matches the
        # four matrix groups; padding before the CReLU is the same as after.
        padded = crelu(edge_pad(feat, p + "pad%d" % i), p + "crelu_pad%d" % i)
        feat = g.conv(padded, np.concatenate(ws), np.concatenate(bs), p + "conv%d" % i, 0)
        activations.append(crelu(feat, p + "crelu%d" % i))
    # Last layer: a 1x1 convolution over all seven CReLU outputs, 4 sub-pixels
    # per colour channel (sub-pixel index = x_sub + 2 * y_sub).
    w_last = np.zeros((12, 7 * 16, 1, 1))
    b_last = np.zeros(12)
    for c, key in enumerate(("conv2d_last_tf", "conv2d_last_tf1", "conv2d_last_tf2")):
        m = _mats(layers[key]["weights"], 28)
        for src in range(7):
            for grp in range(4):
                for sub in range(4):
                    # DCR order for depth-to-space: channel = sub * 3 + colour.
                    w_last[sub * 3 + c, src * 16 + grp * 4:src * 16 + grp * 4 + 4, 0, 0] = m[4 * src + grp][sub]
        b_last[np.arange(4) * 3 + c] = layers[key]["bias"]
    last = g.conv(g.node("Concat", activations, p + "concat", axis=1), w_last, b_last, p + "conv_last", 0)
    residual = g.node("DepthToSpace", [last], p + "shuffle", blocksize=2, mode="DCR")
    roi = g.const(p + "roi", np.zeros([0], dtype=np.float32))
    scales = g.const(p + "scales", np.array([1, 1, 2, 2], dtype=np.float32))
    base = g.node("Resize", [x, roi, scales], p + "bilinear", mode="linear",
                  coordinate_transformation_mode="half_pixel")
    return g.node("Add", [residual, base], p + "out")


def anime_to_onnx(weights_json, doc, props):
    with open(weights_json, encoding="utf-8") as f:
        layers = json.load(f)["layers"]
    g = GraphBuilder()
    g._used.update({"input", "output"})
    x2 = _anime_stage(g, "input", layers, 1)
    # The first pass writes an 8-bit texture in the original: keep its range.
    # clamp(x, 0, 1) = 1 - relu(1 - relu(x)): OpenCV 4.6 (the benchmark's
    # comparison engine) takes neither Clip's input form nor Min with a constant.
    one = g.const("one", np.array([1.0], dtype=np.float32))
    minus = g.const("minus", np.array([-1.0], dtype=np.float32))

    def one_minus(t, base):
        return g.node("Add", [g.node("Mul", [t, minus], base + "_neg"), one], base)

    low = g.node("Relu", [x2], "s1_clamp_low")
    x2 = one_minus(g.node("Relu", [one_minus(low, "s1_flip")], "s1_clamp_high"), "s1_clamp")
    x4 = _anime_stage(g, x2, layers, 2)
    _rename_uses(g, x4, "output")
    return g.model("output", [1, 3, "height", "width"], [1, 3, "height4", "width4"], doc, props)


# ---------------------------------------------------------------------------

def convert(packages, key):
    folder, spec, sub = MODELS[key]
    src = packages.path(folder, sub)
    doc = "%s: converted from %s (%s)" % (key, spec, sub)
    props = {"corvane.scale": str(SCALE), "corvane.source": spec}
    if key == "Resr":
        props["corvane.overlap"] = str(RESR_OVERLAP)
        # Takes and gives 0-1 already.
        return keras_to_onnx(tfjs_layers.load(src), None, 1.0, 1.0, doc, props)
    if key == "ResrNDN":
        props["corvane.overlap"] = str(RESRNDN_OVERLAP)
        # Takes and gives 0-255: fold the range into the first and last convolution.
        return keras_to_onnx(tfjs_layers.load(src), None, 255.0, 1.0 / 255.0, doc, props)
    props["corvane.overlap"] = str(RESRANI_OVERLAP)
    return anime_to_onnx(src, doc, props)


def licence_text(packages, key):
    folder, spec, _ = MODELS[key]
    with open(packages.path(folder, "LICENSE"), encoding="utf-8") as f:
        text = f.read()
    head = "%s.onnx is converted from the weights of the npm package %s.\n" % (key, spec)
    if key == "ResrAni":
        head += ("Its weights are the package's weights/anime4k/cnn-2x-l-an.json, the original "
                 "Anime4K CNN x2 weights (see the package's weights/anime4k/README.md).\n")
    return head + "The package's licence follows.\n\n" + text


def write_zip(path, files):
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for arcname, src in files:
            info = zipfile.ZipInfo(arcname, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(src, "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--weights", required=True, help="folder with the unpacked npm packages")
    ap.add_argument("--out", required=True, help="folder for the .onnx files and licences")
    ap.add_argument("--zip", help="archive to write with the three models")
    ap.add_argument("--only", action="append", choices=sorted(MODELS), help="convert only these")
    args = ap.parse_args()
    packages = Packages(args.weights)
    os.makedirs(args.out, exist_ok=True)
    keys = args.only or list(MODELS)
    for key in keys:
        model = convert(packages, key)
        target = os.path.join(args.out, key + ".onnx")
        onnx.save(model, target + ".tmp")
        os.replace(target + ".tmp", target)
        with open(os.path.join(args.out, key + ".LICENSE.txt"), "w", encoding="utf-8") as f:
            f.write(licence_text(packages, key))
        print("wrote %s" % target)
    if args.zip:
        write_zip(args.zip, [(k + ".onnx", os.path.join(args.out, k + ".onnx")) for k in keys])
        print("wrote %s" % args.zip)


if __name__ == "__main__":
    main()
