#!/usr/bin/python3
"""Writes the small ONNX model the catalogue's tests pack into archives.

Usage: make_models.py OUTPUT_FOLDER

"Tiny.onnx": a 1x1 convolution that keeps an RGB picture as it is, with free
height and width, made only of operators OpenCV 4.6 imports.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    weights = np.eye(3, dtype=np.float32).reshape(3, 3, 1, 1)
    graph = helper.make_graph(
        [helper.make_node("Conv", ["x", "w"], ["y"], kernel_shape=[1, 1])],
        "Tiny",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, "h", "w"])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 3, "h", "w"])],
        [numpy_helper.from_array(weights, "w")])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "Tiny.onnx"))


if __name__ == "__main__":
    main()
