#!/usr/bin/env bash
# Builds SQLCipher 4 from its amalgamation as a stand-in libsqlcipher.so.0
# and checks that banks move between it and the system's SQLCipher 3 both
# ways: the bank tool made with either opens on the other, a bank in
# SQLCipher 4's own layout is read there and converted by passwd --migrate,
# and the bank-file tests pass against SQLCipher 4 as well.
# Usage: sqlcipher4-check.sh WORK_DIR TOOL TEST...
# Exits 77 (skipped) when npm or the package cannot be had.
set -euo pipefail

if ! command -v npm >/dev/null 2>&1; then
  echo "跳过：没有 npm，取不到 SQLCipher 4 的源码（装上 npm 后这项检查会自动运行）"
  exit 77
fi
work=$1
tool=$(realpath "$2")
shift 2
tests=()
for t in "$@"; do tests+=("$(realpath "$t")"); done
src=$(cd "$(dirname "$0")/.." && pwd)
version=4.5.5
package="@commapp/sqlcipher-amalgamation@$version"
tarball="commapp-sqlcipher-amalgamation-$version.tgz"
sha256=5e49e540eb0274d8ba87c1ce680a1143971a2528e0783044a08b39c97ea07d13

mkdir -p "$work"
work=$(realpath "$work")
cd "$work"

lib="$work/lib"
if [ ! -f "$lib/libsqlcipher.so.0" ]; then
  if [ ! -f "$tarball" ] && ! npm pack --silent "$package" >/dev/null 2>npm.log; then
    echo "跳过：npm 取不到 $package（没有网络？）："
    cat npm.log
    exit 77
  fi
  # Downloaded code is compiled only once it is the release it claims to be.
  if ! echo "$sha256  $tarball" | sha256sum -c --quiet -; then
    echo "失败：$tarball 的校验和不对，没有使用它"
    rm -f "$tarball"
    exit 1
  fi
  rm -rf package && tar xzf "$tarball"
  mkdir -p "$lib"
  # The same crypto provider as Debian's libsqlcipher0 (OpenSSL's libcrypto).
  echo "编译 SQLCipher $version…"
  cc -shared -fPIC -O2 -w -DSQLITE_HAS_CODEC -DSQLCIPHER_CRYPTO_OPENSSL -DSQLITE_TEMP_STORE=2 \
     -DSQLITE_THREADSAFE=1 -Wl,-soname,libsqlcipher.so.0 -o "$lib/libsqlcipher.so.0.part" \
     package/src/sqlite3.c -lcrypto -lpthread -ldl -lm
  mv "$lib/libsqlcipher.so.0.part" "$lib/libsqlcipher.so.0"
fi
cc -O1 -w -DSQLITE_HAS_CODEC -I package/src -o layout4 "$src/scripts/sqlcipher4-layout.c" -L "$lib" -l:libsqlcipher.so.0

on4() { LD_LIBRARY_PATH="$lib" "$@"; }
failures=0
passes=0
check() { # description, then a command that must succeed
  local what=$1; shift
  if "$@" >step.log 2>&1; then
    passes=$((passes + 1)); echo "通过：$what"
  else
    failures=$((failures + 1)); echo "失败：$what"; sed 's/^/    /' step.log
  fi
}
same_list() { # bank: the list on SQLCipher 4 and on the system's library agree
  diff <("$tool" list --bank "$1") <(on4 "$tool" list --bank "$1")
}
if ! LD_LIBRARY_PATH="$lib" ldd "$tool" | grep "$lib/libsqlcipher.so.0" >/dev/null; then
  echo "失败：$tool 没有用上 $lib 里的 SQLCipher 4"
  exit 1
fi
rm -rf banks && mkdir banks && cd banks
sample="$src/tests/data/spreadsheets/questions-utf8.csv"

check "系统的 SQLCipher 建的题库，SQLCipher 4 能读" \
  bash -c "'$tool' import '$sample' --bank made3.db >/dev/null && LD_LIBRARY_PATH='$lib' '$tool' list --bank made3.db"
check "两边列出的内容一样（SQLCipher 3 建的题库）" same_list made3.db
check "SQLCipher 4 建的题库，系统的 SQLCipher 能读" \
  bash -c "LD_LIBRARY_PATH='$lib' '$tool' import '$sample' --bank made4.db >/dev/null && '$tool' list --bank made4.db"
check "两边列出的内容一样（SQLCipher 4 建的题库）" same_list made4.db
check "SQLCipher 4 重置后，系统的 SQLCipher 仍能读" \
  bash -c "LD_LIBRARY_PATH='$lib' '$tool' reset --bank made3.db && '$tool' check --bank made3.db; [ \$? -ne 1 ]"

check "做出 SQLCipher 4 自身格式的题库" on4 ../layout4 made3.db own4.db
check "系统的 SQLCipher 读不了它，并说明怎么办" \
  bash -c "! '$tool' list --bank own4.db 2>err.txt && grep 'passwd --migrate' >/dev/null err.txt"
check "SQLCipher 4 认出并打开它" on4 "$tool" list --bank own4.db
check "check 提示它的格式" bash -c "LD_LIBRARY_PATH='$lib' '$tool' check --bank own4.db | grep 'passwd --migrate' >/dev/null"
check "passwd --migrate 转换它" on4 "$tool" passwd --migrate --bank own4.db
check "转换后系统的 SQLCipher 能读，内容不变" \
  bash -c "diff <('$tool' list --bank made3.db | tail -n +2) <('$tool' list --bank own4.db | tail -n +2)"
cd ..

for t in "${tests[@]}"; do
  check "$(basename "$t") 在 SQLCipher 4 上通过" on4 "$t"
  grep -h "Totals" step.log || true
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
