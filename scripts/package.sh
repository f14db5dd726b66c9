#!/usr/bin/env bash
# Builds dist/quizdraw_<version>_<arch>.deb the Debian way: debhelper over
# the CMake install, with dh_shlibdeps finding the libraries. The sources are
# copied into build-package/, which keeps its build between runs, so a second
# package rebuilds only what changed. lintian, when installed, checks the
# result; an error from it fails the build.
#
# QUIZDRAW_PACKAGE_WORK and QUIZDRAW_PACKAGE_OUT move the build folder and
# the .deb elsewhere (the package check keeps its own, away from dist/).
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in dpkg-buildpackage dh dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || {
    echo "打包需要 $tool：请运行 bash scripts/install-deps.sh test（或 sudo apt-get install debhelper dpkg-dev）。" >&2
    exit 1
  }
done

version=$(sed -n 's/^project(quizdraw VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$logged" ]; then
  echo "debian/changelog 最新的版本是 $logged，CMakeLists.txt 的版本是 $version。请在 debian/changelog 开头为 $version 加一条记录（dch -v $version）。" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

work=${QUIZDRAW_PACKAGE_WORK:-build-package}
out=${QUIZDRAW_PACKAGE_OUT:-dist}
stage=$work/quizdraw-$version
# The source is copied anew each time, keeping only the build folder: the
# copies keep their times, so make rebuilds just what changed, and no file
# deleted here or debhelper stamp (which would skip the build and package a
# stale one) stays behind.
mkdir -p "$stage"
find "$stage" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  # A file deleted but not yet committed is left out.
  if [ -e "$f" ]; then cp -a --parents -t "$stage" "$f"; fi
done

# ccache, where there is one, serves a build in a new copy of the sources too.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc) nocheck}"
(cd "$stage" && dpkg-buildpackage --build=binary --no-sign --no-pre-clean >../build.log 2>&1) || {
  echo "打包失败，最后的输出（全部在 $work/build.log）：" >&2
  tail -n 30 "$work/build.log" >&2
  exit 1
}

deb=quizdraw_${version}_${arch}.deb
mkdir -p "$out"
mv -f "$work/$deb" "$out/$deb"
echo "已生成 $out/$deb（$(du -k "$out/$deb" | cut -f1) KiB）"

if command -v lintian >/dev/null; then
  lintian --fail-on error "$out/$deb"
fi
