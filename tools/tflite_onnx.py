"""Converts a TensorFlow Lite image model (one subgraph of float operators,
weights in float32 or float16) to an ONNX opset-13 graph in the application's
convention: input "input" NCHW float32 RGB in [0, 1] at the model's fixed
size, first output "output" NCHW. Activations are NCHW throughout; weights are
transposed once here. Only plain operators are written (Conv, ConvTranspose,
Pad, AveragePool, Add, Sub, Mul, Relu, Sigmoid, Resize with constant scales),
so the graph runs on OpenCV's DNN module as well as on ONNX Runtime.

  tflite_onnx.py <model.tflite> <out.onnx>
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper

import convert_builtin
import tflite_reader


def _same_pads(size, k, stride, dilation=1):
    out = -(-size // stride)
    eff = (k - 1) * dilation + 1
    total = max((out - 1) * stride + eff - size, 0)
    return total // 2, total - total // 2


class _Converter:
    def __init__(self, model):
        self.m = model
        self.g = convert_builtin.GraphBuilder()
        self.g._used.update({"input", "output"})
        self.names = {}      # tensor index -> ONNX value name (activations)
        self.consts = {}     # tensor index -> float32 numpy array (weights)
        for i, t in enumerate(model.tensors):
            if t.data is not None:
                self.consts[i] = t.data.astype(np.float32) if t.dtype in (np.float32, np.float16) else t.data

    def shape(self, i):
        return self.m.tensors[i].shape

    def value(self, i):
        """The ONNX name of input i of an elementwise operator; constants become NCHW initializers."""
        if i in self.names:
            return self.names[i]
        c = self.consts[i]
        if c.ndim == 4:
            c = c.transpose(0, 3, 1, 2)
        elif c.ndim == 1 and c.size > 1:
            c = c.reshape(1, -1, 1, 1)
        return self.g.const(self._base(i) + "_c", c.astype(np.float32))

    def _base(self, i):
        name = self.m.tensors[i].name or "t%d" % i
        return "".join(ch if ch.isalnum() or ch in "_." else "_" for ch in name)

    def activate(self, x, act, base):
        if act is None:
            return x
        r = self.g.node("Relu", [x], base + "_relu")
        if act == "RELU":
            return r
        if act == "RELU6":
            # relu6(x) = relu(x) - relu(x - 6): no Clip, whose bound inputs some engines refuse.
            six = self.g.const(base + "_six", np.array([6.0], np.float32))
            over = self.g.node("Relu", [self.g.node("Sub", [x, six], base + "_minus6")], base + "_over6")
            return self.g.node("Sub", [r, over], base + "_relu6")
        raise ValueError("unsupported fused activation %s" % act)

    def pad_for(self, x, in_shape, kh, kw, opts, base):
        """Explicit padding for 'SAME' (its odd pixel goes to the end); the conv then pads nothing."""
        if opts["padding"] != "SAME":
            return x, [0, 0, 0, 0]
        dy, dx = opts.get("dilation", (1, 1))
        pt, pb = _same_pads(in_shape[1], kh, opts["stride"][0], dy)
        pl, pr = _same_pads(in_shape[2], kw, opts["stride"][1], dx)
        if pt == pb and pl == pr:
            return x, [pt, pl, pb, pr]
        pads = self.g.const(base + "_pads", np.array([0, 0, pt, pl, 0, 0, pb, pr], np.int64))
        return self.g.node("Pad", [x, pads], base + "_pad", mode="constant"), [0, 0, 0, 0]

    def conv(self, op, base, depthwise):
        x_i, w_i, b_i = op.inputs
        o = op.options
        w = self.consts[w_i]
        if depthwise:
            _, kh, kw, co = w.shape
            groups = self.shape(x_i)[3]
            if co != groups * o["multiplier"]:
                raise ValueError("%s: depthwise channels don't match" % base)
            weight = w.transpose(3, 0, 1, 2)          # [C*m, 1, h, w]
        else:
            co, kh, kw, _ = w.shape
            groups = 1
            weight = w.transpose(0, 3, 1, 2)          # OIHW
        x, pads = self.pad_for(self.names[x_i], self.shape(x_i), kh, kw, o, base)
        wn = self.g.const(base + "_w", np.ascontiguousarray(weight, np.float32))
        bn = self.g.const(base + "_b", self.consts[b_i].astype(np.float32))
        y = self.g.node("Conv", [x, wn, bn], base, kernel_shape=[kh, kw], pads=pads, strides=list(o["stride"]),
                        dilations=list(o.get("dilation", (1, 1))), group=groups)
        return self.activate(y, o["activation"], base)

    def transpose_conv(self, op, base):
        x_i, w_i, b_i = op.inputs
        o = op.options
        w = self.consts[w_i]                           # [out, h, w, in]
        co, kh, kw, _ = w.shape
        h, wd = self.shape(x_i)[1:3]
        sy, sx = o["stride"]
        if o["padding"] == "SAME":
            pt = max((h - 1) * sy + kh - h * sy, 0)
            pl = max((wd - 1) * sx + kw - wd * sx, 0)
            pads = [pt // 2, pl // 2, pt - pt // 2, pl - pl // 2]
        else:
            pads = [0, 0, 0, 0]
        wn = self.g.const(base + "_w", np.ascontiguousarray(w.transpose(3, 0, 1, 2), np.float32))   # [in, out, h, w]
        bn = self.g.const(base + "_b", self.consts[b_i].astype(np.float32).reshape(co))
        return self.g.node("ConvTranspose", [self.names[x_i], wn, bn], base, kernel_shape=[kh, kw],
                           strides=[sy, sx], pads=pads)

    def hard_swish(self, x, base):
        # x * relu6(x + 3) / 6, written as x * (relu(x + 3) - relu(x - 3)) / 6.
        three = self.g.const(base + "_three", np.array([3.0], np.float32))
        sixth = self.g.const(base + "_sixth", np.array([1.0 / 6.0], np.float32))
        up = self.g.node("Relu", [self.g.node("Add", [x, three], base + "_p3")], base + "_rp3")
        down = self.g.node("Relu", [self.g.node("Sub", [x, three], base + "_m3")], base + "_rm3")
        gate = self.g.node("Sub", [up, down], base + "_gate")
        return self.g.node("Mul", [self.g.node("Mul", [x, gate], base + "_xg"), sixth], base)

    def resize(self, op, base):
        x_i, size_i = op.inputs
        o = op.options
        h, w = self.shape(x_i)[1:3]
        nh, nw = [int(v) for v in self.consts[size_i]]
        mode = "align_corners" if o["align_corners"] else "half_pixel" if o["half_pixel_centers"] else "asymmetric"
        roi = self.g.const(base + "_roi", np.zeros([0], np.float32))
        scales = self.g.const(base + "_scales", np.array([1, 1, nh / h, nw / w], np.float32))
        return self.g.node("Resize", [self.names[x_i], roi, scales], base, mode="linear",
                           coordinate_transformation_mode=mode)

    def run(self, doc, props):
        m = self.m
        if len(m.inputs) != 1:
            raise ValueError("expected one input")
        in_shape = self.shape(m.inputs[0])
        if len(in_shape) != 4 or in_shape[0] != 1 or in_shape[3] != 3:
            raise ValueError("expected an input of [1, h, w, 3], found %s" % in_shape)
        self.names[m.inputs[0]] = "input"
        for op in m.operators:
            out_i = op.outputs[0]
            base = self._base(out_i)
            kind, o = op.op, op.options
            if kind == "DEQUANTIZE":
                self.consts[out_i] = self.consts[op.inputs[0]].astype(np.float32)
                continue
            if kind == "CONV_2D":
                y = self.conv(op, base, depthwise=False)
            elif kind == "DEPTHWISE_CONV_2D":
                y = self.conv(op, base, depthwise=True)
            elif kind == "AVERAGE_POOL_2D":
                if o["padding"] != "VALID":
                    raise ValueError("only valid average pooling is converted")
                y = self.g.node("AveragePool", [self.names[op.inputs[0]]], base, kernel_shape=list(o["filter"]),
                                strides=list(o["stride"]))
                y = self.activate(y, o["activation"], base)
            elif kind in ("ADD", "MUL"):
                a, b = (self.value(i) for i in op.inputs)
                y = self.activate(self.g.node("Add" if kind == "ADD" else "Mul", [a, b], base), o["activation"], base)
            elif kind == "RELU":
                y = self.activate(self.names[op.inputs[0]], "RELU", base)
            elif kind == "RELU6":
                y = self.activate(self.names[op.inputs[0]], "RELU6", base)
            elif kind == "HARD_SWISH":
                y = self.hard_swish(self.names[op.inputs[0]], base)
            elif kind == "LOGISTIC":
                y = self.g.node("Sigmoid", [self.names[op.inputs[0]]], base)
            elif kind == "RESIZE_BILINEAR":
                y = self.resize(op, base)
            elif kind == "Convolution2DTransposeBias":
                y = self.transpose_conv(op, base)
            else:
                raise ValueError("unsupported operator %s" % kind)
            self.names[out_i] = y
        out_i = m.outputs[0]
        out_shape = self.shape(out_i)
        convert_builtin._rename_uses(self.g, self.names[out_i], "output")
        dims_in = [1, 3, in_shape[1], in_shape[2]]
        dims_out = [out_shape[0], out_shape[3], out_shape[1], out_shape[2]]
        return self.g.model("output", dims_in, dims_out, doc, props)


def convert(path, doc, props):
    return _Converter(tflite_reader.load(path)).run(doc, props)


if __name__ == "__main__":
    onnx.save(convert(sys.argv[1], "converted from " + sys.argv[1], {}), sys.argv[2])
