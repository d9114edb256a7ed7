#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a shared realtext exports against what its installed headers declare with
# REALTEXT_API: a realtext symbol that no header declares is an inside leaking into the ABI, and
# a declaration that is not exported fails a consumer at link time.
#
#   exports.sh NM LIBRARY INCLUDE_DIR
set -euo pipefail
nm=$1 library=$2 include=$3

# The names the headers declare, from "REALTEXT_API <type> <name>(" or "... <name>;", read
# without comments and preprocessor lines.
declared=$(sed -E -e 's|//.*||' -e '/^ *#/d' "$include"/realtext/*.h | tr '\n' ' ' |
  grep -oE 'REALTEXT_API [^;(]*[^;(A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *[(;]' |
  sed -E 's/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*) *[(;]$/\1/' | LC_ALL=C sort -u)
[ -n "$declared" ] || { echo "no REALTEXT_API declaration found in $include" >&2; exit 1; }

# The defined dynamic symbols that name realtext, demangled: "realtext::Name(...)" for what the
# headers declare, and anything else (a template of std:: instantiated for a realtext type, a
# typeinfo) to be reported.
exported=$("$nm" -DC --defined-only "$library" | sed -E 's/^[0-9a-f]+ [A-Za-z] //' |
  grep -F realtext | LC_ALL=C sort)
echo "$library exports:"
awk '{ print "  " $0 }' <<<"$exported"

status=0
while IFS= read -r symbol; do
  name=${symbol#realtext::}
  [ "$name" != "$symbol" ] || name="not in namespace realtext"
  name=${name%%(*}
  name=${name%%\[abi:*}
  if ! grep -qxF "$name" <<<"$declared"; then
    echo "exported but not declared REALTEXT_API in the headers: $symbol" >&2
    status=1
  fi
done <<<"$exported"
names=$(sed -E -e 's/^realtext:://' -e 's/[[(].*//' <<<"$exported" | LC_ALL=C sort -u)
while IFS= read -r name; do
  if ! grep -qxF "$name" <<<"$names"; then
    echo "declared REALTEXT_API but not exported: $name" >&2
    status=1
  fi
done <<<"$declared"
exit "$status"
