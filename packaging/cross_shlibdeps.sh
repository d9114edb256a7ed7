#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dpkg-shlibdeps for the .deb of a cross build, run by CPack in its place (packaging.cmake):
#
#   cross_shlibdeps.sh ARCHITECTURE TRIPLET [dpkg-shlibdeps arguments...]
#
# Told the target's Debian architecture, dpkg-shlibdeps reads the target's libraries with their
# shlibs and symbols files, and -l has it look for them where the cross compilers' packages put
# them, /usr/TRIPLET/lib (first, before the build machine's own 32-bit ones, say). Those
# packages are named NAME-ARCHITECTURE-cross, and their shlibs files name NAME:ARCHITECTURE;
# on the target the library is in NAME, which is what the .deb must depend on.
set -euo pipefail
architecture=$1 triplet=$2
shift 2
case ${1-} in
  --version | --help) exec dpkg-shlibdeps "$@" ;;
esac
DEB_HOST_ARCH=$architecture dpkg-shlibdeps "-l/usr/$triplet/lib" "$@" |
  sed -E -e "s/-$architecture-cross([ ,]|$)/\1/g" -e "s/:$architecture([ ,]|$)/\1/g"
