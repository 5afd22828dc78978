"""The photographs the low-light model trains and is measured on (all from
Debian packages), the random darkening applied to them, and the baseline it
is measured against: the best single gamma curve per image. No torch here, so
the tests' reference writer can use it too.
"""
import os

import numpy as np

SEED = 1707

# (name, Debian package, loader). The held-aside photographs share no scene
# with the training ones.
TRAIN = [
    ("astronaut", "python3-skimage", lambda: _skimage("astronaut")),
    ("coffee", "python3-skimage", lambda: _skimage("coffee")),
    ("rocket", "python3-skimage", lambda: _skimage("rocket")),
    ("motorcycle_left", "python3-skimage", lambda: _image(_skimage_file("motorcycle_left.png"))),
    ("motorcycle_right", "python3-skimage", lambda: _image(_skimage_file("motorcycle_right.png"))),
    ("grace_hopper", "python-matplotlib-data", lambda: _image("/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg")),
]
HELD_ASIDE = [
    ("chelsea", "python3-skimage", lambda: _skimage("chelsea")),
    ("face", "python3-scipy", lambda: _scipy_face()),
]
DARKENINGS_PER_PHOTO = 8


def _skimage(name):
    from skimage import data
    return getattr(data, name)()


def _skimage_file(name):
    # Shipped in the package's data folder though the data module has no loader for it.
    import skimage.data
    return os.path.join(os.path.dirname(skimage.data.__file__), name)


def _image(path):
    from skimage import io
    return io.imread(path)


def _scipy_face():
    import warnings
    from scipy import misc
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return misc.face()


def to_float(img):
    img = np.asarray(img)
    if img.ndim == 2:
        img = np.stack([img] * 3, axis=-1)
    return img[..., :3].astype(np.float32) / 255.0


def darken(x, rng):
    """A dim, noisy exposure of x (HWC in [0, 1]) as an 8-bit frame."""
    gamma = rng.uniform(1.2, 3.0)
    gain = rng.uniform(0.15, 0.6)
    sigma = rng.uniform(0.0, 0.03)
    y = gain * np.power(x, gamma) + rng.normal(0, sigma, x.shape)
    return (np.round(np.clip(y, 0, 1) * 255) / 255).astype(np.float32)




def mse(a, b):
    return float(np.mean((a - b) ** 2))


def psnr(m):
    return float(10 * np.log10(1.0 / m))


def best_gamma(dark, original):
    """The single curve x ** g (g chosen per image, knowing the original) closest to it."""
    grid = np.exp(np.linspace(np.log(0.05), np.log(2.0), 200))
    errors = [mse(np.power(dark, g), original) for g in grid]
    g = grid[int(np.argmin(errors))]
    for _ in range(30):                      # a finer search around the grid's best
        lo, hi = g / 1.02, g * 1.02
        cand = np.linspace(lo, hi, 11)
        g = cand[int(np.argmin([mse(np.power(dark, c), original) for c in cand]))]
    return g, mse(np.power(dark, g), original)
