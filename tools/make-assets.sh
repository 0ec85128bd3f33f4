#!/usr/bin/env bash
# Draws the program's pictures into assets/: tools/make-assets.sh
#   floating_background.png  100 x 100, a large white cloud over a blue sky and sea
#   label_strip.png          100 x 24, a pale cyan strip behind the floating labels
#   floating_background.bmp, label_strip.bmp
#                            the same pictures decoded, 24-bit bitmaps for the
#                            Windows build, which then needs no picture decoder
#   zorvane.ico              the program's and the tray's icon: 16, 20, 24, 32, 40,
#                            48, 64 and 128 pixels as 32-bit bitmaps, and 256
#                            pixels PNG-compressed
#   zorvane.png              its 128-pixel picture, for the desktop entry
# Everything is drawn from the shapes below (nothing random, no dates in the
# files), so running it again gives the same bytes. Needs Debian's ImageMagick 6
# (tools/install-deps.sh); CONVERT names another convert program.
set -euo pipefail
cd "$(dirname "$0")/.."

convert=${CONVERT:-/usr/bin/convert}
if ! "$convert" -version 2>/dev/null | grep -q '^Version: ImageMagick'; then
  echo "make-assets: $convert is not ImageMagick's convert" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p assets

# Pictures are drawn four times larger and scaled down, which smooths edges.
# The two backgrounds go through JPEG, whose softness is part of their look,
# and are kept as PNG: the Qt layer decodes PNG without loading a JPEG library
# and its plugin, which cost the running program half a megabyte.
jpeg=(-strip -sampling-factor 4:2:0 -quality 92 -define jpeg:dct-method=integer)
png=(-strip -define png:exclude-chunks=date,time)

# The floating window: sky, sea with a few wave crests, a bright horizon and a
# cloud of overlapping ellipses with a greyish foot.
"$convert" -size 400x260 gradient:'#1e63c4-#8ccaf5' \
  \( -size 400x140 gradient:'#2f86c8-#0d3d74' \) -append \
  -fill '#d6f0ff' -draw 'rectangle 0,258 400,261' \
  -fill none -stroke '#ffffff50' -strokewidth 3 \
  -draw 'line 30,285 110,285 line 190,280 300,280 line 330,292 390,292' \
  -draw 'line 70,318 190,318 line 250,312 350,312' \
  -draw 'line 10,352 120,352 line 170,345 290,345 line 320,368 400,368' \
  -draw 'line 60,388 210,388 line 260,392 380,392' \
  "$work/sky.png"
"$convert" -size 400x400 xc:none \
  -fill '#b9cde3' -draw 'ellipse 205,222 150,38 0,360' \
  -fill white \
  -draw 'ellipse 110,190 70,52 0,360' \
  -draw 'ellipse 185,145 82,78 0,360' \
  -draw 'ellipse 270,160 72,62 0,360' \
  -draw 'ellipse 320,200 55,40 0,360' \
  -draw 'ellipse 200,205 150,36 0,360' \
  -blur 0x3 "$work/cloud.png"
"$convert" "$work/sky.png" "$work/cloud.png" -composite -resize 100x100 "${jpeg[@]}" \
  "$work/floating_background.jpg"
"$convert" "$work/floating_background.jpg" "${png[@]}" assets/floating_background.png

# The strip behind the floating window's labels.
"$convert" -size 400x96 gradient:'#eafcfd-#c8f1f4' -resize 100x24\! "${jpeg[@]}" "$work/label_strip.jpg"
"$convert" "$work/label_strip.jpg" "${png[@]}" assets/label_strip.png

# The bitmaps hold the PNGs' own pixels, so both builds show the same.
for picture in floating_background label_strip; do
  "$convert" "assets/$picture.png" -type TrueColor "BMP3:assets/$picture.bmp"
done

# The icon: a rising price line, red where it climbs and green where it dips,
# on a dark rounded square. Shapes are given on a 100-unit square; smaller
# images get thicker strokes so that the line still reads at 16 pixels.
icon_image() { # size line_width
  local size=$1 width=$2 big=$(($1 * 8))
  local k grid=''
  k=$(awk -v b="$big" 'BEGIN { printf "%.4f", b / 100 }')
  # Below 32 pixels the grid lines only blur the line.
  if ((size >= 32)); then
    grid='line 12,34 88,34 line 12,58 88,58 line 12,82 88,82'
  fi
  "$convert" -size "${big}x${big}" gradient:'#2c4260-#0f1722' \
    \( -size "${big}x${big}" xc:none -fill white -draw "scale $k,$k roundrectangle 2,2 98,98 20,20" \) \
    -compose CopyOpacity -composite -compose Over \
    -draw "scale $k,$k fill none stroke #ffffff22 stroke-width 1.5 $grid" \
    -draw "scale $k,$k fill #e8382f40 stroke none polygon 16,76 36,54 52,66 84,24 84,86 16,86" \
    -draw "scale $k,$k fill none stroke-linecap round stroke-linejoin round stroke-width $width stroke #ff3b30 polyline 16,76 36,54 stroke #24c05a line 36,54 52,66 stroke #ff3b30 line 52,66 84,24" \
    -filter Lanczos -resize "${size}x${size}" -strip "$work/icon-$size.png"
}
icon_image 256 6
icon_image 128 7
icon_image 64 8
icon_image 48 9
icon_image 40 10
icon_image 32 11
icon_image 24 13
icon_image 20 14
icon_image 16 15
# ImageMagick stores the 256-pixel image PNG-compressed, as Windows expects
# it, and the others as 32-bit bitmaps. Eight bits a channel: Windows reads
# icons' PNG images only at that depth, and ImageMagick would write sixteen.
"$convert" "$work"/icon-{256,128,64,48,40,32,24,20,16}.png -depth 8 assets/zorvane.ico
# The same picture for the desktop entry of an installed copy.
cp "$work/icon-128.png" assets/zorvane.png

ls -l assets
