"""Writes the low-light curve network (weights from train_zerodce.py) as an
ONNX opset-13 graph: input "input" NCHW RGB in [0, 1] of any size, output
"output" the same. The last convolution is split into one convolution per
curve step, so the graph needs no slicing operator.
"""
import numpy as np

import convert_builtin

STEPS = 8


def convert(weights_npz):
    w = np.load(weights_npz)
    g = convert_builtin.GraphBuilder()
    g._used.update({"input", "output"})

    def conv(x, name):
        return g.node("Relu", [g.conv(x, w[name + "_w"], w[name + "_b"], name, 1)], name + "_relu")

    x1 = conv("input", "conv1")
    x2 = conv(x1, "conv2")
    x3 = conv(x2, "conv3")
    x4 = conv(x3, "conv4")
    x5 = conv(g.node("Concat", [x3, x4], "cat34", axis=1), "conv5")
    x6 = conv(g.node("Concat", [x2, x5], "cat25", axis=1), "conv6")
    head = g.node("Concat", [x1, x6], "cat16", axis=1)
    y = "input"
    for i in range(STEPS):
        # Curve step i: y + r * (y^2 - y), r the i-th three channels of the last layer.
        r = g.node("Tanh", [g.conv(head, w["conv7_w"][3 * i:3 * i + 3], w["conv7_b"][3 * i:3 * i + 3],
                                   "curve%d" % i, 1)], "curve%d_tanh" % i)
        sq = g.node("Sub", [g.node("Mul", [y, y], "sq%d" % i), y], "sqm%d" % i)
        y = g.node("Add", [y, g.node("Mul", [r, sq], "step%d" % i)], "y%d" % i)
    convert_builtin._rename_uses(g, y, "output")
    return g.model("output", [1, 3, "height", "width"], [1, 3, "height", "width"],
                   "ZeroDCE: a low-light curve network trained by tools/train_zerodce.py", {"corvane.scale": "1"})


def forward(weights_npz, image):
    """The network in numpy (HWC RGB in [0, 1]), as the training script defines it."""
    import builtin_numpy
    w = np.load(weights_npz)

    def conv(x, name, relu=True):
        k = w[name + "_w"].transpose(2, 3, 1, 0)     # OIHW -> HWIO
        y = builtin_numpy.conv2d_same(x, k, w[name + "_b"])
        return np.maximum(y, 0) if relu else y

    x = image.astype(np.float64)
    x1 = conv(x, "conv1")
    x2 = conv(x1, "conv2")
    x3 = conv(x2, "conv3")
    x4 = conv(x3, "conv4")
    x5 = conv(np.concatenate([x3, x4], -1), "conv5")
    x6 = conv(np.concatenate([x2, x5], -1), "conv6")
    curves = np.tanh(conv(np.concatenate([x1, x6], -1), "conv7", relu=False))
    y = x
    for i in range(STEPS):
        y = y + curves[..., 3 * i:3 * i + 3] * (y * y - y)
    return y
