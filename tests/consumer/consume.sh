#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the consumer project the ways a user would take realtext in, runs it and checks what it
# prints; the project keeps to C++17.
#
#   cmake, pkg-config  against a staged install of this build, found with find_package or with
#                      pkg-config; where the build has a shared realtext, the program must link
#                      it, as with a distribution's -dev package
#   subproject         with the whole source tree added by add_subdirectory: building must make
#                      realtext and nothing else of the tree, the install nothing of it, and with
#                      SHAPES_INSTALL=ON realtext's files and nothing of the program
#
#   consume.sh BUILD_DIR WORK_DIR CMAKE CXX WAY VERSION SHARED SOURCE_DIR
#
# SHARED is 1 when the build makes a shared realtext beside the static one.
set -euo pipefail
build=$1 work=$2 cmake=$3 cxx=$4 way=$5 version=$6 shared=$7 source=$8
here=$(cd "$(dirname "$0")" && pwd)
expected="-1.500000000E+00| 2.000000000E+02|0,1000000015|200|$version"

fail() {
  echo "consumer ($way): $*" >&2
  exit 1
}

# stage: installs this build into the staging prefix.
stage=$work/$way/stage
stage() {
  "$cmake" --install "$build" --prefix "$stage" >"$work/$way/install.log" || {
    cat "$work/$way/install.log"
    exit 1
  }
}

# The files under a prefix, as paths from it.
files_under() {
  (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}

rm -rf "${work:?}/$way"
mkdir -p "$work/$way"
case $way in
  cmake)
    stage
    "$cmake" -S "$here/project" -B "$work/$way/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_BUILD_TYPE=Release >/dev/null
    "$cmake" --build "$work/$way/build"
    program=$work/$way/build/consumer
    ;;
  pkg-config)
    stage
    pc_dir=$(dirname "$(find "$stage" -name realtext.pc)")
    flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs realtext)
    echo "pkg-config: $flags"
    # shellcheck disable=SC2086  # the flags are words
    "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Wconversion -Werror -o "$work/$way/consumer" \
      "$here/project/main.cpp" $flags
    program=$work/$way/consumer
    ;;
  subproject)
    tree=$work/$way/build
    "$cmake" -S "$here/subproject" -B "$tree" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DSHAPES_SOURCE_DIR="$source" >/dev/null
    "$cmake" --build "$tree" >"$work/$way/build.log" 2>&1 || {
      cat "$work/$way/build.log"
      fail "the build failed"
    }
    # Unoptimised, as a user's build without a build type is: not a warning either.
    if grep -n 'warning' "$work/$way/build.log" >&2; then
      fail "the build warned"
    fi
    built=$(find "$tree" -type f \( -name '*.a' -o -name '*.so*' -o -perm -u+x \) \
      ! -path '*/CMakeFiles/*' -printf '%f\n' | LC_ALL=C sort | paste -sd' ')
    [ "$built" = "consumer librealtext.a" ] || fail "built $built, not consumer librealtext.a"

    "$cmake" --install "$tree" --prefix "$stage" >/dev/null
    installed=$(files_under "$stage" | paste -sd' ')
    [ "$installed" = "bin/consumer" ] || fail "installed $installed, not bin/consumer alone"

    rm -rf "$stage"
    "$cmake" -S "$here/subproject" -B "$tree" -DSHAPES_INSTALL=ON >/dev/null
    "$cmake" --install "$tree" --prefix "$stage" >/dev/null
    if program_files=$(files_under "$stage" | grep -E '^(bin/shapes|share/man/|share/doc/shapes/README)'); then
      fail "SHAPES_INSTALL=ON installed the program's $program_files"
    fi
    files_under "$stage" | grep -qx 'include/realtext/realtext.h' ||
      fail "SHAPES_INSTALL=ON did not install realtext's headers"
    echo "subproject: built $built; installed $(files_under "$stage" | wc -l) files with SHAPES_INSTALL=ON"
    program=$tree/consumer
    ;;
  *)
    echo "consume.sh: unknown way '$way'" >&2
    exit 2
    ;;
esac

# Taken from a package that has it, the shared library is the one linked.
if [ "$shared" = 1 ] && [ "$way" != subproject ]; then
  readelf -d "$program" | grep -q 'NEEDED.*\[librealtext\.so\.1\]' ||
    fail "the program does not link librealtext.so.1"
fi

# A shared realtext is found through the staging prefix, as ld.so.conf would find an installed one.
lib_dirs=$(find "$work/$way" -name 'librealtext.so*' -printf '%h\n' | sort -u | paste -sd:)
actual=$(LD_LIBRARY_PATH=$lib_dirs "$program")
if [ "$actual" != "$expected" ]; then
  printf 'consumer printed   %s\nexpected           %s\n' "$actual" "$expected" >&2
  exit 1
fi
echo "consumer ($way) printed $actual"
