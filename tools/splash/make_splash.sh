#!/bin/sh
# Renders the start-up picture res/splash.jpg (317 x 410, baseline JPEG):
# a sky gradient, a hill, a small round mascot and the program's name.
# Run from the repository root; needs ImageMagick and fonts-ipafont-gothic.
set -eu
font=/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf
[ -f "$font" ] || font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
convert -size 317x410 gradient:'#2F6FCF'-'#BFE6FF' \
  -fill '#7CC36A' -draw "ellipse 158,470 260,150 0,360" \
  -fill '#5FA84F' -draw "ellipse 40,430 140,90 0,360" \
  -fill '#FFFFFF' -draw "ellipse 52,122 30,12 0,360" -draw "ellipse 76,116 22,11 0,360" \
  -draw "ellipse 262,140 28,11 0,360" \
  -fill '#FFD34D' -stroke '#C98A00' -strokewidth 3 -draw "circle 158,215 158,150" \
  -stroke none -fill '#FFFFFF' -draw "ellipse 136,200 14,18 0,360" -draw "ellipse 180,200 14,18 0,360" \
  -fill '#203040' -draw "circle 139,204 139,196" -draw "circle 183,204 183,196" \
  -fill '#FF8C8C' -draw "ellipse 118,234 10,6 0,360" -draw "ellipse 198,234 10,6 0,360" \
  -fill none -stroke '#8A4A00' -strokewidth 4 -draw "arc 138,222 178,252 20,160" \
  -stroke none -fill '#FFFFFF' -font "$font" -pointsize 30 -gravity north -annotate +0+26 'Morva' \
  -pointsize 22 -annotate +0+62 'Flash Builder' \
  -fill '#1E3A5A' -pointsize 13 -gravity south -annotate +0+34 'モーションとキャラクターのムービー作成' \
  -pointsize 11 -annotate +0+14 'Tolve Software Development' \
  -interlace none -quality 90 res/splash.jpg
