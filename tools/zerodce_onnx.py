"""Writes the low-light curve network (weights from train_zerodce.py, eight
curve steps shared by the colour channels) as an ONNX opset-13 graph: input
"input" [1, 3, 512, 512] RGB in [0, 1] (the row's fixed input side), output
"output" the same. The curves are estimated on the frame averaged down to the
side the network was trained at and each curve map is averaged over the frame
into one curve; the last convolution is split into one convolution per curve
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
    y = "input"
    for i in range(STEPS):
        # Curve step i: y + r * (y^2 - y), r the frame's mean of the i-th curve
        # map, one value broadcast over every pixel and channel.
        wi, bi = w["conv7_w"][i:i + 1], w["conv7_b"][i:i + 1]
        r = g.node("Tanh", [g.conv(head, wi, bi, "curve%d" % i, 1)], "curve%d_tanh" % i)
        r = g.node("GlobalAveragePool", [r], "curve%d_mean" % i)
        sq = g.node("Sub", [g.node("Mul", [y, y], "sq%d" % i), y], "sqm%d" % i)
        y = g.node("Add", [y, g.node("Mul", [r, sq], "step%d" % i)], "y%d" % i)
    convert_builtin._rename_uses(g, y, "output")
    return g.model("output", [1, 3, SIDE, SIDE], [1, 3, SIDE, SIDE],
                   "ZeroDCE: a low-light curve network trained by tools/train_zerodce.py", {"corvane.scale": "1"})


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
    curves = np.tanh(conv(np.concatenate([x1, x6], -1), "conv7", relu=False)).mean(axis=(0, 1), keepdims=True)
    y = frame
    for i in range(STEPS):
        y = y + curves[..., i:i + 1] * (y * y - y)
    return y
