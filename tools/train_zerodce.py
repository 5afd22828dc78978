"""Trains the low-light model (a deep curve estimation network: seven 3x3
convolutions of 32 channels with mirrored skips estimate eight curve steps on
the frame averaged down to 32 pixels; the maps are averaged into one curve per
step for the whole frame, shared by the three channels) on photographs that
Debian packages ship, darkened at random. The darkening is ours, so each dark
crop comes with the photograph it was made from: the network learns to bring
the one back to the other (squared error), with two of the zero-reference
losses (spatial consistency, colour constancy) kept as regularisers. Then
measures it on photographs held aside from training against the best single
gamma curve chosen per image with the original known.

  /usr/bin/python3 train_zerodce.py --out tools/zerodce [--steps N] [--checkpoint FILE] [--evaluate-only]

Writes <out>/weights.npz (OIHW float32 per layer: conv1_w, conv1_b, ...),
<out>/data.txt (the photographs, which are for training and which held aside)
and <out>/evaluation.json (the held-aside figures). Same seed and data, same
number of steps and threads: same weights.
"""
import argparse
import json
import os
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

from lowlight_photos import (DARKENINGS_PER_PHOTO, HELD_ASIDE, SEED, TRAIN, best_gamma, darken, mse, psnr,
                             to_float)

CROP = 128              # training side: a quarter of the runner's 512, for speed
BATCH = 8
ITERATIONS = 8          # curve applications
# The curves are estimated on the frame averaged down to this side, then
# averaged over the frame: one curve for the whole picture, as the darkening
# was (per-pixel curves, guessed from a small neighbourhood, brightened each
# region to one level and lost the scene's own contrast).
NET_SIDE = 32
LR = 3e-3


def shrunk(x, short_side=384):
    """x with its short side cut down to `short_side`: crops then need no large resize."""
    h, w = x.shape[:2]
    if min(h, w) <= short_side:
        return x
    t = torch.from_numpy(np.ascontiguousarray(x.transpose(2, 0, 1)))[None]
    size = (round(h * short_side / min(h, w)), round(w * short_side / min(h, w)))
    return F.interpolate(t, size=size, mode="area")[0].numpy().transpose(1, 2, 0)


class CurveNet(nn.Module):
    def __init__(self):
        super().__init__()
        c = 32
        self.conv1 = nn.Conv2d(3, c, 3, padding=1)
        self.conv2 = nn.Conv2d(c, c, 3, padding=1)
        self.conv3 = nn.Conv2d(c, c, 3, padding=1)
        self.conv4 = nn.Conv2d(c, c, 3, padding=1)
        self.conv5 = nn.Conv2d(2 * c, c, 3, padding=1)
        self.conv6 = nn.Conv2d(2 * c, c, 3, padding=1)
        # One curve map per step, shared by the three channels: colours keep their ratios.
        self.conv7 = nn.Conv2d(2 * c, ITERATIONS, 3, padding=1)

    def forward(self, frame):
        down = frame.shape[-1] // NET_SIDE
        x = F.avg_pool2d(frame, down)
        x1 = F.relu(self.conv1(x))
        x2 = F.relu(self.conv2(x1))
        x3 = F.relu(self.conv3(x2))
        x4 = F.relu(self.conv4(x3))
        x5 = F.relu(self.conv5(torch.cat([x3, x4], 1)))
        x6 = F.relu(self.conv6(torch.cat([x2, x5], 1)))
        curves = torch.tanh(self.conv7(torch.cat([x1, x6], 1))).mean((2, 3), keepdim=True)
        y = frame
        for i in range(ITERATIONS):
            r = curves[:, i:i + 1]
            y = y + r * (y * y - y)
        return y, curves


# --- the losses -------------------------------------------------------------

def spatial_consistency(enhanced, original):
    """Zero-reference: neighbouring regions keep their differences."""
    pool = lambda t: F.avg_pool2d(t.mean(1, keepdim=True), 4)
    e, o = pool(enhanced), pool(original)
    loss = 0
    for dy, dx in ((0, 1), (0, -1), (1, 0), (-1, 0)):
        de = e - torch.roll(e, shifts=(dy, dx), dims=(2, 3))
        do = o - torch.roll(o, shifts=(dy, dx), dims=(2, 3))
        loss = loss + ((de - do) ** 2)[:, :, 1:-1, 1:-1].mean()
    return loss


def colour_constancy(enhanced):
    """Zero-reference: no channel's mean runs away from the others."""
    m = enhanced.mean((2, 3))
    r, g, b = m[:, 0], m[:, 1], m[:, 2]
    return torch.sqrt((r - g) ** 4 + (r - b) ** 4 + (g - b) ** 4 + 1e-12).mean()


# The regularisers are light: the exposure-control and smoothness losses of
# the zero-reference design are gone (they pull every frame to one exposure,
# and one curve per frame is smooth by construction).
WEIGHTS = {"fidelity": 10.0, "spatial": 0.1, "colour": 0.05}


def total_loss(net, dark, original):
    enhanced, _ = net(dark)
    w = WEIGHTS
    return (w["fidelity"] * ((enhanced - original) ** 2).mean() + w["spatial"] * spatial_consistency(enhanced, dark)
            + w["colour"] * colour_constancy(enhanced))


# --- training ----------------------------------------------------------------

def batches(photos, rng):
    while True:
        out, originals = [], []
        for _ in range(BATCH):
            p = photos[rng.integers(len(photos))]
            scale = rng.uniform(0.6, 1.0)
            h, w = p.shape[:2]
            side = int(min(h, w) * scale)
            y, x = rng.integers(0, h - side + 1), rng.integers(0, w - side + 1)
            patch = torch.from_numpy(np.ascontiguousarray(p[y:y + side, x:x + side].transpose(2, 0, 1)))[None]
            # At the runner's input size, as the frames come to the model.
            mode = "area" if side >= CROP else "bilinear"
            patch = F.interpolate(patch, size=(CROP, CROP), mode=mode)[0].numpy().transpose(1, 2, 0)
            if rng.random() < 0.5:
                patch = np.ascontiguousarray(patch[:, ::-1])
            out.append(darken(patch, rng).transpose(2, 0, 1))
            originals.append(patch.transpose(2, 0, 1))
        yield torch.from_numpy(np.stack(out)), torch.from_numpy(np.stack(originals))


def learning_rate(step, steps):
    """Constant, then a cosine fall to a tenth over the last half of the run."""
    half = steps // 2
    if step < half:
        return LR
    t = (step - half) / max(1, steps - half)
    return LR * (0.1 + 0.45 * (1 + np.cos(np.pi * t)))


def train(steps, checkpoint):
    """`steps` steps; every 500 the state goes to `checkpoint`, from which a stopped run resumes."""
    rng = np.random.default_rng(SEED)
    torch.manual_seed(SEED)
    photos = [shrunk(to_float(load())) for _, _, load in TRAIN]
    net = CurveNet()
    opt = torch.optim.Adam(net.parameters(), lr=LR, weight_decay=1e-4)
    step = 0
    if checkpoint and os.path.exists(checkpoint):
        state = torch.load(checkpoint)
        net.load_state_dict(state["net"])
        opt.load_state_dict(state["opt"])
        rng.bit_generator.state = state["rng"]
        torch.set_rng_state(state["torch_rng"])
        step = state["step"]
        print("resumed at step %d" % step, flush=True)
    start = time.time()
    for dark, original in batches(photos, rng):
        if step >= steps:
            break
        for group in opt.param_groups:
            group["lr"] = learning_rate(step, steps)
        loss = total_loss(net, dark, original)
        opt.zero_grad()
        loss.backward()
        nn.utils.clip_grad_norm_(net.parameters(), 0.1)
        opt.step()
        step += 1
        if step % 100 == 0:
            print("step %d loss %.5f (%.0f s)" % (step, loss.item(), time.time() - start), flush=True)
        if checkpoint and (step % 500 == 0 or step == steps):
            torch.save({"net": net.state_dict(), "opt": opt.state_dict(), "rng": rng.bit_generator.state,
                        "torch_rng": torch.get_rng_state(), "step": step}, checkpoint + ".tmp")
            os.replace(checkpoint + ".tmp", checkpoint)
    return net, step


def save(net, out):
    # "global_curves" tells the converter to average each curve map over the frame.
    arrays = {"net_side": np.array(NET_SIDE, np.int32), "global_curves": np.array(1, np.int32)}
    for name, module in net.named_children():
        arrays[name + "_w"] = module.weight.detach().numpy().astype(np.float32)
        arrays[name + "_b"] = module.bias.detach().numpy().astype(np.float32)
    np.savez_compressed(os.path.join(out, "weights.npz"), **arrays)


def load_net(out):
    global NET_SIDE
    arrays = np.load(os.path.join(out, "weights.npz"))
    NET_SIDE = int(arrays["net_side"])
    net = CurveNet()
    for name, module in net.named_children():
        module.weight.data = torch.from_numpy(arrays[name + "_w"])
        module.bias.data = torch.from_numpy(arrays[name + "_b"])
    return net


# --- the proof on held-aside photographs ----------------------------------------

def evaluate(net, side=512):
    """Held-aside photographs, each at the runner's input side, darkened several ways."""
    rng = np.random.default_rng(SEED + 1)
    rows = []
    for name, _, load in HELD_ASIDE:
        p = torch.from_numpy(to_float(load()).transpose(2, 0, 1))[None]
        original = F.interpolate(p, size=(side, side), mode="area")[0].numpy().transpose(1, 2, 0)
        for k in range(DARKENINGS_PER_PHOTO):
            dark = darken(original, rng)
            with torch.no_grad():
                y, _ = net(torch.from_numpy(dark.transpose(2, 0, 1))[None])
            enhanced = np.clip(y[0].numpy().transpose(1, 2, 0), 0, 1)
            g, gamma_mse = best_gamma(dark, original)
            rows.append({"photo": name, "darkening": k, "model_psnr": float(psnr(mse(enhanced, original))),
                         "best_gamma": float(g), "best_gamma_psnr": float(psnr(gamma_mse)),
                         "dark_psnr": float(psnr(mse(dark, original)))})
    mean = lambda key: float(np.mean([r[key] for r in rows]))
    wins = int(sum(r["model_psnr"] > r["best_gamma_psnr"] for r in rows))
    return {"cases": rows, "mean_model_psnr": mean("model_psnr"), "mean_best_gamma_psnr": mean("best_gamma_psnr"),
            "mean_dark_psnr": mean("dark_psnr"), "model_wins": wins, "count": len(rows)}


def write_data_list(out, steps, threads):
    with open(os.path.join(out, "data.txt"), "w", encoding="utf-8") as f:
        options = " ".join("--%s-weight %g" % (k, v) for k, v in WEIGHTS.items())
        f.write("# seed %d, %d steps of %d crops of %d px\n" % (SEED, steps, BATCH, CROP))
        f.write("# train_zerodce.py --steps %d --crop %d --net-side %d --lr %g --threads %d %s\n"
                % (steps, CROP, NET_SIDE, LR, threads, options))
        for name, package, _ in TRAIN:
            f.write("train %s %s\n" % (package, name))
        for name, package, _ in HELD_ASIDE:
            f.write("held-aside %s %s\n" % (package, name))


def main():
    global CROP, LR, NET_SIDE
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--steps", type=int, default=3000)
    ap.add_argument("--checkpoint", default="", help="state saved every 500 steps; a stopped run resumes from it")
    ap.add_argument("--evaluate-only", action="store_true")
    ap.add_argument("--crop", type=int, default=CROP)
    ap.add_argument("--lr", type=float, default=LR)
    ap.add_argument("--net-side", type=int, default=NET_SIDE)
    ap.add_argument("--threads", type=int, default=3)
    for name, value in WEIGHTS.items():
        ap.add_argument("--%s-weight" % name, type=float, default=value)
    args = ap.parse_args()
    for name in WEIGHTS:
        WEIGHTS[name] = getattr(args, "%s_weight" % name)
    CROP, LR, NET_SIDE = args.crop, args.lr, args.net_side
    os.makedirs(args.out, exist_ok=True)
    torch.set_num_threads(args.threads)
    if args.evaluate_only:
        net = load_net(args.out)
    else:
        net, steps = train(args.steps, args.checkpoint)
        save(net, args.out)
        write_data_list(args.out, steps, args.threads)
    result = evaluate(net)
    with open(os.path.join(args.out, "evaluation.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, indent=1)
    print("held aside: model %.2f dB, best single gamma %.2f dB, dark input %.2f dB; model better in %d of %d"
          % (result["mean_model_psnr"], result["mean_best_gamma_psnr"], result["mean_dark_psnr"],
             result["model_wins"], result["count"]))


if __name__ == "__main__":
    main()
