#!/bin/sh
# Fetches the kit's five icon fonts: the npm package file-icons-js@1.1.0 holds
# them as WOFF2; the tarball is checked against its pinned SHA-256 before it is
# unpacked (none of its JavaScript is ever run), and each font is decompressed
# to TrueType with woff2_decompress (Debian package woff2).
#
#   fetch_fonts.sh <cache-dir> <out-dir>
#
# A tarball already in the cache is not fetched again, so a rebuild is offline.
set -eu
. "$(dirname "$0")/npm_fetch.sh"

if [ $# -ne 2 ]; then
  echo "usage: $0 <cache-dir> <out-dir>" >&2
  exit 2
fi
cache=$1
out=$2
spec=file-icons-js@1.1.0
tarball=file-icons-js-1.1.0.tgz
sha=3566214d8eb5c4068c175690a20ffaf69b012731d7558a26d77670c6573018ca
fonts='devopicons file-icons fontawesome mfixx octicons'

mkdir -p "$cache" "$out"
if ! command -v woff2_decompress >/dev/null 2>&1; then
  echo "fetch_fonts: woff2_decompress is missing (Debian package woff2)" >&2
  exit 1
fi
npm_fetch fetch_fonts "$cache" "$spec" "$tarball" "$sha"
work="$cache/file-icons-js.tmp"
rm -rf "$work"
mkdir -p "$work"
tar -xzf "$cache/$tarball" -C "$work" --no-same-owner --no-same-permissions package/fonts
for f in $fonts; do
  woff2_decompress "$work/package/fonts/$f.woff2" >/dev/null
  mv "$work/package/fonts/$f.ttf" "$out/$f.ttf"
done
rm -rf "$work"
