#!/usr/bin/env bash
# Regenerates core/generated/Gb18030Table.cpp, the GB18030 table for builds
# whose Qt has no GB18030 converter (Windows without ICU), from this
# machine's Qt and ICU. Needs qt6-base-dev and pkg-config.
# Usage: make-gb18030-table.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -O1 -fPIC "$repo/scripts/gb18030-table.cpp" $(pkg-config --cflags --libs Qt6Core) -o "$work/gb18030-table"
"$work/gb18030-table" "$work/Gb18030Table.cpp"
mv "$work/Gb18030Table.cpp" "$repo/core/generated/Gb18030Table.cpp"
echo "已写入 $repo/core/generated/Gb18030Table.cpp"
