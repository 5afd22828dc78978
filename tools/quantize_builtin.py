"""Chooses between the float and the 8-bit form of each built-in model, and
packs the chosen graphs into the built-in archive.

  quantize_builtin.py --probe <corvane_model_probe> --models <folder> --out <folder> --zip <archive> KEY...

For each KEY given with --int8, "<models>/<KEY>.onnx" (the float graph) is
quantized by quantize_int8.py into "<out>/<KEY>.int8.onnx" with its report
"<out>/<KEY>.int8.json"; the archive's "<KEY>.onnx" is the 8-bit graph where
it keeps the quality rule on every held-aside picture (quantize_int8.judge),
else the float one. Which models are worth
8 bits at all is a measured speed (bench/runner, quantize_int8.py run by
hand), decided once and named here: a build never decides by the time it
happens to measure, so the archive depends only on the models, the
photographs and the engine, whatever else the machine is doing.
"""
import argparse
import json
import os
import subprocess
import sys

import onnx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import convert_builtin  # noqa: E402
import quantize_int8  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--probe", required=True)
    ap.add_argument("--models", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--zip", required=True)
    ap.add_argument("--int8", default="", help="comma-separated keys measured to gain from 8 bits")
    ap.add_argument("keys", nargs="+")
    args = ap.parse_args()
    worth = set(k for k in args.int8.split(",") if k)
    os.makedirs(args.out, exist_ok=True)
    entries = []
    for key in args.keys:
        source = os.path.join(args.models, key + ".onnx")
        target = os.path.join(args.out, key + ".int8.onnx")
        if key not in worth:
            if os.path.exists(target):
                os.remove(target)
            report = {"model": key + ".onnx", "use_int8": False,
                      "reason": "float: its 8-bit form measured no faster or broke the quality rule"}
        else:
            try:
                # The quality rule decides; the speed was measured when the list was made.
                report = quantize_int8.quantize(args.probe, source, target, min_speedup=0.0)
            except (KeyError, ValueError, RuntimeError, subprocess.CalledProcessError,
                    onnx.checker.ValidationError) as e:
                # A graph the 8-bit form can't be made of (or the engine refuses) ships in float.
                report = {"model": key + ".onnx", "use_int8": False, "error": str(e)}
                if os.path.exists(target):
                    os.remove(target)
        with open(os.path.join(args.out, key + ".int8.json"), "w", encoding="utf-8") as f:
            json.dump(report, f, indent=1, sort_keys=True)
        entries.append((key + ".onnx", target if report["use_int8"] else source))
        print("%s ships %s" % (key, "in 8 bits" if report["use_int8"] else "in float"))
    convert_builtin.write_zip(args.zip, entries)
    with open(os.path.join(args.out, "stamp"), "w", encoding="utf-8") as f:
        f.write("\n".join(args.keys) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
