#!/usr/bin/env bash
# Builds the program (installing the compiler and build tools when missing) and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}"
cmake --preset release -DSHAPES_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release --target shapes >/dev/null
exec build/release/app/shapes
