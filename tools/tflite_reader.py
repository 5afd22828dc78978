"""Reads a TensorFlow Lite flatbuffer into plain Python: its tensors (shape,
type, constant data) and operators (name, inputs, outputs, options), over the
flatbuffers runtime (Debian's python3-flatbuffers) without generated classes.
Only the tables and option types that the converted models use are read.

Shared by the ONNX converter and the numpy forward; it only reads the file,
so both stay independent in how they interpret the operators.
"""
import struct

import flatbuffers
import numpy as np
from flatbuffers import number_types as N
from flatbuffers.table import Table

# BuiltinOperator codes of the schema.
BUILTIN = {0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D",
           6: "DEQUANTIZE", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU", 21: "RELU6",
           22: "RESHAPE", 23: "RESIZE_BILINEAR", 32: "CUSTOM", 117: "HARD_SWISH"}
# TensorType codes and their numpy types.
TYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64}
ACTIVATIONS = {0: None, 1: "RELU", 3: "RELU6"}
PADDINGS = {0: "SAME", 1: "VALID"}


class Tensor:
    def __init__(self, name, shape, dtype, data):
        self.name, self.shape, self.dtype, self.data = name, shape, dtype, data


class Operator:
    def __init__(self, op, inputs, outputs, options):
        self.op, self.inputs, self.outputs, self.options = op, inputs, outputs, options


class TfliteModel:
    def __init__(self, tensors, operators, inputs, outputs):
        self.tensors = tensors        # list of Tensor
        self.operators = operators    # list of Operator, in execution order
        self.inputs = inputs          # tensor indices
        self.outputs = outputs


def _field(t, i):
    return t.Offset(4 + 2 * i)


def _tables(t, i):
    o = _field(t, i)
    if not o:
        return []
    start = t.Vector(o)
    return [Table(t.Bytes, t.Indirect(start + 4 * k)) for k in range(t.VectorLen(o))]


def _ints(t, i, flags=N.Int32Flags):
    o = _field(t, i)
    return [int(v) for v in t.GetVectorAsNumpy(flags, o)] if o else []


def _bytes(t, i):
    o = _field(t, i)
    return bytes(t.GetVectorAsNumpy(N.Uint8Flags, o)) if o else b""


def _string(t, i):
    o = _field(t, i)
    return t.String(o + t.Pos).decode("utf-8") if o else ""


def _scalar(t, i, flags, default=0):
    o = _field(t, i)
    return t.Get(flags, o + t.Pos) if o else default


def _options(op, table):
    """The builtin options table of one operator as a dict."""
    if table is None:
        return {}
    s = lambda i, d=0: _scalar(table, i, N.Int32Flags, d)
    b = lambda i, d=0: _scalar(table, i, N.Int8Flags, d)
    if op == "CONV_2D":
        return {"padding": PADDINGS[b(0)], "stride": (s(2), s(1)), "activation": ACTIVATIONS[b(3)],
                "dilation": (s(5, 1), s(4, 1))}
    if op == "DEPTHWISE_CONV_2D":
        return {"padding": PADDINGS[b(0)], "stride": (s(2), s(1)), "multiplier": s(3), "activation": ACTIVATIONS[b(4)],
                "dilation": (s(6, 1), s(5, 1))}
    if op in ("AVERAGE_POOL_2D", "MAX_POOL_2D"):
        return {"padding": PADDINGS[b(0)], "stride": (s(2), s(1)), "filter": (s(4), s(3)),
                "activation": ACTIVATIONS[b(5)]}
    if op in ("ADD", "MUL"):
        return {"activation": ACTIVATIONS[b(0)]}
    if op == "RESIZE_BILINEAR":
        return {"align_corners": bool(b(2)), "half_pixel_centers": bool(b(3))}
    if op == "CONCATENATION":
        return {"axis": s(0), "activation": ACTIVATIONS[b(1)]}
    return {}


def _custom_options(name, raw):
    if name == "Convolution2DTransposeBias":
        # A raw parameter struct: padding (1 same, 2 valid), stride width, stride height.
        padding, sw, sh = struct.unpack("<iii", raw[:12])
        return {"padding": {1: "SAME", 2: "VALID"}[padding], "stride": (sh, sw)}
    raise ValueError("unsupported custom operator %s" % name)


def load(path):
    with open(path, "rb") as f:
        buf = bytearray(f.read())
    model = Table(buf, flatbuffers.encode.Get(N.UOffsetTFlags.packer_type, buf, 0))
    codes = []
    for c in _tables(model, 1):
        code = max(_scalar(c, 3, N.Int32Flags), _scalar(c, 0, N.Int8Flags))
        if code not in BUILTIN:
            raise ValueError("unsupported operator code %d" % code)
        codes.append((BUILTIN[code], _string(c, 1)))
    buffers = [_bytes(b, 0) for b in _tables(model, 4)]
    subgraphs = _tables(model, 2)
    if len(subgraphs) != 1:
        raise ValueError("expected one subgraph, found %d" % len(subgraphs))
    sg = subgraphs[0]
    tensors = []
    for t in _tables(sg, 0):
        dtype = TYPES[_scalar(t, 1, N.Int8Flags)]
        shape = _ints(t, 0)
        if _field(t, 4) and _tables(t, 4):
            raise ValueError("tensor %s is quantised" % _string(t, 3))
        raw = buffers[_scalar(t, 2, N.Uint32Flags)]
        data = np.frombuffer(raw, dtype=np.dtype(dtype).newbyteorder("<")).reshape(shape).copy() if raw else None
        tensors.append(Tensor(_string(t, 3), shape, dtype, data))
    operators = []
    for o in _tables(sg, 3):
        op, custom = codes[_scalar(o, 0, N.Uint32Flags)]
        opt_off = _field(o, 4)
        table = Table(o.Bytes, o.Indirect(opt_off + o.Pos)) if opt_off else None
        options = _custom_options(custom, _bytes(o, 5)) if op == "CUSTOM" else _options(op, table)
        if op == "CUSTOM":
            op = custom
        operators.append(Operator(op, [i for i in _ints(o, 1) if i >= 0], _ints(o, 2), options))
    return TfliteModel(tensors, operators, _ints(sg, 1), _ints(sg, 2))
