#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program (installing the compiler and build tools when missing) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}"
# The build's output is kept, and shown only when it fails: a working build has nothing to say,
# and stdout is the program's.
echo "Building shapes (build/release)..." >&2
status=0
log=$({ cmake --preset release -DSHAPES_BUILD_TESTS=OFF &&
  cmake --build --preset release --target shapes; } 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$log" >&2
  echo "run.sh: the build failed (exit status $status)" >&2
  exit "$status"
fi
exec build/release/app/shapes
