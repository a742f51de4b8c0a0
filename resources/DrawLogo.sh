#!/usr/bin/env bash
# DrawLogo.sh [MBMTOOL]: draws the product mark into logo.png beside this script and, given the path of
# mbmtool, makes logo.mbm from it. Needs ImageMagick and the DejaVu fonts.
#
# The mark is drawn at four times its size and reduced by area averaging, which gives the anti-aliased
# edges; the opacity is then rounded to 16 levels, all of black, so that the MB palette has 16 entries:
# entry 0 opaque black (the mark, which the about box's contrast rule looks for) and entry 15 fully
# transparent (the field, which takes the face colour).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The logo's size in the about box, in pixels. It is drawn at four times this size.
width=290 height=131
big=$((4 * width))x$((4 * height))

star() {  # star X Y R: a four-pointed star with arms R long
  local x=$1 y=$2 r=$3 w=$(($3 * 3 / 10))
  echo "polygon $x,$((y - r)) $((x + w)),$((y - w)) $((x + r)),$y $((x + w)),$((y + w))" \
       "$x,$((y + r)) $((x - w)),$((y + w)) $((x - r)),$y $((x - w)),$((y - w))"
}

convert -background none -fill black -font DejaVu-Serif-Bold -pointsize 118 label:Dormalux \
  -trim +repage "$work/word.png"
convert -background none -fill black -font DejaVu-Sans -pointsize 51 label:'hibernation screen saver' \
  -trim +repage "$work/tag.png"
# A crescent moon with three stars in its hollow, the name, a rule and the line beneath.
convert -size "$big" xc:none \
  -fill black -draw "circle 215,262 215,70" \
  \( -size "$big" xc:none -fill black -draw "circle 290,216 290,50" \) \
  -compose DstOut -composite -compose Over \
  -fill black -draw "$(star 318 262 44)" -draw "$(star 386 170 26)" -draw "$(star 392 318 18)" \
  "$work/word.png" -geometry +452+160 -composite \
  -draw "rectangle 452,320 1099,327" \
  "$work/tag.png" -geometry +456+352 -composite \
  -roll +20+0 -filter Box -resize "${width}x${height}" "$work/big.png"
convert "$work/big.png" -alpha on -channel A -fx 'floor(u*15+0.5)/15' +channel \
  -fill black -colorize 100 -background black -alpha background \
  -strip -define png:exclude-chunks=date,time PNG32:"$here/logo.png"

if [ $# -ge 1 ]; then
  "$1" encode "$here/logo.png" "$here/logo.mbm" --kind 2 --compression 3
fi
