"""Runs a build step that writes data (reference outputs, converted models,
media) or, when an earlier build ran the same step on the same inputs, copies
that build's outputs instead. A second build folder of the same tree (the
sanitizer build) thereby skips minutes of numpy and ffmpeg work whose result
does not depend on how the programs are compiled.

  generated_cache.py <cache folder> --place NAME=FOLDER... --key FILE...
                     --out PATH... -- COMMAND...

The entry's key is the SHA-256 of the command line and of the content of every
--key file (the step's scripts and input files), with each --place folder (the
build and source folders, the download cache) written as its name, so two
build folders share entries. --out names the files and folders the step
writes. An empty cache folder turns the cache off: the command just runs.
The installed packages are not part of the key: as with the build tool's own
outputs, a step reruns when its scripts or inputs change, not on an upgrade.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys

# Raised whenever the way entries are made changes, so no old entry is read.
FORMAT = b"corvane-generated-1"


def parse(argv):
    if len(argv) < 2 or "--" not in argv:
        sys.exit("usage: generated_cache.py <cache> --place NAME=FOLDER... --key FILE... --out PATH... -- COMMAND...")
    split = argv.index("--")
    lists = {"--place": [], "--key": [], "--out": []}
    target = None
    for arg in argv[2:split]:
        if arg in lists:
            target = lists[arg]
        elif target is None:
            sys.exit("generated_cache.py: %s before --place, --key or --out" % arg)
        else:
            target.append(arg)
    places = []
    for place in lists["--place"]:
        name, _, folder = place.partition("=")
        places.append((os.path.abspath(folder), "@%s@" % name))
    # The longest first: the build folder may lie inside the source folder.
    places.sort(key=lambda p: -len(p[0]))
    places = [(re.compile(re.escape(folder) + "(?=/|$)"), name) for folder, name in places]
    return argv[1], places, lists["--key"], lists["--out"], argv[split + 1:]


def neutral(text, places):
    for pattern, name in places:
        text = pattern.sub(name, text)
    return text


def entry_key(places, keys, outs, command):
    h = hashlib.sha256(FORMAT)
    for part in command + ["--out"] + outs:
        h.update(b"\0arg\0" + neutral(part, places).encode())
    for path in keys:
        h.update(b"\0key\0" + neutral(os.path.abspath(path), places).encode() + b"\0")
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
    return h.hexdigest()


def copy(src, dst):
    # Plain copies with fresh times: the build tool sees the outputs newer than
    # their inputs, and a later rewrite of either side leaves the other alone.
    if os.path.isdir(dst) and not os.path.islink(dst):
        shutil.rmtree(dst)
    elif os.path.lexists(dst):
        os.remove(dst)
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    if os.path.isdir(src):
        shutil.copytree(src, dst, copy_function=shutil.copyfile)
    else:
        shutil.copyfile(src, dst)


def main():
    cache, places, keys, outs, command = parse(sys.argv)
    if not cache:
        sys.exit(subprocess.call(command))
    names = [neutral(os.path.abspath(o), places).replace("/", "%") for o in outs]
    # The outputs name the step: an entry of an older state of its inputs is
    # dropped once a newer one is stored.
    step = hashlib.sha256("\0".join(sorted(names)).encode()).hexdigest()[:16]
    entry = os.path.join(cache, step + "-" + entry_key(places, keys, outs, command))
    if os.path.isfile(os.path.join(entry, "complete")):
        for out, name in zip(outs, names):
            copy(os.path.join(entry, name), out)
        print("generated_cache.py: reused %s" % os.path.basename(entry)[:12])
        return
    status = subprocess.call(command)
    if status != 0:
        sys.exit(status)
    # Written aside and renamed, so a build stopped half-way leaves no entry.
    partial = entry + ".partial-%d" % os.getpid()
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    for out, name in zip(outs, names):
        copy(out, os.path.join(partial, name))
    open(os.path.join(partial, "complete"), "w").close()
    try:
        os.rename(partial, entry)
    except OSError:
        # Another build stored the same entry meanwhile.
        shutil.rmtree(partial, ignore_errors=True)
    for old in os.listdir(cache):
        if old.startswith(step + "-") and "partial" not in old and old != os.path.basename(entry):
            shutil.rmtree(os.path.join(cache, old), ignore_errors=True)


if __name__ == "__main__":
    main()
