#!/bin/sh
# Makes the demo media of the first start from the photographs Debian's
# python3-skimage ships: six short clips (a slow zoom over one photograph, with a
# tone), the remove-background demo's background image and the watermark.
#   make_demo_media.sh <ffmpeg> <python3> <output folder>
set -eu
ffmpeg="$1"
python3="$2"
out="$3"
. "$(dirname "$0")/skimage_photos.sh"

fps=12
frames=24   # two seconds

# clip <photo> <width> <height> <name> [extra filter]
clip() {
    extra="${5:-}"
    filter="scale=${2}:${3}:force_original_aspect_ratio=increase,crop=${2}:${3},setsar=1"
    filter="$filter,zoompan=z='1+0.004*on':d=$frames:x='iw/2-(iw/zoom/2)':y='ih/2-(ih/zoom/2)':s=${2}x${3}:fps=$fps"
    [ -n "$extra" ] && filter="$filter,$extra"
    "$ffmpeg" -nostdin -v error -y -i "$photos/$1" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
        -filter_complex "[0:v]$filter,format=yuv420p[v]" -map "[v]" -map 1:a \
        -c:v libx264 -crf 24 -preset veryfast -c:a aac -b:a 64k -shortest \
        -movflags +faststart "$out/$4.part.mp4"
    mv "$out/$4.part.mp4" "$out/$4.mp4"
}

clip astronaut.png 854 480 Demo-Anime-854x480
# Grayscale footage for the colorizer.
clip camera.png 426 240 Demo-Colorizer-426x240 "hue=s=0"
# Dark footage, as a low-light sample.
clip coffee.png 600 600 Demo-Movie-600x600 "eq=brightness=-0.28:gamma=0.7"
clip chelsea.png 1280 720 Demo-Sketch-1280x720
clip astronaut.png 640 360 Demo-RemoveBg
clip rocket.jpg 640 360 Demo-AnimeStyle

"$ffmpeg" -nostdin -v error -y -i "$photos/grass.png" -vf "scale=640:360:force_original_aspect_ratio=increase,crop=640:360" \
    -c:v libwebp -quality 80 "$out/maskBG.part.webp"
mv "$out/maskBG.part.webp" "$out/maskBG.webp"
"$ffmpeg" -nostdin -v error -y -i "$photos/logo.png" -vf "scale=160:-2" "$out/water_mark.part.png"
mv "$out/water_mark.part.png" "$out/water_mark.png"
