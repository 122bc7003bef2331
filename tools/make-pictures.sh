#!/usr/bin/env bash
# Regenerates the committed pictures in resources/ from the two SVG sources:
#   logo.svg        -> logo-small.png (136 x 200), logo-small@2x.png (272 x 400, drawn
#                      instead on high-density screens), logo-large.png (1825 x 2683)
#   zudezarevod.svg -> icon-32.png (32 x 32), zudezarevod.ico (32 x 32, 16 colours)
# Debian packages: librsvg2-bin (rsvg-convert), imagemagick (convert), optipng.
# Run it after editing either SVG and commit the results; the build never runs it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
res=$(cd "$here/../resources" && pwd)

for tool in rsvg-convert convert optipng; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make-pictures: '$tool' is missing;" \
            "apt-get install librsvg2-bin imagemagick optipng" >&2
        exit 1
    fi
done

# The window loads these as 8-bit RGBA, so optipng must not turn them into
# palette or grey pictures (-nx), however few colours they happen to hold.
# Stripping the metadata keeps a re-run byte-for-byte stable.
render_png() {
    local svg=$1 width=$2 height=$3 out=$4
    rsvg-convert --width "$width" --height "$height" --output "$out" "$svg"
    optipng -quiet -o5 -nx -strip all "$out"
}

render_png "$res/logo.svg" 136 200 "$res/logo-small.png"
render_png "$res/logo.svg" 272 400 "$res/logo-small@2x.png"
render_png "$res/logo.svg" 1825 2683 "$res/logo-large.png"
render_png "$res/zudezarevod.svg" 32 32 "$res/icon-32.png"

# The Windows icon holds one 32 x 32 picture in 16 colours (4 bits a pixel) with
# a 1-bit transparency mask. A free quantiser spends the 16 entries on the edge
# shades of the two dominant colours and loses the reeds, so the pixels are mapped
# onto the logo's own colours plus a few of their blends instead, without dither
# (flat areas stay flat). The alpha is cut at half, as the mask can only say yes
# or no, and the picture is kept colour-mapped so the writer picks 4 bits a pixel.
palette=(
    '#1f5560' '#2b7380' '#f6eedb' '#e0a83a' '#9cc48a'  # teal, water, cream, amber, reed
    '#668789' '#afbcb2' '#90b0ae' '#256470'            # teal/water to cream and to each other
    '#807e4d' '#5e8c75' '#beb662'                      # amber and reed against teal and each other
)
swatches=()
for colour in "${palette[@]}"; do
    swatches+=("xc:$colour")
done
convert "$res/icon-32.png" \
    \( "${swatches[@]}" +append -write mpr:palette +delete \) \
    \( -clone 0 -alpha extract -threshold 50% \) \
    \( -clone 0 -background '#1f5560' -alpha remove +dither -remap mpr:palette \) \
    -delete 0 +swap -alpha off -compose CopyOpacity -composite \
    +dither -colors 16 "ICO:$res/zudezarevod.ico"

echo "make-pictures: wrote logo-small.png logo-small@2x.png logo-large.png icon-32.png zudezarevod.ico in $res"
