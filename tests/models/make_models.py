#!/usr/bin/python3
"""Writes the small ONNX model the catalogue's tests pack into archives.

Usage: make_models.py OUTPUT_FOLDER

"Tiny.onnx": a 1x1 convolution that keeps an RGB picture as it is, with free
height and width, made only of operators OpenCV 4.6 imports; beside it the
hostile variants of hostile() and "secret.bin", the weights as raw floats.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


WEIGHTS = np.eye(3, dtype=np.float32).reshape(3, 3, 1, 1)


def tiny(side="h", meta=None, nodes=None, initializers=None):
    graph = helper.make_graph(
        nodes or [helper.make_node("Conv", ["x", "w"], ["y"], kernel_shape=[1, 1])],
        "Tiny",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, side, side if side != "h" else "w"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 3, side, side if side != "h" else "w"])],
        [numpy_helper.from_array(WEIGHTS, "w")] if initializers is None else initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 7
    for key, value in (meta or {}).items():
        entry = model.metadata_props.add()
        entry.key, entry.value = key, str(value)
    return model


def external(name, location):
    """The weights as a tensor whose bytes lie in another file."""
    t = onnx.TensorProto()
    t.name = name
    t.data_type = TensorProto.FLOAT
    t.dims.extend(WEIGHTS.shape)
    t.data_location = TensorProto.EXTERNAL
    for key, value in (("location", location), ("offset", "0"), ("length", str(WEIGHTS.nbytes))):
        entry = t.external_data.add()
        entry.key, entry.value = key, value
    return t


def hostile(folder):
    """Archives a model origin could serve: sizes that exhaust memory, tensors
    read from elsewhere on the machine, a scale the graph doesn't have."""
    onnx.save(tiny(meta={"corvane.tile": 1000000}), os.path.join(folder, "HugeTile.onnx"))
    onnx.save(tiny(side=2 ** 31), os.path.join(folder, "HugeDims.onnx"))
    onnx.save(tiny(meta={"corvane.scale": 1000}), os.path.join(folder, "BadScale.onnx"))
    onnx.save(tiny(initializers=[external("w", "secret.bin")]), os.path.join(folder, "Outside.onnx"))
    onnx.save(tiny(initializers=[external("w", ".hidden/secret.bin")]), os.path.join(folder, "OutsideHidden.onnx"))
    constant = helper.make_node("Constant", [], ["w"])
    constant.attribute.append(helper.make_attribute("value", external("w", "secret.bin")))
    nodes = [constant, helper.make_node("Conv", ["x", "w"], ["y"], kernel_shape=[1, 1])]
    onnx.save(tiny(nodes=nodes, initializers=[]), os.path.join(folder, "OutsideConstant.onnx"))
    WEIGHTS.tofile(os.path.join(folder, "secret.bin"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    model = tiny()
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "Tiny.onnx"))
    hostile(folder)


if __name__ == "__main__":
    main()
