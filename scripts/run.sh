#!/usr/bin/env bash
# Builds the program and starts it on the sample question bank, with the
# options given (see ./quizdraw --help). The build directory is the program
# directory, and the program runs with it as its current directory, so the
# bank and the other files meet in one data/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "知识竞赛抽题程序需要图形桌面：没有找到显示器（DISPLAY 未设置）。请在桌面环境中运行，或用 xvfb-run 运行。" >&2
  exit 1
fi

bash scripts/install-deps.sh run
# QUIZDRAW_BUILD_DIR names a build folder that is already configured (CI
# passes the one its tests were built in), which is then used as it is.
build="${QUIZDRAW_BUILD_DIR:-build}"
if [ -z "${QUIZDRAW_BUILD_DIR:-}" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUIZDRAW_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target quizdraw quizdraw-bank program_files

# The sample bank is made once; later runs keep its drawn marks.
if [ ! -f "$build/data/数据库.db" ]; then
  (cd "$build" && ./quizdraw-bank import data/示例题库.csv)
fi
cd "$build"
# Options go on to the program: bash scripts/run.sh --fullscreen --screen 2
exec ./quizdraw "$@"
