#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the packages of one CPack generator from a build, in a folder of their own, and checks the
# files each holds against contents.txt. For each .deb it also checks what lintian would only see
# in a packaging run: that the package's name, changelog and control agree, that its .gz files
# are compressed as Debian wants, and that the copyright file carries the licence of LICENSE; and
# that the development package depends on this very version of the library's.
#
#   check.sh CMAKE CPACK BUILD_DIR WORK_DIR GENERATOR LIBDIR CONFIG SOURCE_DIR VERSION SHARED
#            ARCHITECTURE
#
# SHARED is 1 when the build makes a shared realtext beside the static one, else 0.
# ARCHITECTURE is the Debian architecture the .debs must be for, or "native" for the build
# machine's. Their Depends must then be the target's own packages: one for the C library when a
# program or library in the package is linked dynamically, none of a cross compiler's, and
# beside them only this version's librealtext1. Exits 77, which the test takes as skipped, when a
# tool that making the package needs is missing.
set -euo pipefail
cmake=$1 cpack=$2 build=$3 work=$4 generator=$5 libdir=$6 config=$7 source=$8 version=$9
shared=${10} expected_arch=${11}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "$generator: $*" >&2
  exit 1
}

# expected SECTION: the lines of contents.txt's section, placeholders filled, shared-only lines
# kept when the build has a shared realtext.
expected() {
  awk -v section="[$1]" -v shared="$shared" '
    /^\[/ { name = $0; sub(/ shared:\]$/, "]", name); on = (name == section); next }
    on && NF && !/^#/ {
      if (sub(/^shared: /, "")) { if (shared == 1) print } else print
    }' "$here/contents.txt" |
    sed -e "s|@LIBDIR@|$libdir|" -e "s|@CONFIG@|$config|" -e "s|@VERSION@|$version|" | LC_ALL=C sort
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

# The packages contents.txt expects of this generator: its own section, or a .deb per [DEB name]
# section (the ones marked shared: only when the build has a shared realtext).
if [ "$generator" = DEB ]; then
  names=$(awk -v shared="$shared" '/^\[DEB / {
      name = $2; sub(/\]$/, "", name)
      if ($0 !~ / shared:\]$/ || shared == 1) print name
    }' "$here/contents.txt" | LC_ALL=C sort)
  made=$(for package in "${packages[@]}"; do dpkg-deb -f "$package" Package; done | LC_ALL=C sort)
  [ "$made" = "$names" ] || fail "made the packages ${made//$'\n'/ }, not ${names//$'\n'/ }"
else
  [ ${#packages[@]} -eq 1 ] || fail "made ${#packages[@]} packages, not one"
fi

for package in "${packages[@]}"; do
  name=$(basename "$package")
  case $generator in
    DEB)
      section="DEB $(dpkg-deb -f "$package" Package)"
      listing=$(dpkg-deb --fsys-tarfile "$package" | tar -t | sed 's|^\./||')
      ;;
    *)
      section=$generator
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
  wanted=$(expected "$section")
  [ -n "$wanted" ] || fail "no section [$section] in contents.txt"
  if [ "$actual" != "$wanted" ]; then
    echo "$name holds other files than contents.txt lists (- listed, + held):" >&2
    diff -u <(echo "$wanted") <(echo "$actual") | tail -n +3 >&2
    exit 1
  fi
  echo "$name holds the $(wc -l <<<"$actual") files of contents.txt"
  [ "$generator" = DEB ] || continue

  root=$work/root/$name
  mkdir -p "$root"
  dpkg-deb -x "$package" "$root"
  package_name=$(dpkg-deb -f "$package" Package)
  source_name=$(dpkg-deb -f "$package" Source)
  package_version=$(dpkg-deb -f "$package" Version)
  architecture=$(dpkg-deb -f "$package" Architecture)
  doc=$root/usr/share/doc/$package_name

  [ "$name" = "${package_name}_${package_version}_${architecture}.deb" ] ||
    fail "$name is not named package_version_architecture.deb ($package_name, $package_version, $architecture)"
  [ "$package_version" = "$version" ] || fail "$name has version $package_version, not $version"
  [ "$expected_arch" != native ] || expected_arch=$(dpkg --print-architecture)
  [ "$architecture" = "$expected_arch" ] || fail "$name is made for $architecture, not $expected_arch"

  # The C library is named where something in the package is linked to it; nothing of a cross
  # compiler's or of another architecture is.
  depends=$(dpkg-deb -f "$package" Depends)
  others=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//' |
    { grep -vx -e '' -e "librealtext1 (= $version)" || true; } | paste -sd, - | sed 's/,/, /g')
  dynamic=
  while IFS= read -r file; do
    if readelf -d "$file" 2>/dev/null | grep -q '(NEEDED).*\[libc\.so\.'; then
      dynamic=${file#"$root"}
    fi
  done < <(find "$root" -type f)
  if [ -n "$dynamic" ]; then
    grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$others" ||
      fail "$dynamic is linked to the C library, and $name's Depends ('$depends') does not name libc6"
  else
    [ -z "$others" ] || fail "nothing in $name is linked dynamically, yet it depends on '$others'"
  fi
  ! grep -Eq -e '-cross([ ,]|$)' -e ':' <<<"$depends" ||
    fail "$name's Depends names a cross compiler's package or an architecture: '$depends'"

  # The packages are built from one source, whose name heads the changelog.
  entry=$(gzip -dc "$doc/changelog.gz" | head -n 1)
  [[ $entry == "${source_name:-$package_name} ($package_version) "* ]] ||
    fail "the changelog's latest entry is '$entry', not one of ${source_name:-$package_name} $package_version"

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
    fail "the licence text in $name's copyright is not that of LICENSE"
  holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
  grep -qxF "Copyright: $holder" "$doc/copyright" ||
    fail "$name's copyright does not name LICENSE's holder: Copyright: $holder"

  # The -dev package's .so link is of this very library; a shared library says which package
  # a program linked against it needs (shlibs), and activates ldconfig's trigger.
  case $package_name in
    *-dev)
      if [ "$shared" = 1 ]; then
        [[ ", $depends, " == *", librealtext1 (= $version), "* ]] ||
          fail "$name depends on '$depends', not on librealtext1 (= $version)"
      fi
      ;;
    lib*)
      control=$work/control/$name
      mkdir -p "$work/control"
      dpkg-deb -e "$package" "$control"
      [ "$(cat "$control/shlibs")" = "librealtext 1 $package_name (>= $version)" ] ||
        fail "$name's shlibs is '$(cat "$control/shlibs")'"
      grep -qx 'activate-noawait ldconfig' "$control/triggers" ||
        fail "$name does not activate the ldconfig trigger"
      if [ -e "$control/postinst" ] || [ -e "$control/postrm" ]; then
        fail "$name has maintainer scripts; the trigger does their work"
      fi
      ;;
  esac
  echo "$name: for $architecture, Depends '$depends'; changelog, .gz files, copyright and relations as Debian wants them"
done
