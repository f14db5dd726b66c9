#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# skipping those already present. Usage: install-deps.sh [run|test]
set -euo pipefail

# qt6-translations-l10n: Qt's own buttons and dialogs in Chinese.
# qt6-svg-dev: SVG pictures, drawn through Qt SVG's image plugin (not linked).
packages=(cmake g++ make pkg-config qt6-base-dev qt6-multimedia-dev qtkeychain-qt6-dev libsqlcipher-dev fonts-noto-cjk
          qt6-translations-l10n mdbtools-dev libzip-dev libfreexl-dev libxlsxwriter-dev libexpat1-dev
          qt6-httpserver-dev qt6-websockets-dev libqrencode-dev qt6-svg-dev)
# GStreamer's demuxers and decoders: a question's own sound and video (WAV, MP3,
# OGG; MP4 with H.264 and AAC, WebM), which the program and its tests play.
packages+=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav)
if [ "${1:-run}" = test ]; then
  # libssl-dev: the SQLCipher 4 check builds it with the crypto provider
  # Debian's libsqlcipher0 uses (OpenSSL).
  # poppler-utils: pdftotext reads the printed results report and the page of phone links back.
  packages+=(libbenchmark-dev clang libclang-rt-14-dev libssl-dev poppler-utils)
  # qt6-image-formats-plugins: the media tests write WebP pictures through Qt.
  # qt6-base-private-dev: the start's tests press keys through Qt's window-system queue.
  packages+=(qt6-image-formats-plugins qt6-base-private-dev)
  # The package's build and its checks, and a virtual display for the run command.
  packages+=(debhelper dpkg-dev lintian desktop-file-utils appstream xvfb xauth)
  # The phones' page is tested in a real browser, headless.
  packages+=(chromium chromium-driver)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "正在安装缺少的软件包：${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
