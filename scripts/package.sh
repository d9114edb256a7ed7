#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release packages, installing what that needs when missing: the Debian packages
# shapes, librealtext1 and librealtext-dev and the tarball (build/package/packages/), and the
# 64-bit Windows .zip (build/package-windows/packages/). Checks the .debs with lintian, failing on
# an error or a warning, and that they are reproducible: SOURCE_DATE_EPOCH is the time of the
# last commit, everything is built twice from scratch, and the two builds must give the same
# bytes. Prints the paths and SHA-256 sums of the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# dpkg-shlibdeps (dpkg-dev) works out the .debs' Depends, and CPack finds the ELF files with file.
install_missing "${BUILD_PACKAGES[@]}" dpkg-dev file lintian git "${WINDOWS_PACKAGES[@]}"

# The packages' file times, and the times dpkg-deb and gzip write, are this one.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# build_packages: makes every package in fresh build trees and lists them, one a line.
build_packages() {
  rm -rf build/package build/package-windows
  cmake --workflow --preset package >build/package.log 2>&1 || {
    cat build/package.log
    return 1
  }
  cmake --workflow --preset package-windows >build/package-windows.log 2>&1 || {
    cat build/package-windows.log
    return 1
  }
  find build/package/packages build/package-windows/packages -maxdepth 1 -type f \
    \( -name '*.deb' -o -name '*.tar.gz' -o -name '*.zip' \) | LC_ALL=C sort
}

mkdir -p build
echo "== first build"
first=$(build_packages)
first_sums=$(xargs sha256sum <<<"$first")
echo "== second build"
second=$(build_packages)
second_sums=$(xargs sha256sum <<<"$second")
if [ "$first_sums" != "$second_sums" ]; then
  echo "package.sh: the two builds made different packages (- first, + second):" >&2
  diff -u <(echo "$first_sums") <(echo "$second_sums") | tail -n +3 >&2
  exit 1
fi
echo "both builds made the same bytes"

mapfile -t packages <<<"$second"
mapfile -t debs < <(grep '\.deb$' <<<"$second")
[ ${#debs[@]} -eq 3 ] || {
  echo "package.sh: expected three .debs, found ${#debs[@]}: ${debs[*]}" >&2
  exit 1
}

echo "== lintian"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "${debs[@]}"

echo "== packages"
for package in "${packages[@]}"; do
  echo "$(sha256sum "$package" | cut -d' ' -f1)  $PWD/$package"
done
