#!/usr/bin/python3
"""Writes the small ONNX models the runner's tests and benchmarks use.

Usage: make_test_models.py OUTPUT_FOLDER

Every model follows the runner's tensor convention (NCHW float32 RGB in [0, 1]
for images) and uses only operators OpenCV 4.6 imports. Weights are fixed, so
the expected pictures can be computed in the tests.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13


def with_kernel_shapes(nodes, inits):
    """OpenCV's importer needs kernel_shape on every Conv."""
    shapes = {t.name: list(t.dims) for t in inits}
    for n in nodes:
        if n.op_type == "Conv" and not any(a.name == "kernel_shape" for a in n.attribute):
            n.attribute.append(helper.make_attribute("kernel_shape", shapes[n.input[1]][2:]))
    return nodes


def save(folder, name, nodes, inputs, outputs, inits=(), meta=None, opset=OPSET):
    nodes = with_kernel_shapes(nodes, inits)
    graph = helper.make_graph(nodes, name, inputs, outputs, list(inits))
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)])
    model.ir_version = 7
    for k, v in (meta or {}).items():
        entry = model.metadata_props.add()
        entry.key, entry.value = k, str(v)
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def tensor(name, shape):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, shape)


def init(name, array):
    return numpy_helper.from_array(np.asarray(array, dtype=np.float32), name)


def identity_conv_weights(channels, k=3, gain=1.0):
    w = np.zeros((channels, channels, k, k), np.float32)
    for c in range(channels):
        w[c, c, k // 2, k // 2] = gain
    return w


def free4x(folder):
    """freeInOut: a 3x3 identity convolution, then nearest 4x enlargement."""
    nodes = [
        helper.make_node("Conv", ["x", "w"], ["c"], pads=[1, 1, 1, 1]),
        helper.make_node("Resize", ["c", "", "scales"], ["y"], mode="nearest",
                         coordinate_transformation_mode="asymmetric", nearest_mode="floor"),
    ]
    save(folder, "TestFree4x", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "H", "W"])],
         [init("w", identity_conv_weights(3)), init("scales", [1, 1, 4, 4])])


def depth_to_space2x():
    """A 1x1 convolution copying each channel to its four sub-pixels, then DepthToSpace: a 2x enlargement."""
    w = np.zeros((12, 3, 1, 1), np.float32)
    for i in range(2):
        for j in range(2):
            for c in range(3):
                w[(i * 2 + j) * 3 + c, c, 0, 0] = 1.0
    nodes = [
        helper.make_node("Conv", ["x", "w"], ["c"]),
        helper.make_node("DepthToSpace", ["c"], ["y"], blocksize=2, mode="DCR"),
    ]
    return nodes, w


def fixed_tile2x(folder):
    """A fixed 64x64 input enlarged 2x by DepthToSpace: runs over tiles."""
    nodes, w = depth_to_space2x()
    save(folder, "TestTile2x", nodes, [tensor("x", [1, 3, 64, 64])], [tensor("y", [1, 3, 128, 128])],
         [init("w", w)], meta={"corvane.tile": 64, "corvane.overlap": 8, "corvane.scale": 2})


def free_depth_to_space(folder):
    """DepthToSpace with free height and width: OpenCV needs its input fixed first."""
    nodes, w = depth_to_space2x()
    save(folder, "TestFreeD2S", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "H", "W"])],
         [init("w", w)], meta={"corvane.tile": 48})


def fixed_square(folder):
    """fixedSizeInOut: a 32x32 input inverted (1 - x)."""
    nodes = [helper.make_node("Conv", ["x", "w", "b"], ["y"])]
    save(folder, "TestInvert32", nodes, [tensor("x", [1, 3, 32, 32])], [tensor("y", [1, 3, 32, 32])],
         [init("w", identity_conv_weights(3, k=1, gain=-1.0)), init("b", [1, 1, 1])])


def identity_free(folder):
    """An image model of free size that returns its input (anime styles a, b, c)."""
    nodes = [helper.make_node("Conv", ["x", "w"], ["y"], pads=[1, 1, 1, 1])]
    save(folder, "TestIdentity", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])],
         [init("w", identity_conv_weights(3))])


def needs32(folder):
    """An identity of free size that fails inside the engine unless height x width
    is a multiple of 32 (its first Reshape can't split the pixels otherwise)."""
    nodes = [
        helper.make_node("Reshape", ["x", "rows"], ["r"]),
        helper.make_node("Shape", ["x"], ["s"]),
        helper.make_node("Reshape", ["r", "s"], ["y"]),
    ]
    rows = numpy_helper.from_array(np.array([1, 3, -1, 32], np.int64), "rows")
    save(folder, "TestNeeds32", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])], [rows])


def anime4d(folder):
    """A multi-array output [1, 3, H, W] in -1...1 (anime styles ochre, azure)."""
    nodes = [helper.make_node("Conv", ["x", "w", "b"], ["y"])]
    save(folder, "TestAnime4D", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])],
         [init("w", identity_conv_weights(3, k=1, gain=2.0)), init("b", [-1, -1, -1])])


def sketch(folder):
    """A multi-array output [1, H, W] in -1...1: the grey of the input (sketch)."""
    w = np.full((1, 3, 1, 1), 2.0 / 3.0, np.float32)
    nodes = [
        helper.make_node("Conv", ["x", "w", "b"], ["g"]),
        helper.make_node("Squeeze", ["g"], ["y"], axes=[1]),
    ]
    # Opset 11: OpenCV imports Squeeze only with its axes as an attribute.
    save(folder, "TestSketch", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, "h", "w"])],
         [init("w", w), init("b", [-1.0])], opset=11)


def sketch4d(folder):
    """The sketch's grey as the usual layout [1, 1, H, W], and a wrong [1, 2, H, W]."""
    w = np.full((1, 3, 1, 1), 2.0 / 3.0, np.float32)
    nodes = [helper.make_node("Conv", ["x", "w", "b"], ["y"])]
    save(folder, "TestSketch4D", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 1, "h", "w"])],
         [init("w", w), init("b", [-1.0])])
    w2 = np.full((2, 3, 1, 1), 2.0 / 3.0, np.float32)
    save(folder, "TestSketch2Ch", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 2, "h", "w"])],
         [init("w", w2), init("b", [-1.0, -1.0])])


def mask(folder):
    """A subject mask [1, 1, H, W]: light where the input's red is above one half."""
    w = np.zeros((1, 3, 1, 1), np.float32)
    w[0, 0, 0, 0] = 40.0
    nodes = [
        helper.make_node("Conv", ["x", "w", "b"], ["c"]),
        helper.make_node("Sigmoid", ["c"], ["y"]),
    ]
    save(folder, "TestMask", nodes, [tensor("x", [1, 3, 64, 64])], [tensor("y", [1, 1, 64, 64])],
         [init("w", w), init("b", [-20.0])])


def colorizer(folder):
    """The colorizer's tensors: "input" L [1, 1, 256, 256] to "var_518" a, b [1, 2, 256, 256]."""
    w = np.array([[[[0.4]]], [[[0.0]]]], np.float32)
    nodes = [helper.make_node("Conv", ["input", "w", "b"], ["var_518"])]
    save(folder, "colorizerA", nodes, [tensor("input", [1, 1, 256, 256])], [tensor("var_518", [1, 2, 256, 256])],
         [init("w", w), init("b", [-20.0, 30.0])])


def broken(folder):
    with open(os.path.join(folder, "TestBroken.onnx"), "wb") as f:
        f.write(b"this is not an ONNX model\n" * 8)


def bench_esr(folder, free):
    """An ESRGAN-like 4x network: 8 convolutions of 32 channels, then 4x."""
    rng = np.random.default_rng(7)
    nodes, inits, prev = [], [], "x"
    channels = [3] + [32] * 8
    for i in range(8):
        w = rng.normal(0, 0.5 / np.sqrt(9 * channels[i]), (channels[i + 1], channels[i], 3, 3))
        inits += [init(f"w{i}", w), init(f"b{i}", np.zeros(channels[i + 1]))]
        nodes += [helper.make_node("Conv", [prev, f"w{i}", f"b{i}"], [f"c{i}"], pads=[1, 1, 1, 1]),
                  helper.make_node("Relu", [f"c{i}"], [f"r{i}"])]
        prev = f"r{i}"
    if free:
        inits += [init("scales", [1, 1, 4, 4]), init("wo", rng.normal(0, 0.05, (3, 32, 3, 3))), init("bo", [0.5] * 3)]
        nodes += [helper.make_node("Resize", [prev, "", "scales"], ["up"], mode="nearest",
                                   coordinate_transformation_mode="asymmetric", nearest_mode="floor"),
                  helper.make_node("Conv", ["up", "wo", "bo"], ["y"], pads=[1, 1, 1, 1])]
        save(folder, "BenchEsrFree", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "H", "W"])], inits)
    else:
        inits += [init("wo", rng.normal(0, 0.05, (48, 32, 3, 3))), init("bo", [0.5] * 48)]
        nodes += [helper.make_node("Conv", [prev, "wo", "bo"], ["d"], pads=[1, 1, 1, 1]),
                  helper.make_node("DepthToSpace", ["d"], ["y"], blocksize=4, mode="DCR")]
        save(folder, "BenchEsrTile", nodes, [tensor("x", [1, 3, 128, 128])], [tensor("y", [1, 3, 512, 512])], inits,
             meta={"corvane.tile": 128, "corvane.overlap": 16, "corvane.scale": 4})


def slow(folder):
    """A free-size network whose passes take long, in steps that do not: 400
    point-wise convolutions of 64 channels (sharing one set of weights), about
    3.3 million operations a pixel, so a frame of 960x720 takes a minute or more
    of one core and the compiler's small probes a second or two, while no node
    takes long and the tiles need little overlap. Identity weights: the picture
    comes back as it was."""
    w_in = np.zeros((64, 3, 1, 1), np.float32)
    for c in range(64):
        w_in[c, c % 3, 0, 0] = 1.0
    w_out = np.zeros((3, 64, 1, 1), np.float32)
    for c in range(3):
        w_out[c, c, 0, 0] = 1.0
    inits = [init("w_in", w_in), init("w", identity_conv_weights(64, k=1)), init("w_out", w_out)]
    nodes, prev = [helper.make_node("Conv", ["x", "w_in"], ["c0"])], "c0"
    for i in range(1, 401):
        nodes.append(helper.make_node("Conv", [prev, "w"], [f"c{i}"]))
        prev = f"c{i}"
    nodes.append(helper.make_node("Conv", [prev, "w_out"], ["y"]))
    save(folder, "TestSlow", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])], inits)


def slow_node(folder):
    """A free-size network of one node the engine can't stop inside (it stops a
    pass between two nodes): a 195x195 max-pooling of each channel, about
    38,000 comparisons a pixel, so a frame of 960x720 takes about half a
    minute of one core in one pass. It has no weights, keeps no more than its
    input and output (the runner gives it whole frames, where a large
    convolution's expanded input got small tiles and short passes), and a
    window at the picture's edge covers only the pixels inside, so the
    compiler's small probes take a fraction of a second. The picture comes back
    as the brightest of the square around each pixel."""
    k = 195
    save(folder, "TestSlowNode", [helper.make_node("MaxPool", ["x"], ["y"], kernel_shape=[k, k], pads=[k // 2] * 4)],
         [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])])


def wide(folder):
    """A free-size network whose pass holds much memory a pixel for little
    work: each value copied 1096 times (Expand), then averaged back
    (ReduceMean). Its pass holds about 13 kB a pixel (14 kB as measured, in the
    allocator's size classes), so a frame of 480x270 is over the whole-frame
    limit and cut into two tiles, each a few copies of memory rather than
    arithmetic (from 1025 to 1169 copies the measure and the tiles' blocks stay
    in the same classes). The picture comes back as it was, within the
    rounding of the mean."""
    copies = numpy_helper.from_array(np.array([1, 3, 1096, 1, 1], np.int64), "copies")
    nodes = [
        helper.make_node("Unsqueeze", ["x", "at"], ["u"]),
        helper.make_node("Expand", ["u", "copies"], ["e"]),
        helper.make_node("ReduceMean", ["e"], ["y"], axes=[2], keepdims=0),
    ]
    at = numpy_helper.from_array(np.array([2], np.int64), "at")
    save(folder, "TestWide", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])], [copies, at])


def work_mix(folder):
    """Every kind of node the work count weighs, at four sizes of picture: a
    strided 3x3 convolution (8 x 3 x 3 x 3 weights at a quarter of the input's
    pixels), a 2x2 pooling (a sixteenth), a transposed convolution by 4 whose
    8 x 4 x 4 x 4 weights are 8-bit (DequantizeLinear), a 4 x 3 product over
    the channels, then a 2x enlargement whose scales a Constant node holds.
    By hand, per output pixel: (216 / 4 + 512 / 16 + 12) / 4 = 24.5."""
    rng = np.random.default_rng(3)
    wq = numpy_helper.from_array(rng.integers(-8, 8, (8, 4, 4, 4)).astype(np.int8), "wq")
    inits = [init("w1", rng.normal(0, 0.1, (8, 3, 3, 3))), wq, init("wq_scale", 0.05),
             numpy_helper.from_array(np.array(0, np.int8), "wq_zero"), init("wm", rng.normal(0, 0.3, (4, 3)))]
    nodes = [
        helper.make_node("Conv", ["x", "w1"], ["a"], strides=[2, 2], pads=[1, 1, 1, 1]),
        helper.make_node("MaxPool", ["a"], ["b"], kernel_shape=[2, 2], strides=[2, 2]),
        helper.make_node("DequantizeLinear", ["wq", "wq_scale", "wq_zero"], ["wt"]),
        helper.make_node("ConvTranspose", ["b", "wt"], ["c"], strides=[4, 4], kernel_shape=[4, 4]),
        helper.make_node("Transpose", ["c"], ["t"], perm=[0, 2, 3, 1]),
        helper.make_node("MatMul", ["t", "wm"], ["m"]),
        helper.make_node("Transpose", ["m"], ["n"], perm=[0, 3, 1, 2]),
        helper.make_node("Constant", [], ["scales"], value=init("s", [1, 1, 2, 2])),
        helper.make_node("Resize", ["n", "", "scales"], ["y"], mode="nearest"),
    ]
    save(folder, "TestWorkMix", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "H", "W"])], inits)


def work_sized(folder):
    """A 2x enlargement to a size computed from the input's: no scale to read."""
    twice = numpy_helper.from_array(np.array([1, 1, 2, 2], np.int64), "twice")
    nodes = [
        helper.make_node("Conv", ["x", "w"], ["c"], pads=[1, 1, 1, 1]),
        helper.make_node("Shape", ["x"], ["s"]),
        helper.make_node("Mul", ["s", "twice"], ["sizes"]),
        helper.make_node("Resize", ["c", "", "", "sizes"], ["y"], mode="nearest"),
    ]
    save(folder, "TestWorkSized", nodes, [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "H", "W"])],
         [init("w", identity_conv_weights(3)), twice])


def external_weights(name):
    """A tensor whose bytes lie in "secret.bin" beside the model."""
    t = onnx.TensorProto()
    t.name = name
    t.data_type = TensorProto.FLOAT
    t.dims.extend([3, 3, 1, 1])
    t.data_location = TensorProto.EXTERNAL
    for key, value in (("location", "secret.bin"), ("offset", "0"), ("length", "36")):
        entry = t.external_data.add()
        entry.key, entry.value = key, value
    return t


def tensor_paths(descriptor, seen):
    """Every chain of message fields from `descriptor` down to a TensorProto
    field, read from the format's own descriptors (a message type at most once
    per chain)."""
    for field in descriptor.fields:
        kind = field.message_type
        if kind is None:
            continue
        if kind.full_name == "onnx.TensorProto":
            yield (field,)
        elif kind.full_name not in seen:
            for rest in tensor_paths(kind, seen | {kind.full_name}):
                yield (field,) + rest


def length_delimited(number, payload):
    def varint(v):
        out = bytearray()
        while True:
            byte = v & 0x7F
            v >>= 7
            out.append(byte | (0x80 if v else 0))
            if not v:
                return bytes(out)
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def outside(folder):
    """Identity models with one more tensor kept in "secret.bin", at every place
    of the format a tensor can sit ("Outside_<fields>.onnx", named in
    "outside.txt"), and in a function's attribute default, a field newer than
    the onnx module that writes them."""
    def base():
        nodes = [helper.make_node("Conv", ["x", "w"], ["y"], pads=[1, 1, 1, 1], kernel_shape=[3, 3])]
        graph = helper.make_graph(nodes, "Outside", [tensor("x", [1, 3, "h", "w"])], [tensor("y", [1, 3, "h", "w"])],
                                  [init("w", identity_conv_weights(3))])
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)])
        model.ir_version = 7
        return model

    names = []
    for path in tensor_paths(onnx.ModelProto.DESCRIPTOR, {"onnx.ModelProto"}):
        model = base()
        message = model
        for field in path[:-1]:
            message = getattr(message, field.name)
            if field.label == field.LABEL_REPEATED:
                message = message.add()
        last = getattr(message, path[-1].name)
        (last.add() if path[-1].label == path[-1].LABEL_REPEATED else last).CopyFrom(external_weights("w_outside"))
        name = "Outside_" + "_".join(f.name for f in path)
        with open(os.path.join(folder, name + ".onnx"), "wb") as f:
            f.write(model.SerializeToString())
        names.append(name)
    # FunctionProto's attribute_proto (11): a default value of the function's attribute.
    attribute = helper.make_attribute("alpha", 1.0)
    attribute.type = onnx.AttributeProto.TENSOR
    attribute.t.CopyFrom(external_weights("w_default"))
    function = onnx.FunctionProto()
    function.name, function.domain = "Scaled", "corvane.test"
    function.input.append("a")
    function.output.append("b")
    function.node.append(helper.make_node("Identity", ["a"], ["b"]))
    function.opset_import.append(helper.make_opsetid("", OPSET))
    payload = function.SerializeToString() + length_delimited(11, attribute.SerializeToString())
    name = "Outside_functions_attribute_proto_t"
    with open(os.path.join(folder, name + ".onnx"), "wb") as f:
        f.write(base().SerializeToString() + length_delimited(25, payload))
    names.append(name)
    with open(os.path.join(folder, "outside.txt"), "w") as f:
        f.write("\n".join(names) + "\n")
    np.asarray(identity_conv_weights(3, k=1)).tofile(os.path.join(folder, "secret.bin"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    bench_esr(folder, free=True)
    bench_esr(folder, free=False)
    for make in (slow, slow_node, wide, free4x, fixed_tile2x, free_depth_to_space, fixed_square, identity_free, needs32, anime4d, sketch, sketch4d, mask, colorizer, broken, outside,
                 work_mix, work_sized):
        make(folder)


if __name__ == "__main__":
    main()
