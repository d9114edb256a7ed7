# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Installs, with apt-get and only when missing, the Debian packages named as arguments.
# Sourced by the other scripts.

# Set once this run has fetched the package lists: a fresh machine has none to install from, and
# fetching them again for a later call would only cost time.
deps_lists_updated=

# Runs a command as root, with the environment settings given before it (VAR=VALUE ...) and no
# questions from the packages' scripts. sudo resets the environment, so they go through env.
deps_as_root() {
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "$@"
}

# Both apt-get commands wait up to 10 minutes for the dpkg lock when another apt or dpkg holds
# it. That timeout does not cover the lock of the package lists: `apt-get update` fails at once
# when another process holds that one (apt 2.6), so that failure is retried here for as long. Its
# messages are read in the C locale, the one whose wording is known.
deps_update_lists() {
  local deadline=$((SECONDS + 600)) waiting='' status errors
  while :; do
    # Its error messages into errors, anything else it writes to this stdout.
    status=0
    { errors=$(deps_as_root LC_ALL=C apt-get -o DPkg::Lock::Timeout=600 update -qq \
      2>&1 1>&3 3>&-); } 3>&1 || status=$?
    if [ "$status" -eq 0 ]; then
      [ -z "$errors" ] || printf '%s\n' "$errors" >&2
      return 0
    fi
    if [ "$SECONDS" -ge "$deadline" ] || ! grep -q 'Could not get lock' <<<"$errors"; then
      printf '%s\n' "$errors" >&2
      return "$status"
    fi
    [ -n "$waiting" ] || echo "Waiting for another process to release the package lists..." >&2
    waiting=1
    sleep 5
  done
}

install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ -z "$deps_lists_updated" ]; then
    deps_update_lists || return
    deps_lists_updated=1
  fi
  deps_as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# The package lists are for the scripts that source this file.
# shellcheck disable=SC2034
BUILD_PACKAGES=(cmake ninja-build g++)
# The cross compilers for 64-bit Windows.
# shellcheck disable=SC2034
WINDOWS_PACKAGES=(mingw-w64)
# The cross compilers for the Linux targets the tests run on (arm64, s390x, armhf, armel, i386,
# ppc64el, mips64el, mipsel, riscv64), which bring the targets' C libraries, and qemu-user to run
# their programs.
# shellcheck disable=SC2034
LINUX_CROSS_PACKAGES=(g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-arm-linux-gnueabihf
  g++-arm-linux-gnueabi g++-i686-linux-gnu g++-powerpc64le-linux-gnu g++-mips64el-linux-gnuabi64
  g++-mipsel-linux-gnu g++-riscv64-linux-gnu qemu-user)
