"""Plain numpy forwards of the built-in models, written from the original
layer definitions (Keras semantics for the ESRGAN family, the GPU shader code
for the anime CNN), independent of the ONNX converter. The tests compare
OpenCV's output of the converted graphs with these.

All functions take and give HWC float arrays in the application's convention
(RGB in [0, 1]); each model's own range is applied here as its package does.
"""
import json

import numpy as np

import tfjs_layers


# --- Keras layers, channels last -------------------------------------------

def conv2d_same(x, kernel, bias):
    """Keras Conv2D, stride 1, 'same' zero padding; kernel HWIO."""
    kh, kw, cin, cout = kernel.shape
    ph, pw = kh // 2, kw // 2
    h, w, _ = x.shape
    xp = np.zeros((h + 2 * ph, w + 2 * pw, cin), dtype=np.float64)
    xp[ph:ph + h, pw:pw + w] = x
    out = np.broadcast_to(bias.astype(np.float64), (h, w, cout)).copy()
    for ky in range(kh):
        for kx in range(kw):
            patch = xp[ky:ky + h, kx:kx + w].reshape(-1, cin)
            out += (patch @ kernel[ky, kx].astype(np.float64)).reshape(h, w, cout)
    return out


def depth_to_space_nhwc(x, block):
    """tf.nn.depth_to_space on one HWC image."""
    h, w, c = x.shape
    co = c // (block * block)
    y = x.reshape(h, w, block, block, co).transpose(0, 2, 1, 3, 4)
    return y.reshape(h * block, w * block, co)


def keras_forward(model, image):
    values = {}
    for layer in model.layers:
        name, kind, cfg = layer["name"], layer["class_name"], layer["config"]
        ins = [values[s] for s in model.layer_inputs(layer)]
        if kind == "InputLayer":
            values[name] = image
        elif kind == "Conv2D":
            if cfg["padding"] == "valid" and model.weights[name + "/kernel"].shape[0] != 1:
                raise ValueError("valid padding only for 1x1 here")
            y = conv2d_same(ins[0], model.weights[name + "/kernel"], model.weights[name + "/bias"])
            values[name] = np.maximum(y, 0) if cfg["activation"] == "relu" else y
        elif kind == "Activation":
            values[name] = np.maximum(ins[0], 0) if cfg["activation"] == "relu" else ins[0]
        elif kind == "Concatenate":
            values[name] = np.concatenate(ins, axis=-1)
        elif kind == "Add":
            values[name] = sum(ins)
        elif kind == "MultiplyBeta":
            values[name] = ins[0] * 0.2
        elif kind.startswith("PixelShuffle"):
            values[name] = depth_to_space_nhwc(ins[0], tfjs_layers.shuffle_block(layer))
        elif kind == "UpSampling2D":
            sy, sx = cfg["size"]
            values[name] = np.repeat(np.repeat(ins[0], sy, axis=0), sx, axis=1)
        else:
            raise ValueError(kind)
    return values[model.output_name]


def esrgan_forward(model_dir, image, value_range):
    """image HWC RGB in [0, 1]; value_range is the model's own (1 or 255)."""
    model = tfjs_layers.load(model_dir)
    return keras_forward(model, image.astype(np.float64) * value_range) / value_range


# --- the anime CNN, as its compute shaders run it ---------------------------
# Each layer is out[px] = bias + sum over taps of mat[tap] * in[px + offset],
# with mat4x4f stored column-major and offsets (dx, dy) in the shader's order.

OFFSETS = [(-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 0), (0, 1), (1, -1), (1, 0), (1, 1)]


def _mat(flat, index):
    return np.asarray(flat[index * 16:(index + 1) * 16], dtype=np.float64).reshape(4, 4).T


def _load(x, dx, dy):
    """x shifted by (dx, dy), reads beyond the edge clamped to it."""
    h, w, _ = x.shape
    ys = np.clip(np.arange(h) + dy, 0, h - 1)
    xs = np.clip(np.arange(w) + dx, 0, w - 1)
    return x[ys][:, xs]


def _apply(mat, v):
    return v @ mat.T


def _conv3x4(rgba, layer):
    out = np.broadcast_to(np.asarray(layer["bias"], np.float64), rgba.shape[:2] + (4,)).copy()
    for i, (dx, dy) in enumerate(OFFSETS):
        out += _apply(_mat(layer["weights"], i), _load(rgba, dx, dy))
    return out


def _conv16x4(a, b, layer):
    out = np.broadcast_to(np.asarray(layer["bias"], np.float64), a.shape[:2] + (4,)).copy()
    k = layer["weights"]
    for i, (dx, dy) in enumerate(OFFSETS):
        pa, pb = _load(a, dx, dy), _load(b, dx, dy)
        out += _apply(_mat(k, i), np.maximum(pa, 0))
        out += _apply(_mat(k, i + 9), np.maximum(pb, 0))
        out += _apply(_mat(k, i + 18), np.maximum(-pa, 0))
        out += _apply(_mat(k, i + 27), np.maximum(-pb, 0))
    return out


def _conv112x4(sources, first, layer):
    k = layer["weights"]
    out = np.zeros(sources[0].shape)
    for i, s in enumerate(sources):
        pos, neg = (4 * i, 4 * i + 2) if first else (4 * i + 1, 4 * i + 3)
        out += _apply(_mat(k, pos), np.maximum(s, 0)) + _apply(_mat(k, neg), np.maximum(-s, 0))
    return out


def _bilinear2x(img):
    """Linear texture sampling at the 2x output's pixel centres, clamped to edge."""
    h, w, _ = img.shape

    def axis(n):
        u = (np.arange(2 * n) + 0.5) / 2 - 0.5
        i0 = np.floor(u).astype(int)
        f = u - i0
        return np.clip(i0, 0, n - 1), np.clip(i0 + 1, 0, n - 1), f

    y0, y1, fy = axis(h)
    x0, x1, fx = axis(w)
    top = img[y0][:, x0] * (1 - fx)[None, :, None] + img[y0][:, x1] * fx[None, :, None]
    bot = img[y1][:, x0] * (1 - fx)[None, :, None] + img[y1][:, x1] * fx[None, :, None]
    return top * (1 - fy)[:, None, None] + bot * fy[:, None, None]


def anime_pass(layers, rgb):
    """One 2x pass of the 'l' network on HWC RGB in [0, 1]."""
    h, w, _ = rgb.shape
    rgba = np.concatenate([rgb, np.ones((h, w, 1))], axis=-1)
    bufs = {"conv2d_tf": _conv3x4(rgba, layers["conv2d_tf"]),
            "conv2d_tf1": _conv3x4(rgba, layers["conv2d_tf1"])}
    for i in range(1, 7):
        src = "conv2d_tf" if i == 1 else "conv2d_%d_tf" % (i - 1)
        for suffix in ("", "1"):
            key = "conv2d_%d_tf%s" % (i, suffix)
            bufs[key] = _conv16x4(bufs[src], bufs[src + "1"], layers[key])
    srcs0 = [bufs["conv2d_tf" if i == 0 else "conv2d_%d_tf" % i] for i in range(7)]
    srcs1 = [bufs["conv2d_tf1" if i == 0 else "conv2d_%d_tf1" % i] for i in range(7)]
    last = []
    for c in range(3):
        key = "conv2d_last_tf" if c == 0 else "conv2d_last_tf%d" % c
        last.append(_conv112x4(srcs0, True, layers[key]) + _conv112x4(srcs1, False, layers[key])
                    + np.asarray(layers[key]["bias"], np.float64))
    # Display: output pixel (X, Y) takes component x_sub + 2 * y_sub of its
    # source pixel from each colour's buffer, added to the upscaled input.
    out = _bilinear2x(rgb)
    for c in range(3):
        sub = last[c].reshape(h, w, 2, 2).transpose(0, 2, 1, 3).reshape(2 * h, 2 * w)
        out[..., c] += sub
    return out


def anime_forward(weights_json, image):
    with open(weights_json, encoding="utf-8") as f:
        layers = json.load(f)["layers"]
    x2 = np.clip(anime_pass(layers, image.astype(np.float64)), 0, 1)
    return anime_pass(layers, x2)
