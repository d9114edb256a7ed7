#!/usr/bin/env bash
# Installs what the tests need (when missing), then builds and runs every test: the optimised
# build, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the 64-bit
# Windows build with its tests run under wine. JOBS sets the number of build and test jobs
# (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev libvterm-dev pkg-config locales \
  libbenchmark-dev libfmt-dev "${WINDOWS_PACKAGES[@]}" googletest wine wine64 tmux
jobs=${JOBS:-$(nproc)}
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" -DSHAPES_BUILD_TESTS=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== windows"
# The tests share a wineserver per prefix, which outlives them by design; stop them when done.
stop_wine() {
  local prefix
  for prefix in "$PWD"/build/windows/wine/prefix*/; do
    [ -d "$prefix" ] && WINEPREFIX=${prefix%/} wineserver -k >/dev/null 2>&1 || true
  done
}
trap stop_wine EXIT
cmake --preset windows -DSHAPES_BUILD_TESTS=ON >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
