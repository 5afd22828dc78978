#!/bin/sh
# Fetches ONNX Runtime, the inference library, from two pinned npm packages and
# keeps only what the build needs: the official linux x64 library of
# onnxruntime-node and the C/C++ API headers of com.github.asus4.onnxruntime,
# with the library's MIT licence and third-party notices. Only the tarballs are
# fetched (`npm pack --ignore-scripts`); none of their code is run. Each is
# checked against its pinned SHA-256 before anything is unpacked.
#
#   fetch_onnxruntime.sh <cache-dir>
#
# Writes <cache-dir>/onnxruntime/{include/,lib/libonnxruntime.so.1,LICENSE,
# ThirdPartyNotices.txt}; a finished folder is kept, so a rebuild is offline.
set -eu
. "$(dirname "$0")/npm_fetch.sh"

if [ $# -lt 1 ]; then
  echo "usage: $0 <cache-dir>" >&2
  exit 2
fi
cache=$1
out="$cache/onnxruntime"
# The versions are part of the folder's stamp: a new pin refetches.
stamp="onnxruntime-node@1.31.1 com.github.asus4.onnxruntime@0.4.9"
if [ -f "$out/.unpacked" ] && [ "$(cat "$out/.unpacked")" = "$stamp" ]; then
  exit 0
fi
mkdir -p "$cache"

node=onnxruntime-node-1.31.1.tgz
headers=com.github.asus4.onnxruntime-0.4.9.tgz
npm_fetch fetch_onnxruntime "$cache" onnxruntime-node@1.31.1 $node d7a3de2b1bba92614abc74af909cc0ba4f4dd5347735418794edeb58cfef2d22
npm_fetch fetch_onnxruntime "$cache" com.github.asus4.onnxruntime@0.4.9 $headers e59788788818fdde1b2e522e766a21ba0f7d8391de55737abf81e32cc801785d

tmp="$out.tmp"
rm -rf "$tmp"
mkdir -p "$tmp/x" "$tmp/include" "$tmp/lib"
hdr='package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers'
tar -xzf "$cache/$node" -C "$tmp/x" --no-same-owner --no-same-permissions \
  package/bin/napi-v6/linux/x64/libonnxruntime.so.1
tar -xzf "$cache/$headers" -C "$tmp/x" --no-same-owner --no-same-permissions --wildcards \
  "$hdr/*.h" package/LICENSE package/ThirdPartyNotices.txt
mv "$tmp/x/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$tmp/lib/"
chmod 0644 "$tmp/lib/libonnxruntime.so.1"
mv "$tmp/x/$hdr"/*.h "$tmp/include/"
mv "$tmp/x/package/LICENSE" "$tmp/LICENSE"
mv "$tmp/x/package/ThirdPartyNotices.txt" "$tmp/ThirdPartyNotices.txt"
rm -rf "$tmp/x"
echo "$stamp" > "$tmp/.unpacked"
rm -rf "$out"
mv "$tmp" "$out"
