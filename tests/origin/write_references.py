"""Writes what origin_tests compares the downloadable models with, from the
model folder the build wrote (archives and manifest):

- <out>/<key>.onnx: the converted graph, taken out of its archive,
- <out>/<key>.small.onnx, <key>.in.f32, <key>.expected.f32: the graph with its
  input fixed to a small size (the segmenter keeps its own), an input, and the
  numpy forward of the original model on it (TF.js layers, the TFLite
  flatbuffer, the low-light network's weights),
- <out>/<name>.hr.f32, <name>.lr4.f32, <name>.lr2.f32: photographs and the
  same downscaled 4x and 2x (bicubic with antialiasing, the kernel stretched
  by the factor, as benchmarks and the models' training data do),
- <out>/lowlight<i>.dark.f32, .original.f32 and lowlight.gamma.txt: the
  held-aside photographs darkened with the training's random darkening, and
  the PSNR of the best single gamma curve of each (one line per case),
- <out>/person.f32 and person.mask.txt: a portrait at the segmenter's input
  size and rectangles that are surely person or background.

  write_references.py <model folder> <npm weights cache> <out folder>

.f32 files: four little-endian int32 dimensions (N, C, H, W), then float32 data.
"""
import json
import os
import sys
import zipfile
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import onnx
from skimage import data
from skimage.transform import resize

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "builtin"))
import builtin_numpy  # noqa: E402
import lowlight_photos  # noqa: E402
import tflite_numpy  # noqa: E402
import zerodce_onnx  # noqa: E402
from write_references import crop, downscale, write_f32  # noqa: E402

UPSCALER = "upscalerjs-models-0.9.0/package/models/"
# Weights, scale of the whole graph, runs of the network in a row.
SR = {"bsrgan": ("idealo/gans", 4, 1), "aesrgan": ("idealo/psnr-small-quant-uint8", 4, 2),
      "MMRealSRGAN": ("idealo/psnr-small-quant-uint8", 2, 1)}
SEGMENTER = "mediapipe-selfie_segmentation-0.1.1675465747/package/selfie_segmentation.tflite"
ZERODCE = os.path.join(HERE, "..", "..", "tools", "zerodce", "weights.npz")
SMALL_H, SMALL_W = 20, 28
PHOTOS = {"astronaut": data.astronaut, "chelsea": data.chelsea, "coffee": data.coffee}
LOWLIGHT_SIDE = 512   # the row's fixed input side: the runner feeds frames at this size


def fixed_model(model, dst, h, w, scale):
    for value, factor in ((model.graph.input[0], 1), (model.graph.output[0], scale)):
        dims = value.type.tensor_type.shape.dim
        for d, v in ((dims[2], h * factor), (dims[3], w * factor)):
            d.ClearField("dim_param")
            d.dim_value = v
    onnx.save(model, dst + ".tmp")
    os.replace(dst + ".tmp", dst)


def extract(folder, key, out):
    with zipfile.ZipFile(os.path.join(folder, key + ".onnx.zip")) as z:
        data_ = z.read(key + ".onnx")
    path = os.path.join(out, key + ".onnx")
    with open(path, "wb") as f:
        f.write(data_)
    return onnx.load_from_string(data_)


def portrait():
    return resize(data.astronaut().astype(np.float64) / 255.0, (256, 256), anti_aliasing=True)


def sr_case(folder, weights, out, key):
    sub, scale, passes = SR[key]
    model = extract(folder, key, out)
    fixed_model(model, os.path.join(out, key + ".small.onnx"), SMALL_H, SMALL_W, scale)
    write_f32(os.path.join(out, key + ".in.f32"), crop())
    expected = crop()
    for _ in range(passes):
        expected = builtin_numpy.esrgan_forward(os.path.join(weights, UPSCALER + sub), expected, 1.0)
    write_f32(os.path.join(out, key + ".expected.f32"), expected)


def segmenter_case(folder, weights, out):
    seg = extract(folder, "u2net", out)
    onnx.save(seg, os.path.join(out, "u2net.small.onnx"))
    write_f32(os.path.join(out, "u2net.in.f32"), portrait())
    write_f32(os.path.join(out, "u2net.expected.f32"), tflite_numpy.forward(os.path.join(weights, SEGMENTER), portrait()))
    write_f32(os.path.join(out, "person.f32"), portrait())
    with open(os.path.join(out, "person.mask.txt"), "w") as f:
        # x y w h of regions at the 256-pixel input: face, chest, flag (left edge), wall right of the face.
        f.write("person 80 30 40 45\nperson 60 150 60 60\nbackground 0 0 20 120\nbackground 150 0 20 40\n")


def zerodce_case(folder, out):
    dce = extract(folder, "ZeroDCE", out)
    # The curves are estimated on the frame averaged down: sides a multiple of that factor.
    down = zerodce_onnx.down_of(np.load(ZERODCE))
    h, w = down * max(2, 48 // down), down * max(3, 64 // down)
    fixed_model(dce, os.path.join(out, "ZeroDCE.small.onnx"), h, w, 1)
    dark_crop = crop(h, w) * 0.3
    write_f32(os.path.join(out, "ZeroDCE.in.f32"), dark_crop)
    write_f32(os.path.join(out, "ZeroDCE.expected.f32"), zerodce_onnx.forward(ZERODCE, dark_crop))


def photos_case(out):
    for name, load in PHOTOS.items():
        image = load().astype(np.float64) / 255.0
        hr = image[:image.shape[0] // 4 * 4, :image.shape[1] // 4 * 4]
        write_f32(os.path.join(out, name + ".hr.f32"), hr)
        write_f32(os.path.join(out, name + ".lr4.f32"), downscale(hr, 4))
        write_f32(os.path.join(out, name + ".lr2.f32"), downscale(hr, 2))


def lowlight_case(out, case, name, dark, original):
    g, m = lowlight_photos.best_gamma(dark, original)
    write_f32(os.path.join(out, "lowlight%d.dark.f32" % case), dark)
    write_f32(os.path.join(out, "lowlight%d.original.f32" % case), original)
    return "%s %.4f %.4f" % (name, g, lowlight_photos.psnr(m))


def main():
    folder, weights, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    # One process per model and per low-light case: each is a numpy forward or
    # search of its own, and one after another they took minutes.
    with ProcessPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        jobs = [pool.submit(sr_case, folder, weights, out, key) for key in SR]
        jobs += [pool.submit(segmenter_case, folder, weights, out), pool.submit(zerodce_case, folder, out),
                 pool.submit(photos_case, out)]
        # The darkenings are drawn here, in order, so every case gets the
        # numbers it got when they ran one by one.
        rng = np.random.default_rng(lowlight_photos.SEED + 1)
        lowlight = []
        for name, _, load in lowlight_photos.HELD_ASIDE:
            original = resize(lowlight_photos.to_float(load()), (LOWLIGHT_SIDE, LOWLIGHT_SIDE), anti_aliasing=True)
            original = (np.round(np.clip(original, 0, 1) * 255) / 255).astype(np.float32)
            for _ in range(lowlight_photos.DARKENINGS_PER_PHOTO):
                dark = lowlight_photos.darken(original, rng)
                lowlight.append(pool.submit(lowlight_case, out, len(lowlight), name, dark, original))
        for job in jobs:
            job.result()
        lines = [job.result() for job in lowlight]
    with open(os.path.join(out, "lowlight.gamma.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as f:
        json.load(f)   # the tests read it themselves; a broken one fails here first
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
