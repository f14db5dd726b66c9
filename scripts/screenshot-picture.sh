#!/usr/bin/env bash
# Runs the real program full screen on a 1920 × 1080 screen under a virtual X
# display and an openbox session, with one more group, 看图题, whose question
# has a picture (drawn here with ImageMagick); draws it and saves the stage as
# docs/stage-picture.png, then presses Z and saves the picture alone as
# docs/stage-picture-alone.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=scripts/screenshot-common.sh
source scripts/screenshot-common.sh
screenshot_tools xvfb xdotool imagemagick openbox
build_program
cmake --build build -j "$(nproc)" --target put_media
fresh_program_copy

# The question, its group on the list, and its picture: a river through green land.
printf '题号,组别,题型,题干,选项一,选项二,选项三,选项四,答案\n1,看图题,单选题,图中这条蓝色的河流，是我国最长的哪一条河？,黄河,长江,珠江,黑龙江,B\n' \
  > "$work/看图题.csv"
(cd "$work" && ./quizdraw-bank import 看图题.csv --append >/dev/null && ./quizdraw-bank groups add 看图题 >/dev/null)
convert -size 1600x1000 gradient:'#a8d8f8'-'#eef8ff' \
  \( -size 1600x620 gradient:'#8cc66a'-'#4e8a3c' \) -geometry +0+380 -composite \
  -fill '#2f6fcf' -draw "polygon -20,578 32,605 84,631 136,654 188,671 240,683 292,687 344,685 396,676 448,660 500,639 552,614 604,586 656,558 708,531 760,508 812,489 864,475 916,468 968,469 1020,476 1072,490 1124,509 1176,533 1228,560 1280,588 1332,616 1384,640 1436,661 1488,676 1540,685 1592,687 1644,682 1644,726 1592,731 1540,729 1488,720 1436,705 1384,684 1332,660 1280,632 1228,604 1176,577 1124,553 1072,534 1020,520 968,513 916,512 864,519 812,533 760,552 708,575 656,602 604,630 552,658 500,683 448,704 396,720 344,729 292,731 240,727 188,715 136,698 84,675 32,649 -20,622" \
  -stroke '#6b4f2f' -strokewidth 6 -fill '#a07a4a' -draw "polygon 1180,380 1320,170 1460,380" \
  -quality 90 "$work/河流.jpg"
build/put_media "$work/data/数据库.db" 看图题 1 题干 "$work/河流.jpg"

mkdir -p docs
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  set -e
  source "'"$root"'/scripts/screenshot-common.sh"
  cd "'"$work"'"
  start_under_openbox 3 --fullscreen
  # The group chooser of the scene scaled 1.40625 times, 240 pixels in from the left.
  xdotool mousemove 1013 1001 click 1; sleep 0.6
  xdotool key Down Down Down Return; sleep 0.6          # 看图题, the fourth group
  xdotool key Next; sleep 1; xdotool key Next; sleep 1.5  # PageDown twice: the draw
  xdotool mousemove 1919 500; sleep 0.3
  import -window root "'"$root"'/docs/stage-picture.png"
  xdotool key z; sleep 1.5                               # Z: the picture alone
  import -window root "'"$root"'/docs/stage-picture-alone.png"
  kill $pid $wm
'
echo "已保存 docs/stage-picture.png、docs/stage-picture-alone.png"
