#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests need (when missing), then builds and runs every test: the optimised
# build, the unit tests of the unoptimised build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the build with clang, the 64-bit Windows build with its tests run
# under wine, the Linux builds for arm64, big-endian s390x, armhf, armel, i386, ppc64el,
# mips64el, mipsel and riscv64 with their tests run under qemu-user (each test given ten minutes
# at most, so a hang under the emulator fails), and realtext's tests with the 32-bit targets'
# 128-bit multiply; then runs each fuzz target for a while, and checks the layout with
# clang-format and the sources with clang-tidy. JOBS sets the number of build and test jobs
# (default: all cores), FUZZ_SECONDS how long each fuzz target runs (default 20).
#
# A failing build or test run does not stop the others; the run ends with a line per build saying
# whether it passed and how long it took, and exits non-zero when any of them failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" clang libgtest-dev libgmock-dev libvterm-dev pkg-config \
  locales libbenchmark-dev libfmt-dev libdouble-conversion-dev "${WINDOWS_PACKAGES[@]}" googletest \
  wine wine64 tmux screen "${LINUX_CROSS_PACKAGES[@]}" libclang-rt-14-dev dpkg-dev file \
  clang-format clang-tidy
jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-20}

# The tests share a wineserver per prefix, which outlives them by design; stop them when done.
# shellcheck disable=SC2317  # reached through the trap, which shellcheck misses before an exit
stop_wine() {
  local prefix
  for prefix in "$PWD"/build/windows/wine/prefix*/; do
    if [ -d "$prefix" ]; then
      WINEPREFIX=${prefix%/} wineserver -k >/dev/null 2>&1 || true
    fi
  done
}
trap stop_wine EXIT

# Configures, builds and tests one preset, stopping at the first step that fails. Called as a
# condition, where set -e does not apply, hence the explicit chain.
# Further arguments go to ctest.
build_and_test() {
  local preset=$1
  shift
  cmake --preset "$preset" -DSHAPES_BUILD_TESTS=ON >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs" "$@" | tee "$log"
}

# Builds the fuzz targets and runs each for fuzz_seconds, from its seed corpus and what earlier
# runs added to it in the build tree. An input that breaks a target is kept in
# build/fuzz/artifacts/, and the end of the fuzzer's report is shown.
fuzz_targets() {
  local target log_file dict status=0
  cmake --preset fuzz -DSHAPES_BUILD_TESTS=ON >/dev/null && cmake --build --preset fuzz -j "$jobs" || return
  mkdir -p build/fuzz/artifacts
  for target in key_decoder device terminal reader; do
    mkdir -p "build/fuzz/corpus/$target"
    log_file=build/fuzz/$target.log
    dict=fuzz/escape_sequences.dict
    if [ "$target" = reader ]; then dict=fuzz/numbers.dict; fi
    if "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$fuzz_seconds" -timeout=10 \
      -dict="$dict" -artifact_prefix="build/fuzz/artifacts/$target-" \
      -print_final_stats=1 "build/fuzz/corpus/$target" "fuzz/corpus/$target" >"$log_file" 2>&1; then
      echo "$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log_file" | tail -n 1)"
    else
      echo "$target: FAILED (whole report in $log_file)"
      tail -n 30 "$log_file"
      status=1
    fi
  done
  return "$status"
}

# The layout and the static checks, failing on any finding: clang-format over every C and C++
# file of ours, and clang-tidy (.clang-tidy) over every source in the fuzz build's compile
# database, which holds all the Linux build's sources and fuzz/'s too.
lint() {
  local folders=(app bench console fuzz realtext runtime shapes tests tools)
  find "${folders[@]}" -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 |
    LC_ALL=C sort -z | xargs -0 clang-format --dry-run -Werror || return
  echo "clang-format: no change"
  cmake --preset fuzz -DSHAPES_BUILD_TESTS=ON >/dev/null || return
  local pattern
  pattern="^$PWD/($(IFS='|' && echo "${folders[*]}"))/"
  run-clang-tidy -p build/fuzz -quiet -j "$jobs" "$pattern" >build/fuzz/clang-tidy.log 2>&1 || {
    grep -E -A3 '(warning|error):' build/fuzz/clang-tidy.log || tail -n 30 build/fuzz/clang-tidy.log
    echo "clang-tidy: findings (whole report in build/fuzz/clang-tidy.log)"
    return 1
  }
  echo "clang-tidy: no finding"
}

# ctest's own count of each build, added up for the closing line.
log=$(mktemp)
passed_tests=0
failed_tests=0
count_tests() {
  local line total failures
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1) || return 0
  failures=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  passed_tests=$((passed_tests + total - failures))
  failed_tests=$((failed_tests + failures))
}

summary=()
failed=0
# The unoptimised build runs the unit tests only: it is there to show that it builds without a
# warning and that the code does not lean on the optimiser; the optimised builds run the rest.
for preset in release debug asan clang windows linux-arm64 linux-s390x linux-armhf linux-armel \
  linux-i386 linux-ppc64el linux-mips64el linux-mipsel linux-riscv64 portable-multiply; do
  echo "== $preset"
  start=$SECONDS
  : >"$log"
  ctest_options=()
  [ "$preset" != debug ] || ctest_options=(-L unit)
  if build_and_test "$preset" "${ctest_options[@]}"; then
    result=passed
  else
    result=failed
    failed=1
  fi
  count_tests
  summary+=("$preset: $result in $((SECONDS - start)) s")
done
rm -f "$log"

echo "== fuzz"
start=$SECONDS
if fuzz_targets; then
  result=passed
else
  result=failed
  failed=1
fi
summary+=("fuzz: $result in $((SECONDS - start)) s")

echo "== lint"
start=$SECONDS
if lint; then
  result=passed
else
  result=failed
  failed=1
fi
summary+=("lint: $result in $((SECONDS - start)) s")

echo
printf '%s\n' "${summary[@]}"
echo "tests: $passed_tests passed, $failed_tests failed"
exit "$failed"
