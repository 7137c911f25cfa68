#!/usr/bin/env bash
# Renders the package's PNG icons from the one drawing, resources/package/icons/tembra.svg. Run it after changing
# the drawing and commit the PNGs: the build itself needs no SVG renderer.
set -euo pipefail
icons="$(cd "$(dirname "$0")/.." && pwd)/resources/package/icons"
command -v rsvg-convert >/dev/null || { echo "render-icons: needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 48 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/tembra.svg" -o "$icons/tembra-$size.png"
done
