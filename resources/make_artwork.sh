#!/usr/bin/env bash
# Draws Tovra's artwork with ImageMagick: the toggle glyph files, the tool
# and spin glyphs, the program icon (also in the icon theme's sizes) and
# the background picture. Glyphs are 16-colour bitmaps whose lower left
# pixel (olive) marks the transparent colour; a glyph file with two images
# holds the normal one on the left and the disabled one on the right.
set -euo pipefail
cd "$(dirname "$0")"
key='#808000'    # transparent
ink='#000080'    # navy
dis='#808080'    # grey of a disabled image
hi='#FFFFFF'

# glyph W H OUT DRAW...: a two-image glyph, normal in ink, disabled in grey
# with a white relief one pixel down and right.
glyph2() {
    local w=$1 h=$2 out=$3; shift 3
    convert -size "${w}x${h}" xc:"$key" +antialias -fill "$ink" -stroke "$ink" "$@" /tmp/tovra_n.png
    convert -size "${w}x${h}" xc:"$key" +antialias -fill "$hi" -stroke "$hi" "$@" -roll +1+1 \
        -fill "$dis" -stroke "$dis" "$@" /tmp/tovra_d.png
    convert /tmp/tovra_n.png /tmp/tovra_d.png +append -type Palette -dither None -colors 16 BMP3:"$out"
}

# Show: an arrow pointing down (the bar opens); Hide: pointing up.
glyph2 16 16 Show.bmp -strokewidth 1 -draw "polygon 3,6 12,6 8,11" -draw "line 3,3 12,3"
glyph2 16 16 Hide.bmp -strokewidth 1 -draw "polygon 3,10 12,10 8,5" -draw "line 3,13 12,13"
# Help: a question mark; Exit: a cross.
glyph2 16 16 HelpBtn.bmp -fill none -strokewidth 2 -draw "arc 5,2 11,8 180,90" \
    -draw "line 8,8 8,10" -draw "point 8,13" -draw "line 8,12 8,13"
glyph2 16 16 ExitBtn.bmp -strokewidth 2 -draw "line 4,4 11,11" -draw "line 11,4 4,11"
# Information: an "i" in a ring, 20 x 20.
glyph2 20 20 InfoBtn.bmp -fill none -strokewidth 1 -draw "circle 10,10 10,2" \
    -fill "$ink" -draw "rectangle 9,8 10,14" -draw "rectangle 9,5 10,6"
# Set: three sliders, one 20 x 20 image.
convert -size 20x20 xc:"$key" +antialias -stroke "$ink" -strokewidth 1 \
    -draw "line 3,5 16,5" -draw "line 3,10 16,10" -draw "line 3,15 16,15" \
    -fill '#FF0000' -stroke '#800000' -draw "rectangle 5,3 7,7" -draw "rectangle 11,8 13,12" \
    -draw "rectangle 7,13 9,17" -type Palette -dither None -colors 16 BMP3:SetBtn.bmp
# Spin arrows, 13 x 13.
convert -size 13x13 xc:"$key" +antialias -fill '#000000' -stroke '#000000' -draw "polygon 2,8 10,8 6,4" \
    -type Palette -dither None -colors 16 BMP3:SpinUp.bmp
convert -size 13x13 xc:"$key" +antialias -fill '#000000' -stroke '#000000' -draw "polygon 2,4 10,4 6,8" \
    -type Palette -dither None -colors 16 BMP3:SpinDown.bmp
# The program icon: a bar with three buttons and a rocket-red launch mark.
convert -size 32x32 xc:none -fill '#FFFF00' -stroke '#000000' -draw "roundrectangle 6,1 25,30 3,3" \
    -fill '#C0C0C0' -draw "rectangle 9,5 22,9" -draw "rectangle 9,12 22,16" -draw "rectangle 9,19 22,23" \
    -fill '#FF0000' -stroke '#800000' -draw "polygon 18,26 27,17 27,26" Tovra.png
convert Tovra.png -background '#C0C0C0' -flatten -type Palette -dither None -colors 16 BMP3:Tovra.bmp
# The icon in the desktop's icon theme: tovra.svg, drawn as the program icon
# is, rendered at each size of a menu, a panel and a launcher.
for n in 16 22 24 32 48 64 128 256; do
    convert -background none -density $((144 * n / 32)) tovra.svg -resize "${n}x${n}" PNG32:icons/tovra-$n.png
done
# The background picture: clouds.
convert -seed 7 -size 116x185 plasma:'#87CEEB'-'#FFFFFF' -blur 0x1 -type Palette -dither None -colors 256 -compress None BMP3:nuvole.bmp
rm -f /tmp/tovra_n.png /tmp/tovra_d.png
