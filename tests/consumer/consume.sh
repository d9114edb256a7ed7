#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a staging prefix, then builds the consumer project against it the two ways
# a user would take realtext in, runs each and checks what it prints:
#
#   consume.sh BUILD_DIR WORK_DIR CMAKE CXX [cmake|pkg-config]
set -euo pipefail
build=$1 work=$2 cmake=$3 cxx=$4 way=$5
here=$(cd "$(dirname "$0")" && pwd)
expected='-1.500000000E+00| 2.000000000E+02|0,1000000015|200'

stage=$work/$way/stage
rm -rf "${work:?}/$way"
mkdir -p "$work/$way"
"$cmake" --install "$build" --prefix "$stage" >"$work/$way/install.log" || {
  cat "$work/$way/install.log"
  exit 1
}

case $way in
  cmake)
    "$cmake" -S "$here/project" -B "$work/$way/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$stage" -DCMAKE_BUILD_TYPE=Release
    "$cmake" --build "$work/$way/build"
    program=$work/$way/build/consumer
    ;;
  pkg-config)
    pc_dir=$(dirname "$(find "$stage" -name realtext.pc)")
    flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs realtext)
    echo "pkg-config: $flags"
    # shellcheck disable=SC2086  # the flags are words
    "$cxx" -std=c++20 -o "$work/$way/consumer" "$here/project/main.cpp" $flags
    program=$work/$way/consumer
    ;;
  *)
    echo "consume.sh: unknown way '$way'" >&2
    exit 2
    ;;
esac

# A shared realtext is found through the staging prefix, as ld.so.conf would find an installed one.
lib_dirs=$(find "$stage" -name 'librealtext.so*' -printf '%h\n' | sort -u | paste -sd:)
actual=$(LD_LIBRARY_PATH=$lib_dirs "$program")
if [ "$actual" != "$expected" ]; then
  printf 'consumer printed   %s\nexpected           %s\n' "$actual" "$expected" >&2
  exit 1
fi
echo "consumer ($way) printed $actual"
