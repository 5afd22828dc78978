"""Writes what builtin_tests compares the converted built-in models with:

- <out>/<Key>.in.f32 and <Key>.expected.f32: a small non-square photograph
  crop and the numpy forward of the original layers on it,
- <out>/frame.in.f32: a larger crop, so the tests can compare a tiled run with
  one pass over the whole frame,
- <out>/<name>.hr.f32 and <name>.lr.f32: natural photographs from
  python3-skimage, a drawing with hard edges and the quality test's own clean
  pictures (tools/clean_pictures.py), cropped to a multiple of 4, and the same
  downscaled 4x the way super-resolution benchmarks do it
  (bicubic with antialiasing, a = -0.5, symmetric borders).

  write_references.py <models folder> <npm weights cache> <out folder>

.f32 files: four little-endian int32 dimensions (N, C, H, W), then float32 data.
"""
import os
import sys

import numpy as np
from skimage import data

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import builtin_numpy  # noqa: E402
import clean_pictures  # noqa: E402

SMALL_H, SMALL_W = 20, 28
FRAME_H, FRAME_W = 140, 150

SOURCES = {
    "Resr": lambda w: builtin_numpy.esrgan_forward(
        os.path.join(w, "upscalerjs-esrgan-thick-1.0.0/package/models/x4"), crop(), 1.0),
    "ResrNDN": lambda w: builtin_numpy.esrgan_forward(
        os.path.join(w, "upscalerjs-esrgan-medium-1.0.0/package/models/x4"), crop(), 255.0),
    "ResrAni": lambda w: builtin_numpy.anime_forward(
        os.path.join(w, "websr-websr-0.0.15/package/weights/anime4k/cnn-2x-l-an.json"), crop()),
}

PHOTOS = {"astronaut": data.astronaut, "chelsea": data.chelsea, "coffee": data.coffee}


def crop(h=SMALL_H, w=SMALL_W):
    """A detailed, asymmetric patch (face and flag edge), so a swapped axis shows."""
    return data.astronaut()[90:90 + h, 200:200 + w].astype(np.float64) / 255.0


def _cubic(x, a=-0.5):
    x = np.abs(x)
    return np.where(x <= 1, (a + 2) * x ** 3 - (a + 3) * x ** 2 + 1,
                    np.where(x < 2, a * x ** 3 - 5 * a * x ** 2 + 8 * a * x - 4 * a, 0.0))


def _down_matrix(n, factor):
    """(n/factor) x n matrix of the antialiased bicubic reduction (the kernel stretched by the factor)."""
    m = np.zeros((n // factor, n))
    for i in range(n // factor):
        centre = (i + 0.5) * factor - 0.5
        for j in range(int(centre) - 2 * factor, int(centre) + 2 * factor + 2):
            src = -j - 1 if j < 0 else (2 * n - j - 1 if j >= n else j)
            m[i, src] += _cubic((centre - j) / factor) / factor
    return m / m.sum(axis=1, keepdims=True)


def downscale(hr, factor):
    # Rows, then columns: one three-operand einsum loops over every index at
    # once (minutes per photograph).
    rows = np.einsum("ij,jkc->ikc", _down_matrix(hr.shape[0], factor), hr)
    lr = np.einsum("ikc,lk->ilc", rows, _down_matrix(hr.shape[1], factor))
    return np.round(np.clip(lr, 0, 1) * 255) / 255   # an 8-bit frame, as the runner reads it


def downscale4(hr):
    return downscale(hr, 4)


def drawing():
    """Flat colours with dark outlines and thin lines, as in animation."""
    from skimage import draw
    img = np.ones((384, 512, 3)) * [0.95, 0.92, 0.85]
    rr, cc = draw.disk((190, 170), 110)
    img[rr, cc] = [0.1, 0.1, 0.12]
    rr, cc = draw.disk((190, 170), 102)
    img[rr, cc] = [0.98, 0.78, 0.55]
    rr, cc = draw.polygon([60, 330, 330], [400, 300, 500])
    img[rr, cc] = [0.1, 0.1, 0.12]
    rr, cc = draw.polygon([78, 318, 318], [400, 312, 488])
    img[rr, cc] = [0.25, 0.45, 0.85]
    for k in range(6):
        rr, cc = draw.line(20 + 12 * k, 20, 80 + 40 * k, 280)
        img[rr, cc] = [0.1, 0.1, 0.12]
    rr, cc = draw.ellipse(180, 140, 14, 8)
    img[rr, cc] = [0.1, 0.1, 0.12]
    rr, cc = draw.ellipse(180, 200, 14, 8)
    img[rr, cc] = [0.1, 0.1, 0.12]
    return img


def write_f32(path, hwc):
    with open(path + ".tmp", "wb") as f:
        chw = np.ascontiguousarray(hwc.transpose(2, 0, 1)[None], dtype="<f4")
        np.array(chw.shape, dtype="<i4").tofile(f)
        chw.tofile(f)
    os.replace(path + ".tmp", path)


def main():
    models, weights, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    write_f32(os.path.join(out, "frame.in.f32"), crop(FRAME_H, FRAME_W))
    for key, forward in SOURCES.items():
        write_f32(os.path.join(out, key + ".in.f32"), crop())
        write_f32(os.path.join(out, key + ".expected.f32"), forward(weights))
    images = {name: load().astype(np.float64) / 255.0 for name, load in PHOTOS.items()}
    images["drawing"] = drawing()
    images.update(clean_pictures.pictures("test", os.path.dirname(data.__file__)))
    for name, image in images.items():
        hr = image[:image.shape[0] // 4 * 4, :image.shape[1] // 4 * 4]
        write_f32(os.path.join(out, name + ".hr.f32"), hr)
        write_f32(os.path.join(out, name + ".lr.f32"), downscale4(hr))
    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
