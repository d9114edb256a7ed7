#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program with its standard streams redirected: a filter, with "\r\n" line ends.
#
#   wine_filter_test.sh WINE_RUN PREFIX SHAPES_EXE
set -euo pipefail

wine_run=$1
prefix=$2
program=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0

# expect NAME STATUS STDOUT STDERR -- ENV... : runs the program with the input in $work/in and
# the given environment, and compares; STDERR is a pattern, or empty for no output at all.
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  local got=0
  env "$@" "$wine_run" "$prefix" "$program" ignored arguments <"$work/in" >"$work/out" 2>"$work/err" || got=$?
  local problems=()
  [ "$got" = "$status" ] || problems+=("exit status $got, not $status")
  [ "$(od -An -c "$work/out")" = "$(printf '%b' "$out" | od -An -c)" ] ||
    problems+=("stdout $(od -An -c "$work/out" | tr -s ' ')")
  # The wrapper's shell warns about a locale the build machine lacks; wine needs none.
  sed -i '/^bash: warning: setlocale/d' "$work/err"
  if [ -z "$err" ]; then
    [ ! -s "$work/err" ] || problems+=("stderr \"$(cat "$work/err")\"")
  else
    grep -Eq "$err" "$work/err" || problems+=("stderr \"$(cat "$work/err")\" does not match /$err/")
  fi
  if [ ${#problems[@]} -ne 0 ]; then
    echo "FAIL: $name: ${problems[*]}"
    failures=$((failures + 1))
  fi
}

line=' 2.000000000E+02\r\n'

printf '\n' >"$work/in"
expect "a piped newline" 0 "$line" '' --
expect "a comma locale leaves the line as it is" 0 "$line" '' -- LC_ALL=de_DE.UTF-8
printf 'typed ahead\r\nand more\r\n' >"$work/in"
expect "a Windows line end" 0 "$line" '' --
: >"$work/in"
expect "no input at all" 0 "$line" '' --

# Only the first line is taken: the rest is left for whoever reads the input next.
printf 'first\nsecond\n' >"$work/in"
{ "$wine_run" "$prefix" "$program" && cat; } <"$work/in" >"$work/out" 2>/dev/null || true
if [ "$(od -An -c "$work/out")" != "$(printf '%bsecond\n' "$line" | od -An -c)" ]; then
  echo "FAIL: the rest of the input is left unread: stdout $(od -An -c "$work/out" | tr -s ' ')"
  failures=$((failures + 1))
fi

# A failed write is reported, not passed over.
printf '\n' >"$work/in"
got=0
"$wine_run" "$prefix" "$program" <"$work/in" >/dev/full 2>"$work/err" || got=$?
if [ "$got" != 1 ] || ! grep -q '^shapes: write error: ' "$work/err"; then
  echo "FAIL: a full disk: exit status $got, stderr \"$(cat "$work/err")\""
  failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "wine filter: all checks passed"
