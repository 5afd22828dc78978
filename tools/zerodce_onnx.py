"""Writes the low-light curve network (weights from train_zerodce.py, eight
curve maps shared by the colour channels) as an ONNX opset-13 graph: input "input" [1, 3, 512, 512] RGB in [0, 1] (the row's
fixed input side), output "output" the same. The curves are estimated on the
frame averaged down to the side the network was trained at and scaled back up
bilinearly; the last convolution is split into one convolution per curve
step, so the graph needs no slicing operator.
"""
import numpy as np

import convert_builtin

STEPS = 8
SIDE = 512


def down_of(w):
    """How far the frame is averaged down before the curves are estimated: to the
    side the weights were trained at ("net_side", 64 when they don't say)."""
    net_side = int(w["net_side"]) if "net_side" in w else 64
    return SIDE // net_side


def convert(weights_npz):
    w = np.load(weights_npz)
    down = down_of(w)
    g = convert_builtin.GraphBuilder()
    g._used.update({"input", "output"})

    def conv(x, name):
        return g.node("Relu", [g.conv(x, w[name + "_w"], w[name + "_b"], name, 1)], name + "_relu")

    small = g.node("AveragePool", ["input"], "down", kernel_shape=[down, down], strides=[down, down])
    x1 = conv(small, "conv1")
    x2 = conv(x1, "conv2")
    x3 = conv(x2, "conv3")
    x4 = conv(x3, "conv4")
    x5 = conv(g.node("Concat", [x3, x4], "cat34", axis=1), "conv5")
    x6 = conv(g.node("Concat", [x2, x5], "cat25", axis=1), "conv6")
    head = g.node("Concat", [x1, x6], "cat16", axis=1)
    roi = g.const("up_roi", np.zeros([0], np.float32))
    scales = g.const("up_scales", np.array([1, 1, down, down], np.float32))
    y = "input"
    for i in range(STEPS):
        # Curve step i: y + r * (y^2 - y), r the i-th three channels of the last layer.
        # The step's one curve map, computed three times over so every
        # operator sees equal shapes (no broadcasting over channels).
        wi = np.repeat(w["conv7_w"][i:i + 1], 3, axis=0)
        bi = np.repeat(w["conv7_b"][i:i + 1], 3, axis=0)
        r = g.node("Tanh", [g.conv(head, wi, bi, "curve%d" % i, 1)], "curve%d_tanh" % i)
        r = g.node("Resize", [r, roi, scales], "curve%d_up" % i, mode="linear",
                   coordinate_transformation_mode="half_pixel")
        sq = g.node("Sub", [g.node("Mul", [y, y], "sq%d" % i), y], "sqm%d" % i)
        y = g.node("Add", [y, g.node("Mul", [r, sq], "step%d" % i)], "y%d" % i)
    convert_builtin._rename_uses(g, y, "output")
    return g.model("output", [1, 3, SIDE, SIDE], [1, 3, SIDE, SIDE],
                   "ZeroDCE: a low-light curve network trained by tools/train_zerodce.py", {"corvane.scale": "1"})


def _upsample(x, factor):
    """Bilinear, half-pixel centres, reads beyond the edge clamped to it."""
    def axis(n):
        src = np.maximum((np.arange(n * factor) + 0.5) / factor - 0.5, 0)
        i0 = np.minimum(np.floor(src).astype(int), n - 1)
        return i0, np.minimum(i0 + 1, n - 1), src - i0

    h, w = x.shape[:2]
    y0, y1, fy = axis(h)
    x0, x1, fx = axis(w)
    top = x[y0][:, x0] * (1 - fx)[None, :, None] + x[y0][:, x1] * fx[None, :, None]
    bot = x[y1][:, x0] * (1 - fx)[None, :, None] + x[y1][:, x1] * fx[None, :, None]
    return top * (1 - fy)[:, None, None] + bot * fy[:, None, None]


def forward(weights_npz, image):
    """The network in numpy (HWC RGB in [0, 1], sides a multiple of down_of), as the training script defines it."""
    import builtin_numpy
    w = np.load(weights_npz)
    down = down_of(w)

    def conv(x, name, relu=True):
        k = w[name + "_w"].transpose(2, 3, 1, 0)     # OIHW -> HWIO
        y = builtin_numpy.conv2d_same(x, k, w[name + "_b"])
        return np.maximum(y, 0) if relu else y

    frame = image.astype(np.float64)
    h, wd, c = frame.shape
    x = frame.reshape(h // down, down, wd // down, down, c).mean(axis=(1, 3))
    x1 = conv(x, "conv1")
    x2 = conv(x1, "conv2")
    x3 = conv(x2, "conv3")
    x4 = conv(x3, "conv4")
    x5 = conv(np.concatenate([x3, x4], -1), "conv5")
    x6 = conv(np.concatenate([x2, x5], -1), "conv6")
    curves = _upsample(np.tanh(conv(np.concatenate([x1, x6], -1), "conv7", relu=False)), down)
    y = frame
    for i in range(STEPS):
        y = y + curves[..., i:i + 1] * (y * y - y)
    return y
