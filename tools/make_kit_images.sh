#!/bin/sh
# Makes the images of the kit's resource bundle (the other-applications card):
# the application icon as PNG and three before/after WebP pictures made from
# the photographs Debian's python3-skimage ships.
#   make_kit_images.sh <ffmpeg> <python3> <icon 128 px png> <output folder>
set -eu
ffmpeg="$1"
python3="$2"
icon="$3"
out="$4"
. "$(dirname "$0")/skimage_photos.sh"

cp "$icon" "$out/appIcon_corvane.part.png"
mv "$out/appIcon_corvane.part.png" "$out/appIcon_corvane.png"

# pair <photo> <name> <filter of the "before" half>: before on the left, the photograph on the right.
pair() {
    fit="scale=320:240:force_original_aspect_ratio=increase,crop=320:240,setsar=1"
    "$ffmpeg" -nostdin -v error -y -i "$photos/$1" \
        -filter_complex "[0:v]$fit,split[a][b];[a]$3[l];[l][b]hstack=inputs=2,format=rgb24" \
        -frames:v 1 -c:v libwebp -quality 85 -f webp "$out/$2.part.webp"
    mv "$out/$2.part.webp" "$out/$2.webp"
}

# Super resolution: a quarter-size copy blown up, beside the photograph.
pair astronaut.png corvane-1 "scale=80:60,scale=320:240:flags=neighbor"
# Low light: a darkened copy.
pair coffee.png corvane-2 "eq=brightness=-0.3:gamma=0.6"
# Colourising: a grey copy.
pair chelsea.png md-corvane "hue=s=0"
