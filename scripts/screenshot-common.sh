# shellcheck shell=bash
# The steps the screenshot scripts share; sourced by them, and by the scenes
# they play under xvfb-run (bash -c), not run on its own.
#
#   screenshot_tools PACKAGE...   the program's run dependencies and these
#                                 Debian packages, installed when missing
#   build_program                 the program, the bank tool and the files the
#                                 program reads, in build/
#   fresh_program_copy            work= a temporary copy of the program
#                                 folder (its modules build/*.so too), with a
#                                 bank imported afresh from the sample table
#                                 and no 比赛.ini; removed when the script ends
#   stage_draw_and_answer PAUSE ROLL SETTLE
#                                 on the 1024 × 768 stage in a window at the
#                                 screen's top-left corner: the second group,
#                                 a draw (start and stop) and its answer, by
#                                 mouse; PAUSE seconds after every step, ROLL
#                                 more while it rolls, SETTLE more after the
#                                 stop and after the answer
#   start_under_openbox WAIT [ARG...]
#                                 in the program folder: openbox, then the
#                                 program with ARG...; wm= and pid= their
#                                 process ids; returns WAIT seconds later
#   open_console_from_stage       audience= the stage's window, brought to the
#                                 front; Ctrl+P there; console= the console's

# The screenshots never use the presenter's own folder: a draw would mark
# questions in the bank.

screenshot_tools() {
  bash scripts/install-deps.sh run
  local need=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if [ ${#need[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
  fi
}

build_program() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$(nproc)" --target quizdraw quizdraw-bank program_files
}

fresh_program_copy() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local modules=()
  shopt -s nullglob
  modules=(build/*.so)
  shopt -u nullglob
  cp -r build/quizdraw build/quizdraw-bank build/data build/image "${modules[@]}" "$work"/
  rm -f "$work/data/数据库.db" "$work/data/比赛.ini"
  (cd "$work" && ./quizdraw-bank import data/示例题库.csv >/dev/null)
}

stage_draw_and_answer() {
  local pause=$1 roll=$2 settle=$3
  click() { xdotool mousemove "$1" "$2" click 1; sleep "$pause"; }
  click 550 712                          # the group chooser
  xdotool key Down Return; sleep "$pause"
  click 736 724; sleep "$roll"           # start rolling
  click 736 724; sleep "$settle"         # stop: the draw
  click 912 724; sleep "$settle"         # show the answer
}

# wm and pid are for the scene that called it.
# shellcheck disable=SC2034
start_under_openbox() {
  local wait=$1
  shift
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  ./quizdraw "$@" &
  pid=$!
  sleep "$wait"
}

# audience and console are for the scene that called it.
# shellcheck disable=SC2034
open_console_from_stage() {
  audience=$(xdotool search --name "^知识竞赛$" | head -1)
  xdotool windowactivate --sync "$audience"; sleep 0.5
  xdotool key ctrl+p; sleep 1.5
  console=$(xdotool search --name "主持人控制台" | head -1)
}
