#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes one package of a build with CPack, in a folder of its own, and checks the files it holds
# against contents.txt. For the .deb it also checks what lintian would only see in a packaging
# run: that the package's name, changelog and control agree, that its .gz files are compressed as
# Debian wants, and that the copyright file carries the licence of LICENSE.
#
#   check.sh CMAKE CPACK BUILD_DIR WORK_DIR GENERATOR LIBDIR CONFIG SOURCE_DIR ARCHITECTURE
#
# ARCHITECTURE is the Debian architecture the .deb must be for, or "native" for the build
# machine's. Its Depends must then be the target's own packages: one for the C library when a
# program or library in it is linked dynamically, none of a cross compiler's.
#
# Exits 77, which the test takes as skipped, when a tool that making the package needs is missing.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 work=$4 generator=$5 libdir=$6 config=$7 source=$8 expected_arch=$9
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "$generator: $*" >&2
  exit 1
}

if [ "$generator" = DEB ]; then
  for tool in dpkg-deb dpkg-shlibdeps file readelf; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool not found (Debian packages: dpkg-dev file)"
      exit 77
    fi
  done
fi

rm -rf "${work:?}"
mkdir -p "$work"
"$cpack" --config "$build/CPackConfig.cmake" -G "$generator" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack failed"
}
shopt -s nullglob
packages=("$work"/*.deb "$work"/*.tar.gz "$work"/*.zip)
[ ${#packages[@]} -eq 1 ] || fail "made ${#packages[@]} packages, not one"
package=${packages[0]}
name=$(basename "$package")

case $generator in
  DEB)
    listing=$(dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./||')
    ;;
  *)
    # An archive unpacks into one folder named as the archive is.
    top=${name%.tar.gz}
    top=${top%.zip}/
    listing=$("$cmake" -E tar tf "$package")
    outside=$(awk -v top="$top" 'index($0, top) != 1' <<<"$listing")
    [ -z "$outside" ] || fail "outside $top: $outside"
    listing=$(awk -v top="$top" '{ print substr($0, length(top) + 1) }' <<<"$listing")
    ;;
esac
actual=$(grep -v -e '/$' -e '^$' <<<"$listing" | LC_ALL=C sort)
expected=$(awk -v section="[$generator]" '/^\[/ { on = ($0 == section); next } on && NF && !/^#/' \
  "$here/contents.txt" | sed -e "s|@LIBDIR@|$libdir|" -e "s|@CONFIG@|$config|" | LC_ALL=C sort)
[ -n "$expected" ] || fail "no section [$generator] in contents.txt"
if [ "$actual" != "$expected" ]; then
  echo "$name holds other files than contents.txt lists (- listed, + held):" >&2
  diff -u <(echo "$expected") <(echo "$actual") | tail -n +3 >&2
  exit 1
fi
echo "$name holds the $(wc -l <<<"$actual") files of contents.txt"
[ "$generator" = DEB ] || exit 0

root=$work/root
dpkg-deb -x "$package" "$root"
package_name=$(dpkg-deb -f "$package" Package)
version=$(dpkg-deb -f "$package" Version)
architecture=$(dpkg-deb -f "$package" Architecture)
doc=$root/usr/share/doc/$package_name

[ "$name" = "${package_name}_${version}_${architecture}.deb" ] ||
  fail "$name is not named package_version_architecture.deb ($package_name, $version, $architecture)"
[ "$expected_arch" != native ] || expected_arch=$(dpkg --print-architecture)
[ "$architecture" = "$expected_arch" ] || fail "made for $architecture, not $expected_arch"

depends=$(dpkg-deb -f "$package" Depends)
dynamic=
while IFS= read -r file; do
  if readelf -d "$file" 2>/dev/null | grep -q '(NEEDED).*\[libc\.so\.'; then
    dynamic=${file#"$root"}
  fi
done < <(find "$root" -type f)
if [ -n "$dynamic" ]; then
  grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" ||
    fail "$dynamic is linked to the C library, and Depends ('$depends') does not name libc6"
else
  [ -z "$depends" ] || fail "nothing in it is linked dynamically, yet Depends is '$depends'"
fi
! grep -Eq -e '-cross([ ,]|$)' -e ':' <<<"$depends" ||
  fail "Depends names a cross compiler's package or an architecture: '$depends'"

entry=$(gzip -dc "$doc/changelog.gz" | head -n 1)
[[ $entry == "$package_name ($version) "* ]] ||
  fail "the changelog's latest entry is '$entry', not one of $package_name $version"

# gzip -9n: the header has no file name (flag 0x08) and no time, and says maximum compression.
while IFS= read -r gz; do
  header=$(od -An -tx1 -N10 "$gz" | tr -d ' \n')
  flags=$((0x${header:6:2})) time=${header:8:8} extra=${header:16:2}
  if ((flags & 0x08)) || [ "$time" != 00000000 ] || [ "$extra" != 02 ]; then
    fail "${gz#"$root"} is not compressed with gzip -9n (header $header)"
  fi
done < <(find "$root" -name '*.gz')

# The standalone License paragraph is the licence text, indented, with "." for an empty line.
licence=$(awk '/^License:/ { text = ""; next }
               /^ / { line = substr($0, 2); text = text (line == "." ? "" : line) "\n"; next }
               END { printf "%s", text }' "$doc/copyright")
[ "$licence" = "$(sed -n '/^Permission/,$p' "$source/LICENSE")" ] ||
  fail "the licence text in copyright is not that of LICENSE"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qxF "Copyright: $holder" "$doc/copyright" ||
  fail "copyright does not name LICENSE's holder: Copyright: $holder"
echo "$name: for $architecture, Depends '$depends'; changelog, .gz files and copyright as Debian wants them"
