#!/usr/bin/env python3
"""Fails when a library includes a header of a layer above it.

The order is the one ARCHITECTURE.md lists: its bullets name `TesselKit/` and
`Corvane/<dir>/` from the bottom up. Each source file may include headers of its
own directory and of the directories listed before it, nothing else of ours.

    check_layers.py [<source-root>]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)


def layer_order():
    order = []
    for line in (root / "ARCHITECTURE.md").read_text(encoding="utf-8").splitlines():
        m = re.match(r"- `(TesselKit|Corvane/([a-z]+))/`", line)
        if m:
            name = m.group(2) or "TesselKit"
            if name not in order:
                order.append(name)
    return order


def layer_of_include(path, names):
    head = path.split("/", 1)[0]
    return head if head in names else None


def main():
    order = layer_order()
    if len(order) < 2:
        print("check_layers: ARCHITECTURE.md lists no layers")
        return 2
    rank = {name: i for i, name in enumerate(order)}
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
    faults = []
    on_disk = {"TesselKit"} | {p.name for p in (root / "Corvane").iterdir() if p.is_dir()}
    for missing in sorted(on_disk - set(order)):
        faults.append(f"Corvane/{missing}/ is not in ARCHITECTURE.md's layer list")
    for name in order:
        folder = root / ("TesselKit" if name == "TesselKit" else f"Corvane/{name}")
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for target in include.findall(source.read_text(encoding="utf-8", errors="replace")):
                used = layer_of_include(target, rank)
                if used is not None and rank[used] > rank[name]:
                    faults.append(f"{source.relative_to(root)} includes \"{target}\": "
                                  f"{used} sits above {name}")
    for fault in faults:
        print(fault)
    print(f"check_layers: {len(order)} layers, {len(faults)} upward include(s)")
    return 1 if faults else 0


sys.exit(main())
