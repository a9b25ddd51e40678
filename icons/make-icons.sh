#!/usr/bin/env bash
# Draws the application icon (a ball of concentric dark and grey rings on a light rounded tile,
# transparent at the corners) and writes the sizes the host and packaging use. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 1024x1024 xc:none \
  -fill '#E9EDF2' -stroke '#C9D1DB' -strokewidth 12 -draw 'roundrectangle 40,40 983,983 200,200' \
  -stroke none \
  -fill '#1F2937' -draw 'circle 512,512 512,170' \
  -fill '#9AA4B2' -draw 'circle 512,512 512,236' \
  -fill '#1F2937' -draw 'circle 512,512 512,300' \
  -fill '#9AA4B2' -draw 'circle 512,512 512,366' \
  -fill '#1F2937' -draw 'circle 512,512 512,428' \
  PNG32:"$big"
for size in 32 128; do convert "$big" -filter Lanczos -resize ${size}x${size} PNG32:${size}x${size}.png; done
convert "$big" -filter Lanczos -resize 256x256 PNG32:128x128@2x.png
convert "$big" -filter Lanczos \
  \( -clone 0 -resize 32x32 \) \( -clone 0 -resize 16x16 \) \( -clone 0 -resize 24x24 \) \
  \( -clone 0 -resize 48x48 \) \( -clone 0 -resize 64x64 \) \( -clone 0 -resize 256x256 \) \
  -delete 0 icon.ico
