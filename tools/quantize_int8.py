"""Writes the 8-bit form of a converted float network, and chooses which of
the two a model ships with.

  quantize_int8.py --probe <corvane_model_probe> --model <K.onnx> --out <K.int8.onnx> [--report <json>]

The 8-bit graph is the float graph with QuantizeLinear/DequantizeLinear pairs
(the form ONNX Runtime fuses into integer kernels): weights int8 per output
channel, activations uint8 per tensor with ranges calibrated on photographs,
biases int32 at the product of the input and weight scales. Convolutions run
in 8 bits together with the Relu, Add and Concat between them where that
holds the quality (the engine then keeps their feature maps in one layout with
no conversion in between), else alone. The first and the last convolution stay
in float, and so do the convolutions nearest the output, a tenth of the
network at a time, until the 8-bit graph keeps its promise on every held-aside
picture (see `judge`: the mean loss against ground truth at most --max-loss dB,
no picture losing more than WORST_FACTOR times that, none falling below
bicubic where the float graph is above it), and the 8-bit graph is used only
where it also costs at least `min_speedup` times fewer CPU-seconds. Both graphs
run on the engine the application ships (corvane_model_probe), so the loss
measured is the loss a user gets. The report says what was kept, each
picture's figures, the CPU they were measured on, and whether the 8-bit graph
is used; without such a graph no file is written.

The pictures are Debian's photographs (python3-skimage's sample data) that no
quality test uses, and clean pictures made by clean_pictures.py (a clean
photograph, a smooth gradient, screen-like content, a flat-coloured drawing),
where the network is most accurate and so rounding costs most: the
calibration set, the held-aside set and the quality test's pictures are
disjoint.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import clean_pictures  # noqa: E402

# Natural photographs, and beside them the clean pictures of clean_pictures.py:
# clean footage, gradients, screens and animation score far higher than
# photographs, and there an 8-bit graph's rounding is most of the error.
CALIBRATION = ["motorcycle_left.png", "retina.jpg", "ihc.png"]
HELD_ASIDE = ["rocket.jpg", "hubble_deep_field.jpg", "camera.png"]
# An 8-bit graph that saves less than this (CPU-seconds of float over 8-bit)
# is not worth its rounding: the float graph ships.
MIN_SPEEDUP = 1.15
CROP = 160           # calibration crops: edge in input pixels (of the downscaled photograph)
EVAL_CROP = 96       # held-aside crops: edge in input pixels (of the 4x downscaled photograph)
# The loss bound holds for the mean over the held-aside pictures (as
# super-resolution results are reported); no single one may lose more than
# this many times the bound.
WORST_FACTOR = 2.0


def judge(float_psnr, int8_psnr, bicubic_psnr, max_loss):
    """Whether the 8-bit graph keeps its promise on every picture: the mean
    loss at most `max_loss` dB, no picture losing more than WORST_FACTOR times
    that, and none falling below bicubic where the float graph is above it."""
    losses = [f - q for f, q in zip(float_psnr, int8_psnr)]
    below = [q < b <= f for f, q, b in zip(float_psnr, int8_psnr, bicubic_psnr)]
    return np.mean(losses) <= max_loss and max(losses) <= WORST_FACTOR * max_loss and not any(below)


def cpu_flags():
    """What the CPU offers the engine's kernels (the 8-bit gain depends on
    VNNI), and the load it was measured under."""
    flags = set()
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("flags"):
                    flags = set(line.split(":", 1)[1].split())
                    break
    except OSError:
        pass
    wanted = ["avx2", "fma", "avx512f", "avx512bw", "avx512_vnni", "avx_vnni", "amx_int8"]
    try:
        load = os.getloadavg()[0]
    except OSError:
        load = -1.0
    return {"flags": [f for f in wanted if f in flags], "vnni": bool(flags & {"avx512_vnni", "avx_vnni"}),
            "cores": os.cpu_count(), "load": round(load, 2)}


# --- the photographs ---------------------------------------------------------

def read_photo(folder, name):
    import skimage.io
    image = skimage.io.imread(os.path.join(folder, name))
    if image.ndim == 2:
        image = np.stack([image] * 3, axis=-1)
    return image[..., :3].astype(np.float64) / 255.0


def _cubic(x, a=-0.5):
    x = np.abs(x)
    return np.where(x <= 1, (a + 2) * x ** 3 - (a + 3) * x ** 2 + 1,
                    np.where(x < 2, a * x ** 3 - 5 * a * x ** 2 + 8 * a * x - 4 * a, 0))


def _down_matrix(n, factor):
    """Antialiased bicubic downscaling along one axis (the test references' kind)."""
    m = n // factor
    out = np.zeros((m, n))
    for i in range(m):
        centre = (i + 0.5) * factor - 0.5
        taps = np.arange(int(np.floor(centre - 2 * factor)), int(np.ceil(centre + 2 * factor)) + 1)
        w = _cubic((taps - centre) / factor)
        taps = np.clip(taps, 0, n - 1)
        for t, wt in zip(taps, w):
            out[i, t] += wt
        out[i] /= out[i].sum()
    return out


def downscale(hr, factor):
    rows = np.tensordot(_down_matrix(hr.shape[0], factor), hr, axes=(1, 0))               # [m, w, c]
    lr = np.tensordot(rows, _down_matrix(hr.shape[1], factor), axes=(1, 1)).transpose(0, 2, 1)
    return np.round(np.clip(lr, 0, 1) * 255) / 255


def centre_crop(image, edge):
    h, w = image.shape[:2]
    y, x = max(0, (h - edge) // 2), max(0, (w - edge) // 2)
    return image[y:y + edge, x:x + edge]


def nchw(hwc):
    return np.ascontiguousarray(hwc.transpose(2, 0, 1)[None].astype(np.float32))


def bicubic_up(lr, factor):
    """Bicubic enlargement as the quality test's (OpenCV's INTER_CUBIC: a = -0.75,
    pixel centres aligned, borders replicated)."""
    def matrix(n):
        m = np.zeros((n * factor, n))
        for i in range(n * factor):
            x = (i + 0.5) / factor - 0.5
            x0 = int(np.floor(x))
            for t in range(x0 - 1, x0 + 3):
                m[i, min(max(t, 0), n - 1)] += _cubic(x - t, -0.75)
        return m
    rows = np.tensordot(matrix(lr.shape[0]), lr, axes=(1, 0))
    return np.tensordot(rows, matrix(lr.shape[1]), axes=(1, 1)).transpose(0, 2, 1)


def psnr(a, b, border):
    a = np.clip(a, 0, 1)[border:-border, border:-border]
    b = np.clip(b, 0, 1)[border:-border, border:-border]
    a, b = np.round(a * 255), np.round(b * 255)
    mse = np.mean((a - b) ** 2)
    return 10 * np.log10(255.0 ** 2 / max(mse, 1e-12))


# --- the graph, and running it on the engine ---------------------------------

class Graph:
    def __init__(self, model):
        self.model = model
        self.inits = {i.name: numpy_helper.to_array(i) for i in model.graph.initializer}
        self.nodes = list(model.graph.node)
        self.input = model.graph.input[0].name
        self.output = model.graph.output[0].name
        self.consumers = {}
        for n in self.nodes:
            for i in n.input:
                self.consumers.setdefault(i, []).append(n)


class Probe:
    """One pass of a model on the shipped engine, through corvane_model_probe."""

    def __init__(self, program, scratch):
        self.program = program
        self.scratch = scratch

    def run(self, model, x):
        path = os.path.join(self.scratch, "probe.onnx")
        onnx.save(model, path)
        inp = os.path.join(self.scratch, "in.f32")
        with open(inp, "wb") as f:
            np.array(x.shape, dtype="<i4").tofile(f)
            np.ascontiguousarray(x, dtype="<f4").tofile(f)
        outs = os.path.join(self.scratch, "out")
        os.makedirs(outs, exist_ok=True)
        done = subprocess.run([self.program, path, inp, outs], check=True, capture_output=True, text=True)
        self.cpu = float(done.stdout.split("cpu=")[1].split()[0])
        values = []
        for i in range(len(model.graph.output)):
            with open(os.path.join(outs, "%d.f32" % i), "rb") as f:
                rank = int(np.fromfile(f, dtype="<i4", count=1)[0])
                shape = np.fromfile(f, dtype="<i4", count=rank)
                values.append(np.fromfile(f, dtype="<f4").reshape(shape))
        return values


# --- what runs in 8 bits ------------------------------------------------------

def plan(g, float_convs, join=True):
    """The nodes that run in 8 bits and the tensors that carry Q/DQ pairs.

    A tensor is quantized where an 8-bit node reads it, and where an 8-bit
    node (or the Relu after an 8-bit convolution) makes it. A Mul by a positive
    constant on a quantized tensor becomes a scale of its DequantizeLinear.
    With `join`, Add and Concat run in 8 bits too."""
    convs = [n for n in g.nodes if n.op_type == "Conv"]
    q_nodes = {n.name for n in convs if n.name not in float_convs}
    # Joined, Add and Concat run in 8 bits too: their inputs and output carry
    # pairs, so the feature maps between the convolutions stay integers.
    for n in g.nodes:
        if join and n.op_type in ("Add", "Concat") and not any(i in g.inits for i in n.input):
            q_nodes.add(n.name)
    quantized = set()      # tensors with Q/DQ
    scaled = {}            # Mul output -> (input tensor, factor)
    for n in g.nodes:
        if n.name not in q_nodes:
            continue
        inputs = n.input[:1] if n.op_type == "Conv" else n.input
        for t in inputs:
            quantized.add(t)
        out = n.output[0]
        users = g.consumers.get(out, [])
        if n.op_type == "Conv" and len(users) == 1 and users[0].op_type == "Relu":
            out = users[0].output[0]
        quantized.add(out)
    for n in g.nodes:
        if n.op_type == "Mul" and n.input[0] in quantized and n.input[1] in g.inits:
            c = g.inits[n.input[1]]
            if c.size == 1 and float(c.reshape(-1)[0]) > 0 and len(g.consumers[n.input[0]]) == 1:
                scaled[n.output[0]] = (n.input[0], float(c.reshape(-1)[0]))
    # A tensor that only ever feeds float nodes or the output needs no pair.
    quantized.discard(g.output)
    for m in scaled:
        quantized.discard(m)
    return q_nodes, quantized, scaled


def calibrate(g, probe, images):
    """Each tensor's range over the images, reduced on the engine."""
    model = onnx.ModelProto()
    model.CopyFrom(g.model)
    tensors = [g.input] + [n.output[0] for n in g.nodes]
    del model.graph.output[:]
    for t in tensors:
        for op, suffix in (("ReduceMin", "_min"), ("ReduceMax", "_max")):
            model.graph.node.append(helper.make_node(op, [t], [t + suffix], keepdims=0))
            model.graph.output.append(helper.make_tensor_value_info(t + suffix, TensorProto.FLOAT, []))
    stats = {}
    for x in images:
        values = probe.run(model, x)
        for i, t in enumerate(tensors):
            lo, hi = (float(v) for v in values[2 * i:2 * i + 2])
            old = stats.get(t, (lo, hi))
            stats[t] = (min(old[0], lo), max(old[1], hi))
    return stats


def act_params(lo, hi):
    """uint8 scale and zero point covering [lo, hi] (and 0)."""
    lo, hi = min(lo, 0.0), max(hi, 0.0)
    scale = max((hi - lo) / 255.0, 1e-8)
    zp = int(np.clip(np.round(-lo / scale), 0, 255))
    return np.float32(scale), zp


def weight_params(w):
    """int8 per-output-channel symmetric scales."""
    m = np.abs(w.reshape(w.shape[0], -1)).max(axis=1)
    return (np.maximum(m, 1e-12) / 127.0).astype(np.float32)


def quant_weights(w):
    s = weight_params(w)
    q = np.clip(np.round(w / s[:, None, None, None]), -127, 127)
    return q.astype(np.int8), s


class Quantization:
    """What runs in 8 bits, with each quantized tensor's scale and zero point."""

    def __init__(self, g, stats, float_convs, join=True):
        self.q_nodes, self.quantized, self.scaled = plan(g, float_convs, join)
        self.params = {t: act_params(stats[t][0], stats[t][1]) for t in self.quantized}


def steps(convs):
    """The forms tried, fastest first: (Add and Concat in 8 bits too, the
    convolutions kept in float).

    First everything joined but the first and the last convolution. Then the
    convolutions alone (the feature maps between them, and so a residual
    trunk's running sum, stay float), with the convolutions nearest the output
    in float: the last three, then a tenth of the network more at each step.
    Measured on the densely connected networks, rounding costs the most near
    the output, where the trunk's range is widest and its steps coarsest; a
    sensitivity guessed per convolution ordered them worse."""
    first, last = convs[0], convs[-1]
    forms = [(True, {first, last})]
    tenth = max(1, len(convs) // 10)
    for n in (3, 3 + tenth, 3 + 2 * tenth, 3 + 3 * tenth):
        if n < len(convs) - 1:
            forms.append((False, {first} | set(convs[-n:])))
    return forms


# --- writing the QDQ graph -----------------------------------------------------

def build_qdq(model, g, sim):
    inits = list(model.graph.initializer)
    nodes = []
    extra = []
    names = set(g.inits)

    def const(name, array):
        # A network run twice in a row reads the same weights twice: their
        # 8-bit copies are made once.
        if name not in names:
            extra.append(numpy_helper.from_array(np.asarray(array), name))
            names.add(name)
        return name

    dq_of = {}   # float tensor -> its dequantized name (for 8-bit readers)

    def qdq(t):
        if t in dq_of:
            return dq_of[t]
        s, zp = sim.params[t]
        sn, zn = const(t + "_scale", np.float32(s)), const(t + "_zp", np.uint8(zp))
        nodes.append(helper.make_node("QuantizeLinear", [t, sn, zn], [t + "_q"], name=t + "_Q"))
        nodes.append(helper.make_node("DequantizeLinear", [t + "_q", sn, zn], [t + "_dq"], name=t + "_DQ"))
        dq_of[t] = t + "_dq"
        return dq_of[t]

    dropped = set()
    for n in g.nodes:
        if n.output[0] in sim.scaled:
            dropped.add(n.name)
    # Every reader of a quantized tensor reads its dequantized copy; a dropped
    # Mul's readers read a copy dequantized at the scaled step.
    rename = {}
    for m, (src, c) in sim.scaled.items():
        s, zp = sim.params[src]
        sn, zn = const(m + "_scale", np.float32(s * c)), const(src + "_zp_m", np.uint8(zp))
        rename[m] = (src, sn, zn)

    for n in g.nodes:
        if n.name in dropped:
            continue
        ins = list(n.input)
        for i, t in enumerate(ins):
            if t in rename:
                src, sn, zn = rename[t]
                qdq(src)
                dq = t + "_dq"
                if dq not in names:
                    nodes.append(helper.make_node("DequantizeLinear", [src + "_q", sn, zn], [dq], name=t + "_DQ"))
                    names.add(dq)
                ins[i] = dq
            elif t in sim.quantized and (i == 0 or n.op_type != "Conv"):
                ins[i] = qdq(t)
        if n.op_type == "Conv" and n.name in sim.q_nodes:
            w = g.inits[n.input[1]]
            q, s = quant_weights(w)
            wq = const(n.input[1] + "_int8", q)
            ws = const(n.input[1] + "_wscale", s)
            wz = const(n.input[1] + "_wzp", np.zeros(len(s), np.int8))
            if n.input[1] + "_dq" not in names:
                nodes.append(helper.make_node("DequantizeLinear", [wq, ws, wz], [n.input[1] + "_dq"],
                                              name=n.input[1] + "_DQ", axis=0))
                names.add(n.input[1] + "_dq")
            ins[1] = n.input[1] + "_dq"
            if len(n.input) > 2:
                sx = sim.params[n.input[0]][0]
                bs = (sx * s).astype(np.float32)
                bq = np.round(g.inits[n.input[2]] / bs).astype(np.int32)
                # The bias's step follows this convolution's input, so a
                # shared bias gets a copy per convolution.
                bias = n.name + "_bias"
                bqn = const(bias + "_int32", bq)
                bsn = const(bias + "_bscale", bs)
                bzn = const(bias + "_bzp", np.zeros(len(s), np.int32))
                nodes.append(helper.make_node("DequantizeLinear", [bqn, bsn, bzn], [bias + "_dq"],
                                              name=bias + "_DQ", axis=0))
                ins[2] = bias + "_dq"
        copy = helper.make_node(n.op_type, ins, list(n.output), name=n.name)
        copy.attribute.extend(n.attribute)
        nodes.append(copy)
        # The pair right after the tensor is made.
        if n.output[0] in sim.quantized:
            qdq(n.output[0])

    used = set()
    for n in nodes:
        used.update(n.input)
    # Float weights now read only through their int8 copies are left out.
    keep_inits = [i for i in inits if i.name in used] + [i for i in extra if i.name in used]
    graph = helper.make_graph(nodes, model.graph.name, list(model.graph.input), list(model.graph.output),
                              keep_inits)
    out = helper.make_model(graph, opset_imports=list(model.opset_import), producer_name="corvane-tools",
                            doc_string=model.doc_string + " (8-bit convolutions)")
    out.ir_version = model.ir_version
    for p in model.metadata_props:
        out.metadata_props.append(p)
    onnx.checker.check_model(out)
    return out


def topo_sorted(model):
    """The nodes in an order where every input is made before it is read."""
    made = {i.name for i in model.graph.initializer} | {i.name for i in model.graph.input}
    pending = list(model.graph.node)
    order = []
    while pending:
        rest = []
        for n in pending:
            if all(i in made or i == "" for i in n.input):
                order.append(n)
                made.update(n.output)
            else:
                rest.append(n)
        if len(rest) == len(pending):
            raise ValueError("the graph has a cycle")
        pending = rest
    del model.graph.node[:]
    model.graph.node.extend(order)
    return model


# ------------------------------------------------------------------------------

def eval_pictures(photos, scale):
    """The held-aside pictures by name, as (low-resolution input, original)."""
    images = {p: read_photo(photos, p) for p in HELD_ASIDE}
    images.update(clean_pictures.pictures("held_aside", photos))
    held = {}
    for name, image in images.items():
        hr = centre_crop(image, EVAL_CROP * scale)
        hr = hr[:hr.shape[0] // scale * scale, :hr.shape[1] // scale * scale]
        held[name] = (downscale(hr, scale), hr)
    return held


def photos_folder():
    """python3-skimage's sample photographs."""
    try:
        import skimage.data
        folder = os.path.dirname(skimage.data.__file__)
    except ImportError:
        folder = "/usr/lib/python3/dist-packages/skimage/data"
    if not os.path.exists(os.path.join(folder, CALIBRATION[0])):
        sys.exit("skimage photographs not found (install python3-skimage)")
    return folder


def quantize(probe_program, model_path, out_path, max_loss=0.1, scale=4, min_speedup=MIN_SPEEDUP):
    """Writes the 8-bit graph of `model_path` to `out_path` when it keeps its
    promise (`judge`, with `max_loss` dB) and saves at least `min_speedup`
    times the CPU-seconds (0: the speed decides nothing), else removes
    `out_path`; returns the report."""
    photos = photos_folder()
    model = onnx.load(model_path)
    g = Graph(model)
    # Calibrated on what the network sees at work: downscaled photographs,
    # each large enough to hold its brightest and darkest details.
    calib = []
    for hr in [read_photo(photos, p) for p in CALIBRATION] + list(clean_pictures.pictures("calibration",
                                                                                          photos).values()):
        hr = hr[:hr.shape[0] // scale * scale, :hr.shape[1] // scale * scale]
        calib.append(nchw(centre_crop(downscale(hr, scale), CROP)))
    border = 2 * scale
    pictures = eval_pictures(photos, scale)
    names = list(pictures)
    held = [(nchw(lr), hr) for lr, hr in pictures.values()]
    bicubic_psnr = [psnr(bicubic_up(lr, scale), hr, border) for lr, hr in pictures.values()]

    with tempfile.TemporaryDirectory() as scratch:
        probe = Probe(probe_program, scratch)
        stats = calibrate(g, probe, calib)

        def scores(m):
            """PSNR on each held-aside photograph, and the CPU-seconds of the passes."""
            values, cpu = [], 0.0
            for lr, hr in held:
                out = probe.run(m, lr)[0][0].transpose(1, 2, 0).astype(np.float64)
                values.append(psnr(out, hr, border))
                cpu += probe.cpu
            return values, cpu

        float_psnr, float_cpu = scores(model)
        convs = [n.name for n in g.nodes if n.op_type == "Conv"]
        tried, chosen = [], None
        for join, float_convs in steps(convs):
            quant = Quantization(g, stats, float_convs, join)
            candidate = topo_sorted(build_qdq(model, g, quant))
            q_psnr, q_cpu = scores(candidate)
            # CPU time of the float passes again, just after: a shared machine
            # drifts. (Not where the speed decides nothing, as in the build.)
            if min_speedup > 0:
                float_cpu = min(float_cpu, scores(model)[1])
            loss = float(np.mean(float_psnr) - np.mean(q_psnr))
            worst = float(max(f - q for f, q in zip(float_psnr, q_psnr)))
            speedup = float_cpu / max(q_cpu, 1e-9)
            kept = bool(judge(float_psnr, q_psnr, bicubic_psnr, max_loss))
            tried.append({"joined": join, "float_convs": len(float_convs), "loss_db": loss, "worst_db": worst,
                          "speedup": speedup, "int8_psnr": [float(p) for p in q_psnr], "passes": kept})
            print("%s: %s, %d of %d convolutions in float: loss %.3f dB (worst picture %.3f dB), "
                  "%.2fx per CPU-second%s" % (os.path.basename(model_path), "joined" if join else "convolutions only",
                                              len(float_convs), len(convs), loss, worst, speedup,
                                              "" if kept else ", fails"), flush=True)
            if kept:
                if speedup >= min_speedup:
                    chosen = (float_convs, candidate, loss, worst, speedup)
                break
    report = {"model": os.path.basename(model_path), "convolutions": len(convs), "tried": tried,
              "float_psnr": [float(p) for p in float_psnr], "bicubic_psnr": [float(p) for p in bicubic_psnr],
              "held_aside": names, "calibration": CALIBRATION + ["clean pictures (calibration variant)"],
              "max_loss_db": max_loss, "cpu": cpu_flags()}
    if chosen:
        float_convs, candidate, loss, worst, speedup = chosen
        onnx.save(candidate, out_path + ".tmp")
        os.replace(out_path + ".tmp", out_path)
        report.update({"use_int8": True, "float_convs": sorted(float_convs), "loss_db": loss, "worst_db": worst,
                       "speedup": speedup, "joined": tried[-1]["joined"]})
    else:
        report["use_int8"] = False
        if os.path.exists(out_path):
            os.remove(out_path)
    return report


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--probe", required=True, help="the corvane_model_probe program")
    ap.add_argument("--model", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--report", help="JSON report to write")
    ap.add_argument("--max-loss", type=float, default=0.1, help="dB against ground truth")
    ap.add_argument("--scale", type=int, default=4)
    args = ap.parse_args()
    report = quantize(args.probe, args.model, args.out, args.max_loss, args.scale)
    if args.report:
        with open(args.report, "w", encoding="utf-8") as f:
            json.dump(report, f, indent=1, sort_keys=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
