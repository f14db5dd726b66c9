#!/usr/bin/env bash
# Runs the real program under a virtual X display, chooses a group, draws a
# question, shows its answer and saves the screen as docs/screenshot.png.
# With --console: the presenter's console maximized on a 1366 × 768 laptop
# screen under a window manager, three questions drawn and the timer running,
# saved as docs/console.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=scripts/screenshot-common.sh
source scripts/screenshot-common.sh
screenshot_tools xvfb xdotool imagemagick openbox wmctrl
build_program
fresh_program_copy

mkdir -p docs
if [ "${1:-}" = "--console" ]; then
  xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    set -e
    source "'"$root"'/scripts/screenshot-common.sh"
    cd "'"$work"'"
    start_under_openbox 4 --console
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
  source "'"$root"'/scripts/screenshot-common.sh"
  cd "'"$work"'"
  ./quizdraw &
  pid=$!
  sleep 3
  stage_draw_and_answer 0.6 1.2 0.8
  import -window root "'"$root"'/docs/screenshot.png"
  kill $pid
'
echo "已保存 docs/screenshot.png"
