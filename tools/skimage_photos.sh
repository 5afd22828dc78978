# Sourced by the scripts that make media from the photographs Debian's
# python3-skimage ships: with $python3 the interpreter and $out the output
# folder set, it makes the folder and sets $photos to the photographs' folder.
mkdir -p "$out"

photos="$("$python3" -c 'import os, skimage.data; print(os.path.dirname(skimage.data.__file__))' 2>/dev/null || true)"
[ -d "$photos" ] || photos=/usr/lib/python3/dist-packages/skimage/data
[ -f "$photos/astronaut.png" ] || { echo "skimage photographs not found (install python3-skimage)" >&2; exit 1; }
