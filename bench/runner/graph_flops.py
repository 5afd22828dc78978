"""Writes the floating-point operations per input pixel of image models, counted
from their graphs (convolutions and matrix products: two per multiply-add),
for runner_bench's GFLOP/s.

  graph_flops.py <out.json> <model.onnx | model.onnx.zip>...

An archive holds one "<key>.onnx" (the downloadable models' form).
"""
import json
import os
import sys
import zipfile

import onnx
from onnx import shape_inference

EDGE = 64


def dims(value):
    return [d.dim_value for d in value.type.tensor_type.shape.dim]


def load(path):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return onnx.load_from_string(z.read(os.path.basename(path)[:-len(".zip")]))
    return onnx.load(path)


def key_of(path):
    name = os.path.basename(path)
    return name[:-len(".onnx.zip")] if name.endswith(".onnx.zip") else os.path.splitext(name)[0]


def flops_per_pixel(path):
    model = load(path)
    for value in model.graph.input:
        shape = value.type.tensor_type.shape.dim
        for i, d in enumerate(shape):
            if not d.dim_value:
                d.dim_value = 1 if i == 0 else (3 if i == 1 else EDGE)
    model = shape_inference.infer_shapes(model)
    shapes = {v.name: dims(v) for v in list(model.graph.value_info) + list(model.graph.output) + list(model.graph.input)}
    inits = {i.name: list(i.dims) for i in model.graph.initializer}
    total = 0
    for node in model.graph.node:
        if node.op_type in ("Conv", "ConvTranspose"):
            w = inits.get(node.input[1])
            out = shapes.get(node.output[0])
            if not w or not out:
                raise ValueError("no shape for %s" % node.name)
            macs_per_out = w[1] * w[2] * w[3] if node.op_type == "Conv" else w[0] * w[2] * w[3]
            n_out = out[0] * out[1] * out[2] * out[3]
            if node.op_type == "ConvTranspose":
                n_out = shapes[node.input[0]][2] * shapes[node.input[0]][3] * w[1]
            total += 2 * macs_per_out * n_out
        elif node.op_type in ("MatMul", "Gemm"):
            a, out = shapes.get(node.input[0]), shapes.get(node.output[0])
            n_out = 1
            for d in out:
                n_out *= d
            total += 2 * a[-1] * n_out
    first = dims(model.graph.input[0])
    return total / (first[2] * first[3])


def main():
    out = sys.argv[1]
    result = {key_of(p): flops_per_pixel(p) for p in sys.argv[2:]}
    with open(out + ".tmp", "w") as f:
        json.dump(result, f, indent=1)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
