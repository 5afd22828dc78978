"""Reads a TensorFlow.js layers model (model.json plus its weight shards) into
plain Python: the Keras layer list and a dict of float32 numpy arrays by name.

Shared by the ONNX converter and the numpy reference forward; it only reads
files, so both stay independent in how they interpret the layers.
"""
import json
import os

import numpy as np


class TfjsModel:
    def __init__(self, layers, weights, input_name, output_name):
        self.layers = layers          # Keras layer dicts in graph order
        self.weights = weights        # "layer/kernel" -> np.ndarray
        self.input_name = input_name
        self.output_name = output_name

    def layer_inputs(self, layer):
        """Names of the layers feeding `layer` (one inbound node)."""
        nodes = layer.get("inbound_nodes", [])
        if not nodes:
            return []
        if len(nodes) != 1:
            raise ValueError("layer %s is shared, which is not supported" % layer["name"])
        return [entry[0] for entry in nodes[0]]


def shuffle_block(layer):
    """Block size of a pixel-shuffle layer: in its class name ("PixelShuffle4x") or its config."""
    digits = layer["class_name"][len("PixelShuffle"):].rstrip("x")
    return int(digits) if digits else int(layer["config"]["scale"])


def load(model_dir):
    with open(os.path.join(model_dir, "model.json"), encoding="utf-8") as f:
        doc = json.load(f)
    if doc.get("format") != "layers-model":
        raise ValueError("%s is not a TF.js layers model" % model_dir)
    config = doc["modelTopology"]["model_config"]["config"]
    weights = {}
    for group in doc["weightsManifest"]:
        blob = b"".join(_read(os.path.join(model_dir, p)) for p in group["paths"])
        offset = 0
        for spec in group["weights"]:
            if spec.get("dtype", "float32") != "float32":
                raise ValueError("weight %s is not float32" % spec["name"])
            count = int(np.prod(spec["shape"])) if spec["shape"] else 1
            quant = spec.get("quantization")
            if quant and quant.get("dtype") != "uint8":
                raise ValueError("weight %s is quantised as %s" % (spec["name"], quant.get("dtype")))
            size = count if quant else count * 4
            if offset + size > len(blob):
                raise ValueError("weight shards of %s are too short" % model_dir)
            if quant:
                # Affine 8-bit quantisation: the value is min + q * scale, as
                # the TF.js loader restores it (float32 arithmetic).
                q = np.frombuffer(blob, dtype=np.uint8, count=count, offset=offset).astype(np.float32)
                arr = q * np.float32(quant["scale"]) + np.float32(quant["min"])
            else:
                arr = np.frombuffer(blob, dtype="<f4", count=count, offset=offset)
            weights[spec["name"]] = arr.reshape(spec["shape"]).astype(np.float32)
            offset += size
        if offset != len(blob):
            raise ValueError("weight shards of %s hold %d unused bytes" % (model_dir, len(blob) - offset))
    layers = config["layers"]
    inputs = config["input_layers"]
    outputs = config["output_layers"]
    if len(inputs) != 1 or len(outputs) != 1:
        raise ValueError("expected one input and one output in %s" % model_dir)
    return TfjsModel(layers, weights, inputs[0][0], outputs[0][0])


def _read(path):
    with open(path, "rb") as f:
        return f.read()
