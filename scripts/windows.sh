#!/usr/bin/env bash
# Builds the Windows program on Debian 12: the MinGW-w64 cross compilers from
# Debian, every dependency from Debian's own source packages, then the
# project with its own CMake.
#
# Usage: windows.sh [--test]
#   --test   also installs and uninstalls the installer under Wine, builds
#            the project's tests for Windows and runs them under Wine
#            (QUIZDRAW_WINDOWS_CTEST="-R tst_gb18030" picks some), and
#            checks that the Linux and Windows bank tools read each other's banks
#
# QUIZDRAW_WINDOWS_STAGES="zlib expat" runs only the stages named.
#
# The dependencies are built into a cache folder outside the repository
# (QUIZDRAW_WINDOWS_CACHE, by default ~/.cache/quizdraw-windows). Each stage
# leaves a stamp there that holds its source version and the recipe it was
# built with, so a re-run skips what is done and rebuilds only what changed
# (and what depends on it). Each stage's time is appended to timings.txt.
set -euo pipefail

# The whole script is one function, read in full before it starts, so that
# editing this file during a long build cannot change the running one.
main() {
  local repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cache=${QUIZDRAW_WINDOWS_CACHE:-$HOME/.cache/quizdraw-windows}
  prefix=$cache/win64
  triple=x86_64-w64-mingw32
  jobs=${QUIZDRAW_WINDOWS_JOBS:-2}
  run_tests=0
  # Extra ctest options for --test, e.g. "-R tst_gb18030".
  read -r -a QUIZDRAW_WINDOWS_CTEST_ARGS <<<"${QUIZDRAW_WINDOWS_CTEST:-}"
  for arg in "$@"; do
    case $arg in
      --test) run_tests=1 ;;
      -h | --help) sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; return 0 ;;
      *) echo "未知的选项：$arg（可用：--test）" >&2; return 2 ;;
    esac
  done

  # The builds take only what other work leaves: niceness 15 for this
  # script and all it starts, set once (nested nice calls would add up).
  renice -n 15 -p $$ >/dev/null 2>&1 || true

  mkdir -p "$cache/src" "$cache/build" "$cache/stamps" "$prefix"
  # Dependency builds read a copy of the toolchain file that changes only
  # when the repository's does, so that their build trees are not
  # reconfigured by an unrelated checkout.
  toolchain=$cache/mingw-w64-x86_64.cmake
  cmp -s "$repo/cmake/mingw-w64-x86_64.cmake" "$toolchain" ||
    cp "$repo/cmake/mingw-w64-x86_64.cmake" "$toolchain"

  install_toolchain
  add_source_entries

  # The small libraries first, so that the project can be tried against
  # them while Qt builds.
  stage zlib "$(source_version zlib)" build_zlib
  stage expat "$(source_version expat)" build_expat
  stage libzip "$(source_version libzip) $(stamp_of zlib)" build_libzip
  stage libxlsxwriter "$(source_version libxlsxwriter) $(stamp_of zlib)" build_libxlsxwriter
  stage openssl "$(source_version openssl)" build_openssl
  stage sqlcipher "$(source_version sqlcipher) $(stamp_of openssl)" build_sqlcipher
  stage qrencode "$(source_version qrencode)" build_qrencode
  stage qtbase "$(source_version qt6-base)" build_qtbase
  # Qt's further modules, each against the qtbase above, with this
  # machine's Qt tools (moc, rcc, qsb) from QT_HOST_PATH.
  stage qtshadertools "$(source_version qt6-shadertools) $(stamp_of qtbase) $(recipe qt_module)" build_qtshadertools
  # SVG only where Debian's mirror serves its source; the program builds
  # and runs without it.
  if ! wanted qtsvg; then
    :
  elif fetch_source qt6-svg >/dev/null; then
    stage qtsvg "$(source_version qt6-svg) $(stamp_of qtbase) $(recipe qt_module)" build_qtsvg
  else
    echo "== qtsvg：取不到 Debian 的 qt6-svg 源码包，这次编译的 Windows 版不带 Qt SVG（SVG 图片不显示）。" >&2
  fi
  stage qtimageformats "$(source_version qt6-imageformats) $(stamp_of qtbase) $(recipe qt_module)" build_qtimageformats
  stage qtmultimedia "$(source_version qt6-multimedia) $(stamp_of qtshadertools) $(recipe qt_module)" \
    build_qtmultimedia
  stage qtwebsockets "$(source_version qt6-websockets) $(stamp_of qtbase) $(recipe qt_module)" build_qtwebsockets
  stage qthttpserver "$(source_version qt6-httpserver) $(stamp_of qtwebsockets) $(recipe qt_module)" \
    build_qthttpserver
  [ -n "${QUIZDRAW_WINDOWS_STAGES:-}" ] && return 0

  build_program
  pack_portable
  pack_installer

  if [ "$run_tests" -eq 1 ]; then
    check_installer
    run_windows_tests
    cross_check_banks
  fi
  echo "完成。依赖在 $prefix；各阶段用时见 $cache/timings.txt。"
}

# The project itself, with its own CMake, in build-windows/ of the
# repository. Not a stage: ninja rebuilds only what changed.
build_program() {
  local b=$repo/build-windows testing=OFF
  [ "$run_tests" -eq 1 ] && testing=ON
  echo "== 程序：构建 quizdraw.exe 和 quizdraw-bank.exe（$b）"
  cmake -S "$repo" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DQUIZDRAW_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_TESTING=$testing -DQUIZDRAW_BUILD_BENCH=OFF -DQUIZDRAW_FUZZ=OFF
  cmake --build "$b" --parallel "$jobs"
}

# Runs a Windows program under Wine as the tests and the packing do: on a
# virtual screen, with Wine's debugger off (it would hold a crashed program
# for minutes) and no .NET or browser engine offered to a new Wine folder.
# Wine passes no QT_ variable on; WINEQT_ ones arrive without WINE. The
# offscreen platform finds fonts only in the folder it is given.
in_wine() {
  local gccdir lang=${LC_ALL:-${LANG:-C}}
  gccdir=$(ls -d /usr/lib/gcc/$triple/*-posix | tail -n 1)
  # Wine reads the environment in the locale's character set: without a
  # UTF-8 one a Chinese value (a password) arrives garbled.
  case $lang in *UTF-8 | *utf8) ;; *) lang=C.UTF-8 ;; esac
  LC_ALL=$lang WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d" \
    WINEPATH="$(windows_path "$prefix/bin");$(windows_path "$gccdir");$(windows_path /usr/$triple/lib)" \
    WINEQT_QPA_FONTDIR="$(windows_path /usr/share/fonts/opentype/noto)" \
    xvfb-run -a "$@"
}

# How a program under Wine names a path of this machine: through drive Z:.
windows_path() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}

# The tests built for Windows, run by ctest through the emulator the
# toolchain file sets (wine). Those that need POSIX are listed as not run.
run_windows_tests() {
  local b=$repo/build-windows log
  log=$b/wine-tests.log
  echo "== 测试：在 Wine 下运行（$b，记录在 $log）"
  local status=0
  # Offscreen for every test; one that names its own screens sets it again.
  # Qt on Windows sends the tests' lines and warnings to the debugger's
  # channel, not to a pipe, unless told to log to the standard streams:
  # without it ctest shows nothing of a failure.
  (cd "$b" && WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1 in_wine ctest --output-on-failure --timeout 600 \
    "${QUIZDRAW_WINDOWS_CTEST_ARGS[@]}") 2>&1 | tee "$log" ||
    status=1
  echo "   没有在 Wine 下运行的测试（需要 POSIX 或 Windows 版没有的读取器）："
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*Not Run (Disabled).*/   \1/p' "$log"
  return $status
}

# The bank is the same file on both systems: the sample CSV imported by the
# Linux tool and by quizdraw-bank.exe gives banks with the same contents,
# and each tool lists the other's bank as it lists its own. The Linux tool
# comes from the Linux build in QUIZDRAW_LINUX_BUILD (build/ by default),
# built there if missing.
cross_check_banks() {
  local linux_build=${QUIZDRAW_LINUX_BUILD:-$repo/build} b=$repo/build-windows work
  echo "== 题库互通：Linux 与 Windows 的 quizdraw-bank 互读题库"
  [ -f "$linux_build/CMakeCache.txt" ] ||
    cmake -S "$repo" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUIZDRAW_BUILD_BENCH=OFF
  cmake --build "$linux_build" --parallel "$jobs" --target quizdraw-bank
  work=$(mktemp -d)
  local linux_tool=$linux_build/quizdraw-bank csv=$repo/data/示例题库.csv failed=0
  export QUIZDRAW_BANK_PASSWORD=互通检查-Pw1
  "$linux_tool" import "$csv" --bank "$work/linux.db" >/dev/null
  in_wine wine "$b/quizdraw-bank.exe" import "$(windows_path "$csv")" --bank "$(windows_path "$work/windows.db")" >/dev/null
  local bank tool
  # A list's first line names the bank's file, which differs; the groups' lines after it must not.
  for bank in linux windows; do
    "$linux_tool" export "$work/$bank-by-linux.csv" --bank "$work/$bank.db" >/dev/null
    "$linux_tool" list --bank "$work/$bank.db" | tail -n +2 >"$work/$bank.list-linux"
    in_wine wine "$b/quizdraw-bank.exe" list --bank "$(windows_path "$work/$bank.db")" | tr -d '\r' | tail -n +2 \
      >"$work/$bank.list-windows"
  done
  if ! cmp -s "$work/linux-by-linux.csv" "$work/windows-by-linux.csv"; then
    echo "   两边导入同一个 CSV 得到的题库内容不同：" >&2
    diff "$work/linux-by-linux.csv" "$work/windows-by-linux.csv" | head -n 20 >&2
    failed=1
  fi
  for tool in linux windows; do
    if ! cmp -s "$work/linux.list-$tool" "$work/windows.list-$tool" || [ ! -s "$work/linux.list-$tool" ]; then
      echo "   $tool 版 quizdraw-bank 列出两边的题库不一样：" >&2
      diff "$work/linux.list-$tool" "$work/windows.list-$tool" | head -n 20 >&2
      failed=1
    fi
  done
  unset QUIZDRAW_BANK_PASSWORD
  if [ "$failed" -eq 0 ]; then
    echo "   一致：两边导入的题库内容相同，两个工具都能列出对方写的题库。"
    rm -rf "$work"
  else
    echo "   检查用的题库留在 $work" >&2
  fi
  return $failed
}

# The version the project's CMakeLists.txt gives, as the packages are named.
project_version() {
  sed -n 's/^project(quizdraw VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt"
}

# The installer as a presenter runs it, silently, in a Wine folder of its
# own: it puts the programs under Program Files with both shortcuts; the
# installed program makes %APPDATA%\quizdraw with the sample bank at its
# first start, and starts again and again; the uninstaller takes the
# programs and shortcuts away and leaves that folder alone.
check_installer() {
  local version setup drive installed appdata failed=0 listed
  version=$(project_version)
  setup=$repo/dist/quizdraw-$version-setup.exe
  echo "== 安装检查：$setup"
  local WINEPREFIX
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX
  drive=$WINEPREFIX/drive_c
  installed="$drive/Program Files/quizdraw"
  # Wine's netsh takes the firewall's commands and does nothing with them:
  # in this folder a recorder stands in for it, and the rule the installer
  # asks for is compared with the one it should make.
  local calls=$drive/netsh-calls.txt netsh=(env "WINEDLLOVERRIDES=winedbg.exe=d;mscoree=d;mshtml=d;netsh.exe=n")
  in_wine bash -c 'wineboot -i && wineserver -w'
  $triple-gcc-posix -O2 -o "$drive/windows/system32/netsh.exe" "$repo/packaging/windows/check/netsh-recorder.c"
  in_wine "${netsh[@]}" bash -c 'wine "$1" /S && wineserver -w' _ "$(windows_path "$setup")"
  local rule='name="quizdraw" dir=in action=allow program="C:\Program Files\quizdraw\bin\quizdraw.exe" enable=yes profile=private'
  local forget='name="quizdraw" program="C:\Program Files\quizdraw\bin\quizdraw.exe"'
  if ! tr -d '\r' <"$calls" 2>/dev/null | grep -qxF "netsh advfirewall firewall add rule $rule"; then
    echo "   安装程序没有添加只对专用网络放行 quizdraw.exe 的防火墙规则；它调用的 netsh：" >&2
    cat "$calls" >&2 2>/dev/null || echo "   （一次也没有调用）" >&2
    failed=1
  fi
  rm -f "$calls"
  local expected
  for expected in "$installed/bin/quizdraw.exe" "$installed/bin/quizdraw-bank.exe" \
    "$installed/share/quizdraw/data/示例题库.csv" "$installed/uninstall.exe" \
    "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/知识竞赛抽题.lnk" \
    "$drive/users/Public/Desktop/知识竞赛抽题.lnk"; do
    [ -e "$expected" ] || { echo "   安装后没有 ${expected#"$drive"/}" >&2; failed=1; }
  done
  if [ "$failed" -eq 0 ]; then
    # Started several times: a fault at a thread's end once showed in only
    # about half the starts.
    local start
    for start in 1 2 3 4 5 6; do
      (cd "$WINEPREFIX" && QUIZDRAW_QUIT_WHEN_SHOWN=1 WINEQT_QPA_PLATFORM=offscreen \
        in_wine timeout 300 wine 'C:\Program Files\quizdraw\bin\quizdraw.exe') | grep -q '^ready' ||
        { echo "   装好的程序第 $start 次启动没有正常画出窗口、打开题库" >&2; failed=1; }
    done
    listed=$(cd "$WINEPREFIX" && in_wine wine 'C:\Program Files\quizdraw\bin\quizdraw-bank.exe' list | tr -d '\r')
    appdata=$(ls -d "$drive"/users/*/AppData/Roaming/quizdraw 2>/dev/null | head -n 1)
    if [ -z "$appdata" ] || [ ! -s "$appdata/数据库.db" ] || ! grep -q "必答题" <<<"$listed"; then
      echo "   第一次启动后 %APPDATA%\\quizdraw 里没有能列出的示例题库" >&2
      failed=1
    fi
    [ -n "$appdata" ] && { check_installed_phones "$appdata" || failed=1; }
    in_wine "${netsh[@]}" bash -c 'wine "$1" /S && wineserver -w' _ 'C:\Program Files\quizdraw\uninstall.exe'
    if ! tr -d '\r' <"$calls" 2>/dev/null | grep -qxF "netsh advfirewall firewall delete rule $forget"; then
      echo "   卸载程序没有删除 quizdraw 的防火墙规则；它调用的 netsh：" >&2
      cat "$calls" >&2 2>/dev/null || echo "   （一次也没有调用）" >&2
      failed=1
    fi
    for expected in "$installed/bin" "$drive/users/Public/Desktop/知识竞赛抽题.lnk"; do
      [ ! -e "$expected" ] || { echo "   卸载后还有 ${expected#"$drive"/}" >&2; failed=1; }
    done
    [ -n "$appdata" ] && [ -s "$appdata/数据库.db" ] || { echo "   卸载删掉了 %APPDATA%\\quizdraw 里的题库" >&2; failed=1; }
  fi
  if [ "$failed" -eq 0 ]; then
    echo "   通过：装在 Program Files，开始菜单和桌面都有快捷方式，添加了只对专用网络放行的防火墙规则，第一次启动在 %APPDATA%\\quizdraw 建好示例题库，六次启动都正常，卸载后题库还在、防火墙规则已删除。"
    rm -rf "$WINEPREFIX"
  else
    echo "   检查用的 Wine 文件夹留在 $WINEPREFIX" >&2
  fi
  unset WINEPREFIX
  return $failed
}

# The installed program with phones on, in the Wine folder of
# check_installer: it loads the phones module and serves a team's page on
# 127.0.0.1, which this machine reaches as it is (Wine's sockets are its
# own). The bank tool gives the team's link. The program is stopped with
# its Wine folder's server once it has answered, or after a minute.
check_installed_phones() {
  local appdata=$1 port link answer="" status=1 program try
  port=$((20000 + RANDOM % 20000))
  echo "   手机答题：装好的程序在 127.0.0.1:$port 上等手机"
  { cat "$repo/data/比赛示例.ini"; printf '\r\n[phones]\r\non=1\r\nport=%s\r\naddress=127.0.0.1\r\n' "$port"; } \
    >"$appdata/比赛.ini"
  link=$(cd "$WINEPREFIX" && in_wine wine 'C:\Program Files\quizdraw\bin\quizdraw-bank.exe' phones | tr -d '\r' |
    awk -F'\t' '$1 == "红队" { print $2 }')
  if [ -z "$link" ]; then
    echo "   quizdraw-bank phones 没有列出红队的手机链接" >&2
    rm -f "$appdata/比赛.ini"
    return 1
  fi
  (cd "$WINEPREFIX" && WINEQT_QPA_PLATFORM=offscreen in_wine timeout 120 wine 'C:\Program Files\quizdraw\bin\quizdraw.exe') \
    >/dev/null 2>&1 &
  program=$!
  for try in $(seq 60); do
    answer=$(curl -s --noproxy '*' --max-time 2 -w '\n%{http_code}' "$link" || true)
    if [ "${answer##*$'\n'}" = 200 ]; then
      status=0
      break
    fi
    sleep 1
  done
  wineserver -k || true
  wait "$program" || true
  rm -f "$appdata/比赛.ini"
  if [ "$status" -eq 0 ] && grep -q '<title>抢答</title>' <<<"$answer"; then
    echo "   手机答题：装好的程序载入了手机模块，在 127.0.0.1 上给出了红队的抢答页面（第 $try 秒）。"
    return 0
  fi
  echo "   装好的程序一分钟内没有在 $link 给出抢答页面（最后的回答：${answer##*$'\n'}）" >&2
  return 1
}

# The DLLs the files given import, found in the Windows prefix and the
# compilers' run-time folders, and theirs in turn, copied into folder.
# There is no windeployqt here; the executables' own import tables say it.
copy_imported_dlls() {
  local folder=$1
  shift
  local search=("$prefix/bin" "$prefix/lib" /usr/lib/gcc/$triple/*-posix /usr/$triple/lib)
  local pending=("$@") file dll dir
  while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
      [ -e "$folder/$dll" ] && continue
      for dir in "${search[@]}"; do
        if [ -f "$dir/$dll" ]; then
          cp "$dir/$dll" "$folder/"
          pending+=("$folder/$dll")
          break
        fi
      done
    done < <($triple-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
}

# dist/quizdraw-<version>-windows-x64.zip: a folder to unpack anywhere and
# start quizdraw.exe from; data/ beside the program makes it portable.
pack_portable() {
  local b=$repo/build-windows version name dir
  version=$(project_version)
  name=quizdraw-$version-windows-x64
  dir=$repo/dist/$name
  echo "== 打包：$dir.zip"
  rm -rf "$dir" "$dir.zip"
  mkdir -p "$dir/platforms" "$dir/styles" "$dir/imageformats" "$dir/translations"
  cp "$b/quizdraw.exe" "$b/quizdraw-bank.exe" "$b"/*.dll "$dir/"
  cp "$prefix/plugins/platforms/qwindows.dll" "$prefix/plugins/platforms/qoffscreen.dll" "$dir/platforms/"
  cp "$prefix"/plugins/styles/*.dll "$dir/styles/"
  cp "$prefix"/plugins/imageformats/*.dll "$dir/imageformats/"
  # The players (Windows Media Foundation), SVG icons, and the TLS back ends
  # that Qt Network looks for whenever TLS is asked about; each only where
  # its module was built.
  local plugins
  for plugins in multimedia iconengines tls; do
    if compgen -G "$prefix/plugins/$plugins/*.dll" >/dev/null; then
      mkdir -p "$dir/$plugins"
      cp "$prefix/plugins/$plugins"/*.dll "$dir/$plugins/"
    fi
  done
  # Qt's translations are the same files on both systems.
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$dir/translations/"
  # Qt would otherwise look for its plugins and translations in the folder
  # it was built into.
  printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$dir/qt.conf"
  copy_imported_dlls "$dir" "$dir"/*.exe "$dir"/*.dll "$dir"/*/*.dll
  find "$dir" -name '*.exe' -o -name '*.dll' | while read -r f; do $triple-strip --strip-unneeded "$f"; done
  cp -r "$repo/data" "$repo/image" "$repo/sound" "$dir/"
  # The sample bank is made by the Windows tool itself, under Wine, so that
  # the unpacked folder opens on a working contest. Wine's debugger would
  # hold a crashed tool for minutes: it is switched off, and a timeout set;
  # so are the .NET and browser engines a new Wine folder would offer to
  # install.
  (cd "$dir" && WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d" timeout 600 wine ./quizdraw-bank.exe \
    import "data/示例题库.csv" >/dev/null)
  (cd "$repo/dist" && zip -qr -9 "$name.zip" "$name")
  echo "   文件夹 $(du -sh "$dir" | cut -f1)，zip $(du -h "$dir.zip" | cut -f1)；最大的文件："
  find "$dir" -type f -printf '%s\t%P\n' | sort -rn | head -n 8 | awk -F'\t' '{ printf "   %6.1f MB  %s\n", $1 / 1048576, $2 }'
}

# dist/quizdraw-<version>-setup.exe: the same files laid out as an
# installation (bin\ and share\quizdraw\), so that the installed program
# keeps its data in %APPDATA%\quizdraw.
pack_installer() {
  local version portable staging out
  version=$(project_version)
  portable=$repo/dist/quizdraw-$version-windows-x64
  staging=$repo/build-windows/installer
  out=$repo/dist/quizdraw-$version-setup.exe
  echo "== 安装程序：$out"
  rm -rf "$staging"
  mkdir -p "$staging/bin" "$staging/share/quizdraw"
  cp -r "$portable/." "$staging/bin/"
  mv "$staging/bin/data" "$staging/bin/image" "$staging/bin/sound" "$staging/share/quizdraw/"
  # The installed program builds its sample bank in %APPDATA% at its first
  # start; the portable folder's own bank stays out.
  rm -f "$staging/share/quizdraw/data/"*.db*
  makensis -V2 -DVERSION="$version" -DSRC="$staging" -DICON="$repo/build-windows/packaging/quizdraw.ico" \
    -DOUT="$out" "$repo/packaging/windows/quizdraw.nsi"
  echo "   安装程序 $(du -h "$out" | cut -f1)，装好后 $(du -sh "$staging" | cut -f1)"
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_toolchain() {
  # qsb (qt6-shader-baker) bakes Qt Multimedia's video shaders on this
  # machine; curl asks the installed program for a phone's page.
  local packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  wine nsis xvfb xauth dpkg-dev zip icoutils cmake ninja-build perl tcl qt6-base-dev qt6-base-dev-tools
                  qt6-shadertools-dev qt6-shader-baker curl)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "正在安装缺少的软件包：${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# apt-get source needs a deb-src entry. One is added for each Debian archive
# already in the sources (the same mirror and suites), unless there is one.
add_source_entries() {
  local files=() f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  if grep -qsE '^(deb-src[[:space:]]|Types:.*deb-src)' "${files[@]}"; then
    return 0
  fi
  local out=/etc/apt/sources.list.d/quizdraw-windows-src.sources entries=""
  for f in "${files[@]}"; do
    case $f in
      *.sources)
        # deb822: copy each Debian stanza with Types: deb-src.
        entries+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
          /(^|\n)Types:[^\n]*deb/ && /(^|\n)URIs:[^\n]*\/debian(-security)?\/?(\n|$)/ {
            sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f")$'\n' ;;
      *)
        entries+=$(awk '$1 == "deb" && $0 ~ /\/debian(-security)?\/? / {
            $1 = ""; sub(/^ /, "")
            opts = ""; if ($1 ~ /^\[/) { while ($1 !~ /\]$/) { opts = opts $1 " "; $1 = ""; sub(/^ /, "") } opts = opts $1; $1 = ""; sub(/^ /, "") }
            split($0, w, " "); comps = ""; for (i = 3; i <= length(w); i++) comps = comps " " w[i]
            print "Types: deb-src\nURIs: " w[1] "\nSuites: " w[2] "\nComponents:" comps "\n" }' "$f")$'\n' ;;
    esac
  done
  if [ -z "${entries//[$'\n']/}" ]; then
    echo "在 /etc/apt/sources.list* 中找不到 Debian 软件源，无法添加 deb-src。请手动添加一条 deb-src 条目后重试。" >&2
    return 1
  fi
  echo "正在添加源码包条目：$out"
  printf '%s\n' "$entries" | as_root tee "$out" >/dev/null
  as_root apt-get update -qq
}

# Prints the version apt would fetch for a source package.
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }'
}

# Unpacks a Debian source package (with Debian's patches applied) into
# $cache/src/<package>-<version> once, and prints that folder.
fetch_source() {
  local pkg=$1 version
  version=$(source_version "$pkg")
  if [ -z "$version" ]; then
    echo "找不到源码包 $pkg：请检查 deb-src 条目并运行 apt-get update。" >&2
    return 1
  fi
  local dir=$cache/src/$pkg-${version#*:}
  if [ ! -f "$dir/.unpacked" ]; then
    local dl=$cache/src/download/$pkg
    mkdir -p "$dl"
    # As root, apt drops to the _apt user for downloads, which cannot write here.
    # Each step checked on its own: a caller may test this function, which
    # turns set -e off inside it.
    (cd "$dl" && apt-get source -qq --download-only -o APT::Sandbox::User=root "$pkg=$version") >&2 ||
      { echo "下载源码包 $pkg $version 失败（apt-get source）：请检查网络和 deb-src 条目后重试。" >&2; return 1; }
    rm -rf "$dir"
    dpkg-source -x "$dl/${pkg}_${version#*:}.dsc" "$dir" >&2 ||
      { echo "解开源码包 $pkg $version 失败（dpkg-source -x，文件在 $dl）。" >&2; return 1; }
    touch "$dir/.unpacked" || return 1
  fi
  echo "$dir"
}

# A short digest of a helper function's text, for the keys of the stages
# that call it: editing the helper rebuilds them.
recipe() {
  declare -f "$1" | sha1sum | cut -c1-12
}

stamp_of() {
  cat "$cache/stamps/$1" 2>/dev/null || echo none
}

# Whether QUIZDRAW_WINDOWS_STAGES, if set, names the stage.
wanted() {
  [ -z "${QUIZDRAW_WINDOWS_STAGES:-}" ] || [[ " $QUIZDRAW_WINDOWS_STAGES " == *" $1 "* ]]
}

# stage NAME KEY FUNCTION: runs FUNCTION unless the stamp of NAME holds KEY
# and the same recipe. The recipe is the function's text, so editing a
# build step rebuilds it.
stage() {
  local name=$1 key=$2 fn=$3 lock
  wanted "$name" || return 0
  key="$key $(declare -f "$fn" | sha1sum | cut -c1-12)"
  # Two runs at once build a stage once: the second waits for the first.
  exec {lock}>"$cache/stamps/$name.lock"
  flock "$lock"
  if [ "$(stamp_of "$name")" = "$key" ]; then
    echo "== $name：已是最新，跳过"
    exec {lock}>&-
    return 0
  fi
  echo "== $name：开始构建（$(date -u '+%F %T') UTC）"
  rm -f "$cache/stamps/$name"
  local t0 c0 t1 c1
  t0=$(date +%s)
  child_cpu c0
  stage_key=$key
  "$fn"
  t1=$(date +%s)
  child_cpu c1
  echo "$key" >"$cache/stamps/$name"
  printf '%s\t%s\t墙钟 %d 秒\tCPU %d 秒\t%s\n' "$(date -u '+%F %T')" "$name" $((t1 - t0)) $((c1 - c0)) "$key" \
    >>"$cache/timings.txt"
  echo "== $name：完成，用时 $((t1 - t0)) 秒（CPU $((c1 - c0)) 秒）"
  exec {lock}>&-
}

# Sets the variable named $1 to the CPU seconds (user + system) of this
# shell's finished children. times runs here, not in a subshell, which
# would count its own children only.
child_cpu() {
  times >"$cache/.times"
  printf -v "$1" '%s' "$(awk 'END { s = 0
    for (i = 1; i <= NF; i++) { split($i, ms, "m"); sub(/s$/, "", ms[2]); s += ms[1] * 60 + ms[2] }
    printf "%d", s }' "$cache/.times")"
}

# Prepares the build folder of a stage. One started with the same recipe
# is kept, so that an interrupted build goes on where it stopped (true);
# any other is emptied (false).
resume_folder() {
  local b=$1
  if [ -d "$b" ] && [ "$(cat "$b/.stage-key" 2>/dev/null)" = "$stage_key" ]; then
    echo "   接着上次中断的地方构建：$b"
    return 0
  fi
  rm -rf "$b"
  mkdir -p "$b"
  echo "$stage_key" >"$b/.stage-key"
  return 1
}

# A fresh copy of the unpacked source to build in, for sources that build
# in their own tree. Prints the copy's folder.
fresh_copy() {
  local src
  src=$(fetch_source "$1")
  rm -rf "$cache/build/$1"
  cp -a "$src" "$cache/build/$1"
  echo "$cache/build/$1"
}

# A static library's .pc lists what it needs under Libs.private, which CMake's
# pkg_check_modules leaves out; the Windows prefix holds static libraries
# only, so those move to Libs. extra_cflags: what the headers need to know
# that the library is static (they default to importing from a DLL).
static_pc() {
  local pc=$prefix/lib/pkgconfig/$1.pc extra_cflags=${2:-}
  awk -v extra="$extra_cflags" '
    /^Libs.private:/ { private = private " " substr($0, 15); next }
    /^Libs:/ { libs = $0; next }
    /^Cflags:/ && extra != "" && index($0, extra) == 0 { $0 = $0 " " extra }
    { print }
    END { print libs private }' "$pc" >"$pc.new"
  mv "$pc.new" "$pc"
}

cmake_for_windows() {
  local src=$1 b=$2
  shift 2
  rm -rf "$b"
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUIZDRAW_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@"
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b"
}

build_zlib() {
  local b
  b=$(fresh_copy zlib)
  # Debian's source has no win32/ makefile; the library is these files.
  local c
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees \
           uncompr zutil; do
    $triple-gcc-posix -O2 -c "$b/$c.c" -o "$b/$c.o"
  done
  rm -f "$b/libz.a"
  $triple-ar rcs "$b/libz.a" "$b"/*.o
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$b/zlib.h" "$b/zconf.h" "$prefix/include/"
  cp "$b/libz.a" "$prefix/lib/"
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
Name: zlib
Description: zlib compression library, static, for Windows
Version: $(source_version zlib)
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
}

build_expat() {
  local src
  src=$(fetch_source expat)
  # Debian's source has the library under expat/ in some versions.
  [ -f "$src/CMakeLists.txt" ] || src=$src/expat
  # No DTD: the workbooks' XML needs none, and Debian's patches test
  # XML_DTD as a number, which the CMake build defines empty.
  cmake_for_windows "$src" "$cache/build/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_DTD=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
  static_pc expat -DXML_STATIC
}

build_libzip() {
  local src
  src=$(fetch_source libzip)
  # Only deflate: the workbooks hold nothing else, and encrypted zips are
  # not read.
  cmake_for_windows "$src" "$cache/build/libzip" -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DZLIB_ROOT="$prefix"
  static_pc libzip -DZIP_STATIC
}

build_libxlsxwriter() {
  local src
  src=$(fresh_copy libxlsxwriter)
  # On MinGW it opens the workbook through minizip by its ANSI name, which
  # no code page but the UTF-8 it is given can spell for a Chinese path;
  # the wide-name Win32 file functions it has for MSVC serve MinGW as well.
  sed -i 's/^#ifdef __MINGW32__$/#if 0 \/* MinGW has the Win32 file functions too *\//' "$src/src/packager.c"
  perl -0pi -e 's/if\(MSVC\)(\s+list\(APPEND LXW_SOURCES third_party\/minizip\/iowin32\.c\))/if(MSVC OR MINGW)$1/' \
    "$src/CMakeLists.txt"
  grep -q 'if(MSVC OR MINGW)' "$src/CMakeLists.txt"
  # Its own minizip and temporary files (tmpfile() on Windows writes to
  # the drive's root folder, which a user may not write). No MD5: its own
  # copy clashes with libcrypto's, linked into the same programs, and it
  # only tells repeated images apart, which an exported bank has none of.
  cmake_for_windows "$src" "$cache/build/libxlsxwriter-build" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_STANDARD_TMPFILE=OFF -DUSE_NO_MD5=ON \
    -DZLIB_ROOT="$prefix"
  if [ ! -f "$prefix/lib/pkgconfig/xlsxwriter.pc" ]; then
    cat >"$prefix/lib/pkgconfig/xlsxwriter.pc" <<EOF
prefix=$prefix
Name: libxlsxwriter
Description: A C library for creating Excel XLSX files, static, for Windows
Version: $(source_version libxlsxwriter)
Libs: -L\${prefix}/lib -lxlsxwriter -lz
Cflags: -I\${prefix}/include
EOF
  else
    static_pc xlsxwriter
  fi
}

build_openssl() {
  local src
  src=$(fetch_source openssl)
  local b=$cache/build/openssl
  # Static, so the program carries no OpenSSL DLL; only libcrypto is used
  # (by SQLCipher).
  if ! resume_folder "$b" || [ ! -f "$b/Makefile" ]; then
    cp -a "$src/." "$b/"
    (cd "$b" && ./Configure mingw64 --cross-compile-prefix=$triple- CC=gcc-posix CXX=g++-posix \
      no-shared no-tests no-module no-engine no-dso --prefix="$prefix" --libdir=lib)
  fi
  (cd "$b" && make -j"$jobs" build_libs && make install_dev)
}

build_sqlcipher() {
  local src
  src=$(fetch_source sqlcipher)
  local b=$cache/build/sqlcipher
  rm -rf "$b"
  mkdir -p "$b/host"
  # Debian's own options (debian/rules), so that a bank is the same file on
  # both systems. Some of them change the SQL parser, which is generated
  # with them: the amalgamation (one sqlite3.c) is made on this machine,
  # where the generators run, and then compiled for Windows.
  local options=(-DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
                 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1
                 -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_HAS_CODEC)
  (cd "$b/host" && "$src/configure" --enable-threadsafe --enable-tempstore --disable-tcl \
    CFLAGS="-O2 ${options[*]}" >/dev/null && make sqlite3.c)
  $triple-gcc-posix -O2 -fno-strict-aliasing "${options[@]}" -DSQLITE_THREADSAFE=1 -DSQLITE_TEMP_STORE=1 \
    -DSQLCIPHER_CRYPTO_OPENSSL -I"$prefix/include" -c "$b/host/sqlite3.c" -o "$b/sqlite3.o"
  mkdir -p "$prefix/include/sqlcipher" "$prefix/lib/pkgconfig"
  rm -f "$prefix/lib/libsqlcipher.a"
  $triple-ar rcs "$prefix/lib/libsqlcipher.a" "$b/sqlite3.o"
  cp "$b/host/sqlite3.h" "$prefix/include/sqlcipher/sqlite3.h"
  cp "$src/src/sqlite3ext.h" "$prefix/include/sqlcipher/"
  # Static: the libraries it needs are listed with it, so that CMake's
  # pkg_check_modules links them without --static.
  cat >"$prefix/lib/pkgconfig/sqlcipher.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLCipher
Description: SQLite with encryption, static, for Windows
Version: $(source_version sqlcipher)
Libs: -L\${libdir} -lsqlcipher -lcrypto -lws2_32 -lcrypt32 -ladvapi32 -luser32
Cflags: -I\${includedir}/sqlcipher -DSQLITE_HAS_CODEC
EOF
}

# The teams' QR codes, for the phones module and the bank tool's page.
build_qrencode() {
  local src
  src=$(fetch_source qrencode)
  cmake_for_windows "$src" "$cache/build/qrencode" -DBUILD_SHARED_LIBS=OFF -DWITH_TOOLS=OFF -DWITH_TESTS=OFF \
    -DWITHOUT_PNG=ON
}

build_qtbase() {
  local src
  src=$(fetch_source qt6-base)
  local b=$cache/build/qtbase
  resume_folder "$b" || true
  # Only what the program uses: Core, Gui, Widgets, Network (for the
  # phones' server, through Windows' own TLS, schannel), Concurrent (Qt
  # Multimedia's Windows plugin runs on it), the windows and offscreen
  # platforms, and Test for the tests. Debian's tarball has no
  # wintab, hence no tablet events; opengl off takes INPUT_opengl (the
  # feature alone leaves dynamic OpenGL on). Without Direct2D, Gui leaves
  # out the DirectWrite font database that the windows platform asks for
  # while directwrite3 is on, and the platform fails to link; fonts then
  # come through GDI, which has SimSun and SimHei. Third-party libraries are
  # Qt's bundled ones, linked in, so no further DLLs ship.
  [ -f "$b/build.ninja" ] || cmake -S "$src" -B "$b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=ON -DFEATURE_openssl=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=ON -DFEATURE_icu=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b"
}

# A Qt module from Debian's source package PKG, built in $cache/build/NAME
# against the Windows qtbase and installed into the prefix; further
# arguments go to its configuration. Qt finds the prefix's modules through
# the toolchain file and the host tools through QT_HOST_PATH.
qt_module() {
  local pkg=$1 name=$2
  shift 2
  local src b=$cache/build/$name
  src=$(fetch_source "$pkg")
  resume_folder "$b" || true
  [ -f "$b/build.ninja" ] || cmake -S "$src" -B "$b" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUIZDRAW_WINDOWS_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF "$@"
  cmake --build "$b" --parallel "$jobs"
  cmake --install "$b"
}

# Qt Multimedia bakes its shaders with this machine's qsb; its Windows build
# needs the ShaderTools package for Windows to find that tool.
build_qtshadertools() {
  qt_module qt6-shadertools qtshadertools
}

# The SVG image format plugin and Qt SVG for the drawings.
build_qtsvg() {
  qt_module qt6-svg qtsvg
}

# WebP pictures in the questions, which Qt reads through a plugin of this
# module, with the libwebp Qt bundles. No TIFF: the questions hold none,
# and its bundled libtiff wants a zlib that Qt keeps inside its own DLL.
build_qtimageformats() {
  qt_module qt6-imageformats qtimageformats -DFEATURE_system_webp=OFF -DFEATURE_tiff=OFF \
    -DFEATURE_jasper=OFF -DFEATURE_mng=OFF
}

# Playback through Windows Media Foundation, the back end Qt 6.4 builds
# for MinGW (its FFmpeg and GStreamer ones need libraries this prefix has
# not). No spatial audio: nothing here uses it.
build_qtmultimedia() {
  # Qt's FindWMF asks for Mf, Mfplat, ... as Windows spells them; MinGW's
  # libraries are named in lower case, which a Linux file system tells
  # apart. Without them Media Foundation is off and the build fails.
  local lib=/usr/$triple/lib wmf=() name
  for name in MF MFPLAT MFUUID MFCORE PROPSYS; do
    wmf+=("-DWMF_${name}_LIBRARY=$lib/lib${name,,}.a")
  done
  # Its Windows sources include some headers as Windows spells them
  # (<Mferror.h>, "QUrl.h"): each gets a link under that name to MinGW's
  # or Qt's own, in a folder searched after every other.
  local src inc=/usr/$triple/include spelled=$cache/build/qtmultimedia-headers header real
  src=$(fetch_source qt6-multimedia)
  rm -rf "$spelled"
  mkdir -p "$spelled"
  while read -r header; do
    [[ $header == */* ]] || [ -e "$inc/$header" ] || [ -e "$src/src/$header" ] && continue
    real=$(find "$inc" "$prefix"/include/Qt* -maxdepth 1 -iname "$header" -print -quit)
    [ -z "$real" ] || [ "${real##*/}" = "$header" ] || [ -e "$spelled/$header" ] || ln -s "$real" "$spelled/$header"
  done < <(grep -rhoE '#include *[<"][^>"/]+\.h[>"]' "$src/src" | sed -E 's/#include *[<"]([^>"]+)[>"]/\1/' | sort -u)
  qt_module qt6-multimedia qtmultimedia -DFEATURE_spatialaudio=OFF -DFEATURE_ffmpeg=OFF -DFEATURE_gstreamer=OFF \
    "${wmf[@]}" -DCMAKE_CXX_FLAGS="-idirafter $spelled" -DCMAKE_C_FLAGS="-idirafter $spelled"
  [ -f "$prefix/plugins/multimedia/windowsmediaplugin.dll" ] || {
    echo "Qt Multimedia 构建完成，但没有生成 Windows Media Foundation 插件（plugins/multimedia/windowsmediaplugin.dll）。" >&2
    return 1
  }
}

build_qtwebsockets() {
  qt_module qt6-websockets qtwebsockets
}

build_qthttpserver() {
  qt_module qt6-httpserver qthttpserver
}

main "$@"; exit
