#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests need (when missing), then builds and runs every test: the optimised
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the build with
# clang, the 64-bit Windows build with its tests run under wine, and the Linux builds for arm64
# and for big-endian s390x with their tests run under qemu-user; then runs each fuzz target for a
# while. JOBS sets the number of build and test jobs (default: all cores), FUZZ_SECONDS how long
# each fuzz target runs (default 20).
#
# A failing build or test run does not stop the others; the run ends with a line per build saying
# whether it passed and how long it took, and exits non-zero when any of them failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" clang libgtest-dev libgmock-dev libvterm-dev pkg-config \
  locales libbenchmark-dev libfmt-dev libdouble-conversion-dev "${WINDOWS_PACKAGES[@]}" googletest \
  wine wine64 tmux screen "${LINUX_CROSS_PACKAGES[@]}" libclang-rt-14-dev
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
build_and_test() {
  local preset=$1
  cmake --preset "$preset" -DSHAPES_BUILD_TESTS=ON >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs" | tee "$log"
}

# Builds the fuzz targets and runs each for fuzz_seconds, from its seed corpus and what earlier
# runs added to it in the build tree. An input that breaks a target is kept in
# build/fuzz/artifacts/, and the end of the fuzzer's report is shown.
fuzz_targets() {
  local target log_file status=0
  cmake --preset fuzz -DSHAPES_BUILD_TESTS=ON >/dev/null && cmake --build --preset fuzz -j "$jobs" || return
  mkdir -p build/fuzz/artifacts
  for target in key_decoder device terminal; do
    mkdir -p "build/fuzz/corpus/$target"
    log_file=build/fuzz/$target.log
    if "build/fuzz/fuzz/${target}_fuzz" -max_total_time="$fuzz_seconds" -timeout=10 \
      -dict=fuzz/escape_sequences.dict -artifact_prefix="build/fuzz/artifacts/$target-" \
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
for preset in release asan clang windows linux-arm64 linux-s390x; do
  echo "== $preset"
  start=$SECONDS
  : >"$log"
  if build_and_test "$preset"; then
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

echo
printf '%s\n' "${summary[@]}"
echo "tests: $passed_tests passed, $failed_tests failed"
exit "$failed"
