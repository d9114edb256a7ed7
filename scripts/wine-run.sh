#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under 64-bit wine for the tests and the build's own checks:
#
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# PREFIX is the wine prefix to use (made on first use; a run with LC_ALL set uses PREFIX-LC_ALL).
# The first caller also starts the one wineserver that every later run shares, with its output
# detached: wine's background services inherit the descriptors of whoever starts them, and would
# otherwise keep a test runner's pipe open long after the test has ended.
set -euo pipefail

prefix=$(realpath -m "$1")  # wine takes only an absolute one
shift
# Wine keeps the user's locale settings, the decimal symbol among them, in the prefix's
# registry, and every process rewrites them with its own locale when it starts. A run in another
# locale therefore gets a prefix (and a server) of its own, where nothing that starts meanwhile
# in the default locale can change what it reads.
if [ -n "${LC_ALL:-}" ]; then
  prefix+="-${LC_ALL//[^A-Za-z0-9_.-]/_}"
fi

export WINEPREFIX=$prefix
export WINEARCH=win64
# Quiet wine's own diagnostics, and skip the .NET and HTML engines a new prefix offers to fetch.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  # The server and the services it starts live on: they must not inherit the lock. A server
  # lingers 10 minutes after its last client: long enough for a whole test run, short enough not
  # to outlive it by much when nobody stops it. It exits 0 only when it is a new one.
  if wineserver -p600 </dev/null >/dev/null 2>&1 9>&- || [ ! -f "$prefix/system.reg" ]; then
    # A new server's first client starts wine's services, which then keep that client's
    # descriptors: make it this one, with nothing attached, rather than the program under test.
    # wineboot has been seen to fail now and then beside other wine processes starting, so it is
    # tried three times, a second apart, before the run gives up.
    for attempt in 1 2 3; do
      if "$wine" wineboot --init </dev/null >/dev/null 2>&1 9>&-; then
        break
      fi
      if [ "$attempt" = 3 ]; then
        echo "wine-run.sh: could not start wine in the prefix $prefix (wineboot failed 3 times)" >&2
        exit 1
      fi
      sleep 1
    done
  fi
) 9>"$prefix.lock"

# Windows programs end their lines with "\r\n"; a test runner that lists tests by their lines
# would take the "\r" as part of each name.
case " $* " in
  *" --gtest_list_tests "*)
    "$wine" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
    ;;
esac
exec "$wine" "$@"
