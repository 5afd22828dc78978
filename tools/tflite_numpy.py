"""A plain numpy forward of a TensorFlow Lite model, written from the
operators' TensorFlow semantics (NHWC, 'SAME' padding split with the extra
pixel at the end, half-pixel bilinear resizing), independent of the ONNX
converter. The tests compare the engine's output of the converted graph with it.
"""
import numpy as np

import tflite_reader


def _same_pads(size, k, stride, dilation=1):
    out = -(-size // stride)
    eff = (k - 1) * dilation + 1
    total = max((out - 1) * stride + eff - size, 0)
    return total // 2, total - total // 2


def _pad_input(x, kh, kw, stride, dilation, padding):
    if padding != "SAME":
        return x
    pt, pb = _same_pads(x.shape[0], kh, stride[0], dilation[0])
    pl, pr = _same_pads(x.shape[1], kw, stride[1], dilation[1])
    return np.pad(x, ((pt, pb), (pl, pr), (0, 0)))


def _taps(xp, kh, kw, stride, dilation):
    """The output size of a kernel run over the padded input, and per kernel
    tap (ky, kx) the input pixels it meets at every output position."""
    (sy, sx), (dy, dx) = stride, dilation
    oh = (xp.shape[0] - ((kh - 1) * dy + 1)) // sy + 1
    ow = (xp.shape[1] - ((kw - 1) * dx + 1)) // sx + 1
    taps = ((ky, kx, xp[ky * dy:ky * dy + (oh - 1) * sy + 1:sy, kx * dx:kx * dx + (ow - 1) * sx + 1:sx])
            for ky in range(kh) for kx in range(kw))
    return oh, ow, taps


def conv2d(x, kernel_ohwi, bias, opts):
    """x HWC; TFLite conv kernel [out, h, w, in]."""
    co, kh, kw, ci = kernel_ohwi.shape
    sy, sx = opts["stride"]
    dy, dx = opts.get("dilation", (1, 1))
    xp = _pad_input(x, kh, kw, (sy, sx), (dy, dx), opts["padding"])
    oh, ow, taps = _taps(xp, kh, kw, (sy, sx), (dy, dx))
    out = np.broadcast_to(bias.astype(np.float64), (oh, ow, co)).copy()
    for ky, kx, patch in taps:
        out += (patch.reshape(-1, ci) @ kernel_ohwi[:, ky, kx, :].T.astype(np.float64)).reshape(oh, ow, co)
    return out


def depthwise_conv2d(x, kernel, bias, opts):
    """Kernel [1, h, w, in * multiplier]; output channel c reads input channel c // multiplier."""
    _, kh, kw, co = kernel.shape
    mult = opts["multiplier"]
    sy, sx = opts["stride"]
    dy, dx = opts.get("dilation", (1, 1))
    xp = _pad_input(x, kh, kw, (sy, sx), (dy, dx), opts["padding"])
    xp = np.repeat(xp, mult, axis=2)
    oh, ow, taps = _taps(xp, kh, kw, (sy, sx), (dy, dx))
    out = np.broadcast_to(bias.astype(np.float64), (oh, ow, co)).copy()
    for ky, kx, patch in taps:
        out += patch * kernel[0, ky, kx].astype(np.float64)
    return out


def average_pool(x, opts):
    fh, fw = opts["filter"]
    sy, sx = opts["stride"]
    if opts["padding"] != "VALID":
        raise ValueError("only valid average pooling is read")
    oh, ow = (x.shape[0] - fh) // sy + 1, (x.shape[1] - fw) // sx + 1
    out = np.zeros((oh, ow, x.shape[2]))
    for i in range(oh):
        for j in range(ow):
            out[i, j] = x[i * sy:i * sy + fh, j * sx:j * sx + fw].mean(axis=(0, 1))
    return out


def resize_bilinear(x, size, opts):
    h, w, _ = x.shape
    nh, nw = int(size[0]), int(size[1])

    def coords(n_out, n_in):
        if opts["align_corners"] and n_out > 1:
            src = np.arange(n_out) * (n_in - 1) / (n_out - 1)
        elif opts["half_pixel_centers"]:
            src = np.maximum((np.arange(n_out) + 0.5) * n_in / n_out - 0.5, 0)
        else:
            src = np.arange(n_out) * n_in / n_out
        i0 = np.minimum(np.floor(src).astype(int), n_in - 1)
        i1 = np.minimum(i0 + 1, n_in - 1)
        return i0, i1, src - i0

    y0, y1, fy = coords(nh, h)
    x0, x1, fx = coords(nw, w)
    top = x[y0][:, x0] * (1 - fx)[None, :, None] + x[y0][:, x1] * fx[None, :, None]
    bot = x[y1][:, x0] * (1 - fx)[None, :, None] + x[y1][:, x1] * fx[None, :, None]
    return top * (1 - fy)[:, None, None] + bot * fy[:, None, None]


def transpose_conv_bias(x, kernel_ohwi, bias, opts):
    """Transposed convolution (the gradient of conv2d) plus bias; 'SAME' gives input size times stride."""
    co, kh, kw, ci = kernel_ohwi.shape
    sy, sx = opts["stride"]
    h, w, _ = x.shape
    if opts["padding"] == "SAME":
        oh, ow = h * sy, w * sx
        pt = max((h - 1) * sy + kh - oh, 0) // 2
        pl = max((w - 1) * sx + kw - ow, 0) // 2
    else:
        oh, ow, pt, pl = (h - 1) * sy + kh, (w - 1) * sx + kw, 0, 0
    full = np.zeros(((h - 1) * sy + kh, (w - 1) * sx + kw, co))
    for ky in range(kh):
        for kx in range(kw):
            contrib = x.reshape(-1, ci).astype(np.float64) @ kernel_ohwi[:, ky, kx, :].T.astype(np.float64)
            full[ky:ky + (h - 1) * sy + 1:sy, kx:kx + (w - 1) * sx + 1:sx] += contrib.reshape(h, w, co)
    return full[pt:pt + oh, pl:pl + ow] + bias.astype(np.float64)


def _activate(y, act):
    if act == "RELU":
        return np.maximum(y, 0)
    if act == "RELU6":
        return np.clip(y, 0, 6)
    return y


def forward(path, image):
    """image HWC RGB in [0, 1]; the first output as HWC."""
    model = tflite_reader.load(path)
    values = {}
    for i, t in enumerate(model.tensors):
        if t.data is not None:
            values[i] = t.data
    values[model.inputs[0]] = image.astype(np.float64)
    for op in model.operators:
        ins = [values[i] for i in op.inputs]
        o = op.options
        kind = op.op
        if kind == "DEQUANTIZE":
            y = ins[0].astype(np.float32)
        elif kind == "CONV_2D":
            y = _activate(conv2d(ins[0], ins[1], ins[2], o), o["activation"])
        elif kind == "DEPTHWISE_CONV_2D":
            y = _activate(depthwise_conv2d(ins[0], ins[1], ins[2], o), o["activation"])
        elif kind == "AVERAGE_POOL_2D":
            y = _activate(average_pool(ins[0], o), o["activation"])
        elif kind == "ADD":
            y = _activate(ins[0] + ins[1], o["activation"])
        elif kind == "MUL":
            y = _activate(ins[0] * ins[1], o["activation"])
        elif kind == "RELU":
            y = np.maximum(ins[0], 0)
        elif kind == "RELU6":
            y = np.clip(ins[0], 0, 6)
        elif kind == "HARD_SWISH":
            y = ins[0] * np.clip(ins[0] + 3, 0, 6) / 6
        elif kind == "LOGISTIC":
            y = 1 / (1 + np.exp(-ins[0]))
        elif kind == "RESIZE_BILINEAR":
            y = resize_bilinear(ins[0], ins[1], o)
        elif kind == "Convolution2DTransposeBias":
            y = transpose_conv_bias(ins[0], ins[1], ins[2], o)
        else:
            raise ValueError("unsupported operator %s" % kind)
        values[op.outputs[0]] = y
    # Activations are kept HWC here (batch of one, no batch axis).
    return values[model.outputs[0]]
