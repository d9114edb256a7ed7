#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the 64-bit Windows program, build/windows/app/shapes.exe, with mingw-w64 (installed when
# missing). It needs only the system's own DLLs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
cmake --preset windows -DSHAPES_BUILD_TESTS=OFF >/dev/null
cmake --build --preset windows --target shapes
echo "built $PWD/build/windows/app/shapes.exe"
