#!/usr/bin/env bash
# The package as a new user meets it: builds it with package.sh (or takes the
# .deb given), unpacks it into a temporary root and runs its programs from
# there with a temporary HOME. Nothing is installed on this machine.
# Usage: check-package.sh [PACKAGE.deb]
# Exits 77 (skipped) where debhelper is missing.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  if ! command -v dh >/dev/null; then
    echo "跳过：没有 debhelper，无法打包（bash scripts/install-deps.sh test 会装上它）"
    exit 77
  fi
  # The check is about the packaging, not the compiler's work: it builds
  # without optimisation or debug information, which is quicker, in a
  # folder of its own (the tests' build folder gives one), so that
  # dist/ and build-package/ keep the package a presenter installs.
  export QUIZDRAW_PACKAGE_WORK=${QUIZDRAW_PACKAGE_WORK:-$src/build-package-check}
  export QUIZDRAW_PACKAGE_OUT=$QUIZDRAW_PACKAGE_WORK/dist
  export DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck noopt" DEB_CFLAGS_STRIP=-g DEB_CXXFLAGS_STRIP=-g
  bash "$src/scripts/package.sh"
  version=$(sed -n 's/^project(quizdraw VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
  deb="$QUIZDRAW_PACKAGE_OUT/quizdraw_${version}_$(dpkg --print-architecture).deb"
fi
version=$(dpkg-deb -f "$deb" Version)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
# A fresh account: no data folder yet, nothing chosen on purpose, and a
# current directory without data/.
export HOME="$work/home"
mkdir -p "$HOME" "$work/elsewhere"
unset XDG_DATA_HOME QUIZDRAW_DATA QUIZDRAW_BANK_PASSWORD
cd "$work/elsewhere"
bank="$root/usr/bin/quizdraw-bank"
folder="$HOME/.local/share/quizdraw"

failures=0
check() { # description, then a command that must succeed
  local what=$1; shift
  if "$@" >"$work/step.log" 2>&1; then
    echo "通过：$what"
  else
    failures=$((failures + 1)); echo "失败：$what"; sed 's/^/    /' "$work/step.log"
  fi
}
holds() { # each path must be in the package
  local listing; listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for p in "$@"; do grep -qx "\./$p" <<<"$listing" || { echo "包里没有 $p"; return 1; }; done
}

check "包里有程序、共享文件、菜单项、图标、手册页和 AppStream 元数据" holds \
  usr/bin/quizdraw usr/bin/quizdraw-bank \
  usr/share/quizdraw/data/示例题库.csv usr/share/quizdraw/data/组别列表.txt usr/share/quizdraw/data/字号大小.ini \
  usr/share/quizdraw/data/比赛示例.ini \
  usr/share/quizdraw/image/背景.jpg usr/share/quizdraw/image/题头.jpg usr/share/quizdraw/sound/时间到.wav \
  usr/share/applications/org.quizdraw.quizdraw.desktop usr/share/metainfo/org.quizdraw.quizdraw.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/quizdraw.svg usr/share/icons/hicolor/48x48/apps/quizdraw.png \
  usr/share/icons/hicolor/256x256/apps/quizdraw.png \
  usr/share/man/man1/quizdraw.1.gz usr/share/man/man1/quizdraw-bank.1.gz
check "依赖由 dh_shlibdeps 算出（Qt 和 SQLCipher 都在）" \
  bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6core6 && dpkg-deb -f '$deb' Depends | grep -q libsqlcipher"
check "安装、升级、卸载都不运行脚本，不碰用户的数据文件夹" \
  bash -c "! ls '$work/control' | grep -Eqx 'preinst|postinst|prerm|postrm'"
check "版本与 CMake 的项目版本相同" \
  bash -c "[ \"\$('$bank' --version)\" = 'quizdraw-bank $version' ]"
if command -v desktop-file-validate >/dev/null; then
  check "desktop-file-validate 接受菜单项" \
    desktop-file-validate "$root/usr/share/applications/org.quizdraw.quizdraw.desktop"
fi
if command -v appstreamcli >/dev/null; then
  check "appstreamcli 接受 AppStream 元数据" \
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.quizdraw.quizdraw.metainfo.xml"
fi

check "第一次运行建立用户的数据文件夹，list 列出示例题库" \
  bash -c "'$bank' list | grep -q 必答题"
check "数据文件夹只有本人能读写，里面有组别列表、设置和题库" \
  bash -c "[ \"\$(stat -c %a '$folder')\" = 700 ] && [ -f '$folder/组别列表.txt' ] && [ -f '$folder/字号大小.ini' ] && [ -f '$folder/比赛示例.ini' ] && [ ! -e '$folder/比赛.ini' ] && [ -f '$folder/数据库.db' ]"
check "where 说出这个文件夹和原因" \
  bash -c "'$bank' where | grep -qxF '数据文件夹：$folder' && '$bank' where | grep -q '原因：程序是安装的'"
check "再次运行不覆盖主持人改过的文件" \
  bash -c "printf '自己的组\r\n' >'$folder/组别列表.txt' && '$bank' list >/dev/null && [ \"\$(cat '$folder/组别列表.txt')\" = \$'自己的组\r' ]"
check "抽题程序在屏幕外启动并显示窗口" \
  env QT_QPA_PLATFORM=offscreen QUIZDRAW_QUIT_WHEN_SHOWN=1 timeout 60 "$root/usr/bin/quizdraw"
mkdir -p "$work/home2"
check "抽题程序的第一次启动也建立数据文件夹和示例题库" \
  bash -c "HOME='$work/home2' QT_QPA_PLATFORM=offscreen QUIZDRAW_QUIT_WHEN_SHOWN=1 timeout 60 '$root/usr/bin/quizdraw' \
           && HOME='$work/home2' '$bank' list | grep -q 必答题"

[ "$failures" -eq 0 ] && echo "软件包检查全部通过"
[ "$failures" -eq 0 ]
