#!/usr/bin/env bash
# Runs the real program with four teams under a virtual X display and an
# openbox session: draws a question, rules from the console (Y, N, Y, Y),
# shows the scoreboard with F2 and saves the audience window as
# docs/scoreboard.png.
# With --stage: the audience window full screen on a 1920 × 1080 screen
# during a buzz-in question, saved as docs/stage-buzz.png (红队 has just
# buzzed), docs/stage-ruled.png (ruled right from the console) and
# docs/stage-answer.png (the answer shown after the ruling).
# With --ranking: five rulings on the stage (红队 20, 蓝队 and 绿队 tied at
# 110, 黄队 100), then Ctrl+M: the last place alone (docs/ranking-last.png),
# and three presses on, every place with the chart (docs/ranking.png).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=scripts/screenshot-common.sh
source scripts/screenshot-common.sh
screenshot_tools xvfb xdotool imagemagick openbox
build_program
# The program's own bank and four teams.
fresh_program_copy
printf '[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n[rules]\n必答题=10,0\n抢答题=10,-10,-10\n风险题=10/20/30\n' \
  > "$work/data/比赛.ini"

mkdir -p docs
if [ "${1:-}" = "--stage" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -e
    source "'"$root"'/scripts/screenshot-common.sh"
    cd "'"$work"'"
    start_under_openbox 3 --fullscreen
    open_console_from_stage
    xdotool windowactivate --sync "$audience"; sleep 0.5
    # The group chooser of the scene scaled 1.40625 times, 240 pixels in from the left.
    xdotool mousemove 1013 1001 click 1; sleep 0.6
    xdotool key Down Return; sleep 0.6                  # 抢答题, the second group
    xdotool key Next; sleep 1; xdotool key Next; sleep 1   # PageDown twice: the draw
    xdotool key b; sleep 0.4; xdotool key 1; sleep 1       # B opens, 红队 buzzes
    import -window root "'"$root"'/docs/stage-buzz.png"
    xdotool windowactivate --sync "$console"; sleep 0.3
    xdotool key y; sleep 0.4                               # 对
    xdotool windowactivate --sync "$audience"; sleep 0.8
    import -window root "'"$root"'/docs/stage-ruled.png"
    xdotool key Prior; sleep 1                             # PageUp: the answer
    import -window root "'"$root"'/docs/stage-answer.png"
    kill $pid $wm
  '
  echo "已保存 docs/stage-buzz.png、docs/stage-ruled.png、docs/stage-answer.png"
  exit 0
fi
if [ "${1:-}" = "--ranking" ]; then
  # 抢答题 taken in turn, so that the stage's Y rules for the team in turn.
  sed -i 's/^抢答题=10,-10,-10$/抢答题=10,0/' "$work/data/比赛.ini"
  xvfb-run -a -s "-screen 0 1920x800x24" bash -c '
    set -e
    source "'"$root"'/scripts/screenshot-common.sh"
    cd "'"$work"'"
    start_under_openbox 3
    open_console_from_stage
    xdotool windowmove "$console" 1030 0; sleep 0.5
    xdotool windowactivate --sync "$audience"; sleep 0.5
    xdotool mousemove 550 712 click 1; sleep 0.6   # the group chooser: the second group, here taken in turn
    xdotool key Down Return; sleep 0.6
    # A question for each team in turn: 对, 错, 对, 对, then 对 again for 红队.
    for key in y n y y y; do
      xdotool key Next; sleep 1; xdotool key Next; sleep 1   # PageDown twice: the draw
      xdotool key $key; sleep 0.5
    done
    xdotool key ctrl+m; sleep 1
    import -window "$audience" "'"$root"'/docs/ranking-last.png"
    for press in 1 2 3; do xdotool key ctrl+m; sleep 1; done
    import -window "$audience" "'"$root"'/docs/ranking.png"
    kill $pid
  '
  echo "已保存 docs/ranking-last.png、docs/ranking.png"
  exit 0
fi
xvfb-run -a -s "-screen 0 1920x800x24" bash -c '
  set -e
  source "'"$root"'/scripts/screenshot-common.sh"
  cd "'"$work"'"
  start_under_openbox 3
  open_console_from_stage
  xdotool windowmove "$console" 1030 0; sleep 0.5
  xdotool windowactivate --sync "$audience"; sleep 0.5
  xdotool mousemove 550 712 click 1; sleep 0.6   # the group chooser
  xdotool key Down Return; sleep 0.6
  xdotool key Next; sleep 1; xdotool key Next; sleep 1   # PageDown twice: the draw
  xdotool windowactivate --sync "$console"; sleep 0.5
  for key in y n y y; do xdotool key $key; sleep 0.4; done
  xdotool windowactivate --sync "$audience"; sleep 0.3
  xdotool key F2; sleep 1
  import -window "$audience" "'"$root"'/docs/scoreboard.png"
  kill $pid
'
echo "已保存 docs/scoreboard.png"
