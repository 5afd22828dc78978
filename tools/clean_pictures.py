"""Clean pictures made by script: the kinds of frame a super-resolution
network enlarges most accurately (clean footage, smooth gradients, screen
recordings, animation), where the rounding of an 8-bit graph costs most.

Each maker takes a `variant`: the calibration, the quantizer's held-aside set
and the quality test each use their own (see VARIANTS), so none of them sees
another's pictures. Pictures are float RGB in [0, 1], rounded to 8 bits (a
frame as the runner reads it), height and width multiples of 4.
"""
import os

import numpy as np

# Who uses which variant: calibration, the quantizer's choice, the quality test.
VARIANTS = {"calibration": 0, "held_aside": 1, "test": 2}


def _round8(img):
    return np.round(np.clip(img, 0, 1) * 255) / 255


def gradient(variant, h=384, w=384):
    """A smooth colour gradient, as in a sky or a title card's background."""
    rng = np.random.default_rng(100 + variant)
    y, x = np.mgrid[0:h, 0:w] / float(max(h, w))
    img = np.zeros((h, w, 3))
    for c in range(3):
        a, b, cx, cy = rng.uniform(-0.5, 0.5, 4)
        r = np.hypot(x - 0.5 - cx, y - 0.5 - cy)
        img[..., c] = 0.5 + 0.3 * a * x + 0.3 * b * y + 0.15 * np.cos(2.5 * r + c)
    return _round8(img)


def screen(variant, h=384, w=384):
    """Screen-like content: a window with a title bar, buttons, rules and rows
    of small glyphs (strokes two pixels wide, as text on a screen at twice the
    enlarged frame's pixel size)."""
    return np.repeat(np.repeat(_screen(variant, h // 2, w // 2), 2, axis=0), 2, axis=1)


def _screen(variant, h, w):
    from skimage import draw
    rng = np.random.default_rng(200 + variant)
    img = np.ones((h, w, 3)) * [0.93, 0.94, 0.96]
    img[:14] = [0.20, 0.24, 0.32]                           # title bar
    img[14:, :40] = [0.86, 0.87, 0.90]                      # side panel
    for k in range(5):                                      # panel entries
        y0 = 22 + 15 * k
        img[y0:y0 + 9, 4:36] = [0.30, 0.50, 0.85] if k == variant % 5 else [0.80, 0.81, 0.85]
    ink = np.array([0.12, 0.12, 0.14])
    for row in range(20, h - 20, 12):                       # lines of "text"
        x = 48
        while x < w - 12:
            word = int(rng.integers(2, 8))
            for _ in range(word):
                gh, gw = int(rng.integers(6, 10)), int(rng.integers(4, 7))
                strokes = int(rng.integers(1, 4))
                for _ in range(strokes):
                    r0, c0 = row + int(rng.integers(0, gh)), x + int(rng.integers(0, gw))
                    r1, c1 = row + int(rng.integers(0, gh)), x + int(rng.integers(0, gw))
                    rr, cc = draw.line(r0, c0, r1, c1)
                    ok = (rr < h) & (cc < w)
                    img[rr[ok], cc[ok]] = ink
                img[row + gh - 1, x:x + gw] = ink if rng.random() < 0.3 else img[row + gh - 1, x:x + gw]
                x += gw + 1
            x += 5
    for k in range(3):                                      # buttons with borders
        y0, x0 = h - 17, w - 45 * (k + 1)
        img[y0:y0 + 12, x0:x0 + 40] = [0.25, 0.45, 0.80] if k == 0 else [0.98, 0.98, 0.98]
        img[y0, x0:x0 + 40] = img[y0 + 11, x0:x0 + 40] = [0.5, 0.5, 0.55]
        img[y0:y0 + 12, x0] = img[y0:y0 + 12, x0 + 39] = [0.5, 0.5, 0.55]
    return _round8(img)


def drawing(variant, h=384, w=512):
    """Flat colours with dark outlines and thin lines, as in animation."""
    from skimage import draw
    rng = np.random.default_rng(300 + variant)
    img = np.ones((h, w, 3)) * rng.uniform(0.8, 0.97, 3)
    dark = [0.1, 0.1, 0.12]
    for _ in range(4):
        cy, cx = int(rng.integers(80, h - 80)), int(rng.integers(80, w - 80))
        radius = int(rng.integers(40, 90))
        rr, cc = draw.disk((cy, cx), radius, shape=(h, w))
        img[rr, cc] = dark
        rr, cc = draw.disk((cy, cx), radius - 6, shape=(h, w))
        img[rr, cc] = rng.uniform(0.2, 0.95, 3)
    for _ in range(6):
        r = rng.integers(0, h, 2)
        c = rng.integers(0, w, 2)
        rr, cc = draw.line(int(r[0]), int(c[0]), int(r[1]), int(c[1]))
        img[rr, cc] = dark
    return _round8(img)


def clean_photograph(folder, name, sigma=1.2):
    """A photograph without its sensor noise and compression: the sample
    photograph `name` of python3-skimage, softened as a clean, well-exposed
    frame of footage is."""
    import skimage.io
    from scipy import ndimage
    image = skimage.io.imread(os.path.join(folder, name))
    if image.ndim == 2:
        image = np.stack([image] * 3, axis=-1)
    image = image[..., :3].astype(np.float64) / 255.0
    soft = np.stack([ndimage.gaussian_filter(image[..., c], sigma) for c in range(3)], axis=-1)
    h, w = soft.shape[0] // 4 * 4, soft.shape[1] // 4 * 4
    return _round8(soft[:h, :w])


# The photograph each use softens (none of them in another set).
CLEAN_PHOTOGRAPH = {"calibration": "motorcycle_right.png", "held_aside": "rocket.jpg", "test": "coffee.png"}


def pictures(use, folder):
    """The clean pictures of `use` ("calibration", "held_aside", "test") by name."""
    v = VARIANTS[use]
    return {"clean_photograph": clean_photograph(folder, CLEAN_PHOTOGRAPH[use]), "gradient": gradient(v),
            "screen": screen(v), "flat_drawing": drawing(v)}
