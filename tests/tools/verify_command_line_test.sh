#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line of the exhaustive check: its help, its one-line refusals of bad arguments,
# the range it checks, and how many threads it starts when not told.
#
#   verify_command_line_test.sh [EMULATOR...] VERIFY_REALTEXT
set -euo pipefail
verify=("$@")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# Exit status | a line the output must hold, stdout on status 0 and stderr otherwise | arguments.
# The refusals must also leave stdout empty and say all on one line.
while IFS='|' read -r expected_status expected_line arguments; do
  read -ra argv <<<"$arguments"
  status=0
  "${verify[@]}" "${argv[@]}" >"$out" 2>"$err" || status=$?
  if [ "$status" -ne "$expected_status" ]; then
    fail "[$arguments] exit status $status, not $expected_status; stderr: $(cat "$err")"
    continue
  fi
  where=$out
  if [ "$status" -ne 0 ]; then
    where=$err
    [ ! -s "$out" ] || fail "[$arguments] wrote to stdout: $(cat "$out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "[$arguments] refused in more than one line: $(cat "$err")"
  fi
  grep -qxF -- "$expected_line" "$where" ||
    fail "[$arguments] no line \"$expected_line\" in: $(cat "$where")"
done <<'CASES'
0|  --first X    the first bit pattern to check (default 0)|--help
0|  --threads T  the number of threads checking, 1 to 4096 (default: one per CPU this|-h
0|Exit status: 0 if every pattern checked agrees with the reference, 1 if any does not, 2 on a|--count 5 --help
2|verify-realtext: unknown option '--bogus' (try --help)|--bogus
2|verify-realtext: unknown option '--count=4' (try --help)|--count=4
2|verify-realtext: --count needs a value (try --help)|--count
2|verify-realtext: --count takes a whole number in decimal, 0x hex or 0 octal, not 'ten' (try --help)|--count ten
2|verify-realtext: --first takes a whole number in decimal, 0x hex or 0 octal, not '-1' (try --help)|--first -1
2|verify-realtext: --first takes a whole number in decimal, 0x hex or 0 octal, not '08' (try --help)|--first 08
2|verify-realtext: --count takes a number below 2^64, not '0x10000000000000000' (try --help)|--count 0x10000000000000000
2|verify-realtext: --count takes at least 1, not '0' (try --help)|--count 0
2|verify-realtext: --threads takes 1 to 4096, not '0' (try --help)|--threads 0
2|verify-realtext: --threads takes 1 to 4096, not '4097' (try --help)|--threads 4097
2|verify-realtext: --first is at most 0xFFFFFFFF, not 0x100000000 (try --help)|--first 0x100000000
2|verify-realtext: --count 0x2 is more than the 0x1 patterns from 0xFFFFFFFF to 0xFFFFFFFF (try --help)|--first 0xFFFFFFFF --count 2
0|verify-realtext: bit patterns 0x3F800000..0x3F800FFF (4096) on 3 threads|--first 0x3F800000 --count 0x1000 --threads 3
0|mismatches: 0 of 4096 patterns|--first 0x3F800000 --count 0x1000 --threads 3
0|verify-realtext: bit patterns 0x00000010..0x00000017 (8) on 1 threads|--first 16 --count 010 --threads 1
0|verify-realtext: bit patterns 0xFFFFF000..0xFFFFFFFF (4096) on 2 threads|--first 0xFFFFF000 --threads 2
0|verify-realtext --read-back: bit patterns 0x7F7FF800..0x7F8007FF (4096) on 2 threads|--read-back --first 0x7F7FF800 --count 0x1000 --threads 2
0|mismatches: 0 of 4096 patterns|--read-back --first 0x7F7FF800 --count 0x1000 --threads 2
CASES

# The read-back runs no bulk writer, and names none.
if "${verify[@]}" --read-back --count 16 --threads 1 | grep -q '^bulk paths:'; then
  fail "--read-back names the bulk paths"
fi

# Unless told, one thread per CPU the process may run on: all of them that nproc counts (which
# asks the same affinity mask), and one when taskset pins it to a single CPU.
threads_line() { sed -n '1s/.* on \([0-9]*\) threads$/\1/p'; }
cpus=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
threads=$("${verify[@]}" --count 16 | threads_line)
[ "$threads" = "$cpus" ] || fail "default of $threads threads on $cpus usable CPUs"
one_cpu=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
threads=$(taskset -c "$one_cpu" "${verify[@]}" --count 16 | threads_line)
[ "$threads" = 1 ] || fail "default of $threads threads when pinned to CPU $one_cpu"

[ "$failures" -eq 0 ] || exit 1
echo "all command lines behave"
