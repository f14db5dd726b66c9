#!/usr/bin/env bash
# Runs the real program full screen on a 1920 × 1080 screen under a virtual X
# display and an openbox session, with one more group, 视频题, whose question
# has a one-second video (the tests' clip); draws it, presses P and saves the
# stage as docs/stage-video.png, then presses Z and saves the video alone as
# docs/stage-video-alone.png, and the console as docs/console-video.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=scripts/screenshot-common.sh
source scripts/screenshot-common.sh
screenshot_tools xvfb xdotool imagemagick openbox
build_program
cmake --build build -j "$(nproc)" --target put_media quizdraw_media
fresh_program_copy

printf '题号,组别,题型,题干,选项一,选项二,选项三,选项四,答案\n1,视频题,单选题,看完这段视频，画面里一共出现了几种颜色的色条？,五种,六种,七种,八种,C\n' \
  > "$work/视频题.csv"
(cd "$work" && ./quizdraw-bank import 视频题.csv --append >/dev/null && ./quizdraw-bank groups add 视频题 >/dev/null)
build/put_media "$work/data/数据库.db" 视频题 1 题干 "$root/tests/data/media/playback/clip.mp4"

mkdir -p docs
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -e
  source "'"$root"'/scripts/screenshot-common.sh"
  cd "'"$work"'"
  start_under_openbox 3 --fullscreen
  # The group chooser of the scene scaled 1.40625 times, 240 pixels in from the left.
  xdotool mousemove 1013 1001 click 1; sleep 0.6
  xdotool key Down Down Down Return; sleep 0.6          # 视频题, the fourth group
  xdotool key Next; sleep 1; xdotool key Next; sleep 1.5  # PageDown twice: the draw
  xdotool mousemove 1919 500; sleep 0.3
  xdotool key p; sleep 0.4                               # P: it plays
  import -window root "'"$root"'/docs/stage-video.png"
  xdotool key z; sleep 0.3; xdotool key p; sleep 0.4     # Z: the video alone, from the start again
  import -window root "'"$root"'/docs/stage-video-alone.png"
  xdotool key z; sleep 0.5
  open_console_from_stage
  import -window "$console" "'"$root"'/docs/console-video.png"
  kill $pid $wm
'
echo "已保存 docs/stage-video.png、docs/stage-video-alone.png、docs/console-video.png"
