#!/usr/bin/env bash
# Renders the hicolor PNGs of the icon from s32conv.svg (needs rsvg-convert, librsvg2-bin).
# The PNGs are committed, so that a build needs no SVG renderer; run this after editing the
# SVG. Usage: data/icons/render-pngs.sh
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert --width "$size" --height "$size" s32conv.svg -o "${size}x${size}/s32conv.png"
done
