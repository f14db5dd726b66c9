#!/usr/bin/env bash
# The Windows program under Wine, as scripts/screenshot.sh shows the Linux
# one: a copy of the portable folder from scripts/windows.sh, a group
# chosen, a question drawn and its answer shown, saved as
# docs/windows-wine.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
version=$(sed -n 's/^project(quizdraw VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
portable=dist/quizdraw-$version-windows-x64
if [ ! -x "$portable/quizdraw.exe" ] && [ ! -f "$portable/quizdraw.exe" ]; then
  echo "找不到 $portable/quizdraw.exe：请先运行 bash scripts/windows.sh。" >&2
  exit 1
fi
# A copy, so that the draw never marks questions in the packed sample bank.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$portable" "$work/程序"
mkdir -p docs
WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  source "'"$root"'/scripts/screenshot-common.sh"
  cd "'"$work"'/程序"
  timeout 120 wine ./quizdraw.exe &
  pid=$!
  sleep 12
  # Wine is slower than the program on Linux.
  stage_draw_and_answer 0.8 1.5 1.0
  import -window root "'"$root"'/docs/windows-wine.png"
  kill $pid
'
echo "已保存 docs/windows-wine.png"
