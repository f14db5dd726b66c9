#!/usr/bin/env bash
# Runs the real program under a virtual X display, chooses a group, draws a
# question, shows its answer and saves the screen as docs/screenshot.png.
# With --console: the presenter's console maximized on a 1366 × 768 laptop
# screen under a window manager, three questions drawn and the timer running,
# saved as docs/console.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh run
need=()
for p in xvfb xdotool imagemagick openbox wmctrl; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quizdraw quizdraw-bank program_files

# A fresh copy of the program directory, so the screenshot never marks
# questions drawn in the presenter's own bank.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r build/quizdraw build/quizdraw-bank build/data build/image "$work"/
rm -f "$work/data/数据库.db"
(cd "$work" && ./quizdraw-bank import data/示例题库.csv >/dev/null)

mkdir -p docs
if [ "${1:-}" = "--console" ]; then
  xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    set -e
    cd "'"$work"'"
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    ./quizdraw --console &
    pid=$!
    sleep 4
    console=$(xdotool search --name "^主持人控制台$" | head -1)
    xdotool windowactivate --sync "$console"
    wmctrl -i -r "$console" -b add,maximized_vert,maximized_horz
    sleep 1
    xdotool mousemove 90 46 click 1; sleep 0.6   # the group chooser
    xdotool key Return; sleep 0.6                # its first group
    for draw in 1 2 3; do
      xdotool key Next; sleep 1.2                # start rolling
      xdotool key Next; sleep 0.8                # stop: the draw
    done
    xdotool key t; sleep 3.5                     # the answer timer
    import -window root "'"$root"'/docs/console.png"
    kill $pid $wm
  '
  echo "已保存 docs/console.png"
  exit 0
fi
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  cd "'"$work"'"
  ./quizdraw &
  pid=$!
  sleep 3
  click() { xdotool mousemove "$1" "$2" click 1; sleep 0.6; }
  click 550 712                     # the group chooser
  xdotool key Down Return; sleep 0.6
  click 736 724; sleep 1.2          # start rolling
  click 736 724; sleep 0.8          # stop: the draw
  click 912 724; sleep 0.8          # show the answer
  import -window root "'"$root"'/docs/screenshot.png"
  kill $pid
'
echo "已保存 docs/screenshot.png"
