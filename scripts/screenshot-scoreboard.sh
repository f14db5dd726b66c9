#!/usr/bin/env bash
# Runs the real program with four teams under a virtual X display and an
# openbox session: draws a question, rules from the console (Y, N, Y, Y),
# shows the scoreboard with F2 and saves the audience window as
# docs/scoreboard.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh run
need=()
for p in xvfb xdotool imagemagick openbox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target quizdraw quizdraw-bank program_files

# A fresh copy of the program directory with its own bank and teams.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r build/quizdraw build/quizdraw-bank build/data build/image build/*.so "$work"/
rm -f "$work/data/数据库.db" "$work/data/比赛.ini"
(cd "$work" && ./quizdraw-bank import data/示例题库.csv >/dev/null)
printf '[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n[rules]\n必答题=10,0\n抢答题=10,-10,-10\n风险题=10/20/30\n' \
  > "$work/data/比赛.ini"

mkdir -p docs
xvfb-run -a -s "-screen 0 1920x800x24" bash -c '
  set -e
  cd "'"$work"'"
  openbox >/dev/null 2>&1 &
  sleep 1
  ./quizdraw &
  pid=$!
  sleep 3
  audience=$(xdotool search --name "^知识竞赛$" | head -1)
  xdotool windowactivate --sync "$audience"; sleep 0.5
  xdotool key ctrl+p; sleep 1.5
  console=$(xdotool search --name "主持人控制台" | head -1)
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
