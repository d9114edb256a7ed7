#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the release packages, installing what that needs when missing: the Debian package and
# the tarball (build/package/packages/) and the 64-bit Windows .zip
# (build/package-windows/packages/). Checks the .deb with lintian, failing on an error, and
# prints the paths of the three packages.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
# dpkg-shlibdeps (dpkg-dev) works out the .deb's Depends, and CPack finds the ELF files with file.
install_missing "${BUILD_PACKAGES[@]}" dpkg-dev file lintian "${WINDOWS_PACKAGES[@]}"

# Packages of an earlier run would be listed as this one's.
rm -rf build/package/packages build/package-windows/packages
cmake --workflow --preset package
cmake --workflow --preset package-windows

# one_package GLOB: the one file the glob matches.
shopt -s nullglob
one_package() {
  if [ $# -ne 1 ]; then
    echo "package.sh: expected one package, found $#: $*" >&2
    exit 1
  fi
  echo "$1"
}
deb=$(one_package build/package/packages/*.deb)
tarball=$(one_package build/package/packages/*.tar.gz)
zip=$(one_package build/package-windows/packages/*.zip)

echo "== lintian"
lintian --fail-on error --display-info --tag-display-limit 0 "$deb"

echo "== packages"
for package in "$deb" "$tarball" "$zip"; do
  echo "$PWD/$package"
done
