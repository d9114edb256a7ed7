#!/usr/bin/env bash
# Installs what the tests need (when missing), then builds and runs every test: the optimised
# build, and the same tests under AddressSanitizer and UndefinedBehaviorSanitizer. JOBS sets the
# number of build and test jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev libvterm-dev pkg-config locales \
  libbenchmark-dev libfmt-dev
jobs=${JOBS:-$(nproc)}
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" -DSHAPES_BUILD_TESTS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
