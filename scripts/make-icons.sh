#!/usr/bin/env bash
# Renders the menu icon's PNG sizes from its SVG. Needs rsvg-convert
# (Debian: librsvg2-bin). Run after changing packaging/icons/quizdraw.svg.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
command -v rsvg-convert >/dev/null || { echo "需要 rsvg-convert：sudo apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "quizdraw-$size.png" quizdraw.svg
done
echo "已生成 packaging/icons/quizdraw-*.png"
