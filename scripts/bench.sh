#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the benchmarks need (when missing), builds the optimised preset and runs them:
# the text forms next to the library conversions, the reader next to std::from_chars and
# strtof, the whole program next to a minimal C
# program doing the same I/O, and the program's idle wait on a terminal. Ends with the figures
# that docs/benchmarks.md tabulates.
#
# Environment: JOBS (build jobs and parallel callgrind runs, default all cores), REPETITIONS (of
# each text-form benchmark, default 10), BENCH_CPU (the one CPU the text forms are timed on,
# default 0), RUNS (hyperfine runs of each program, default 1000), RSS_RUNS (default 101),
# PROGRAM_LINK=runtime (only the C++ runtime linked in) or shared to time the program linked
# otherwise than statically (cmake/program_link.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" libbenchmark-dev libfmt-dev libdouble-conversion-dev \
  hyperfine tmux valgrind gnuplot-nox
jobs=${JOBS:-$(nproc)}
repetitions=${REPETITIONS:-10}
bench_cpu=${BENCH_CPU:-0}
runs=${RUNS:-1000}
rss_runs=${RSS_RUNS:-101}
program_link=${PROGRAM_LINK:-static}

cmake --preset release -DSHAPES_BUILD_TESTS=OFF -DSHAPES_PROGRAM_LINK="$program_link" >/dev/null
cmake --build --preset release -j "$jobs" \
  --target shapes realtext-bench realtext-read-bench minimal-io run-with-line >/dev/null
build=$PWD/build/release
shapes=$build/app/shapes
minimal=$build/bench/minimal-io
runner=$build/bench/run-with-line
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== Text forms: $repetitions repetitions on CPU $bench_cpu, medians"
taskset -c "$bench_cpu" "$build/bench/realtext-bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  | tee "$work/text.txt"

# The per-value block of the output: "  ROUTINE  random NS  typical NS  hard NS  specials NS".
awk '/^per value, ns/ {on = 1; next} on && NF == 0 {exit} on {
  printf "%s", $1; for (i = 3; i <= NF; i += 2) printf " %s", $i; print ""}' "$work/text.txt" \
  >"$work/ns.dat"
# The chart has a row for every bulk path, also those this processor lacks (without bars).
for routine in str_real_n FloatToStr_n; do
  for path in avx2 avx512; do
    grep -q "^$routine/$path " "$work/ns.dat" ||
      echo "$routine/$path-(not-on-this-CPU) n/a n/a n/a n/a" >>"$work/ns.dat"
  done
done

# Instructions per value, the figure that does not move between runs: one pass of each routine
# over each set under callgrind, counting only the pass. valgrind 3.19 decodes no AVX-512, and
# its CPUID shows none, so the AVX-512 paths are not counted.
echo
echo "== Instructions per value (callgrind, one pass over each set of 2^20 values)"
count_one() {
  local routine=$1 set=$2 out
  out=$(mktemp)
  if valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*OnePass*' \
    "$build/bench/realtext-bench" --pass "$routine/$set" >/dev/null 2>&1; then
    awk -v r="$routine" -v s="$set" '/^summary:/ {printf "%s %s %.1f\n", r, s, $2 / 1048576}' "$out"
  else
    echo "$routine $set n/a"
  fi
  rm -f "$out"
}
export -f count_one
export build
for routine in $(awk '$2 != "n/a" {print $1}' "$work/ns.dat"); do
  for set in random typical hard specials; do echo "$routine $set"; done
done | xargs -P "$jobs" -n 2 bash -c 'count_one "$0" "$1"' >"$work/instructions.txt"
awk '{v[$1 "/" $2] = $3; if (!($1 in seen)) {seen[$1] = 1; order[n++] = $1}} END {
  printf "%-20s %9s %9s %9s %9s\n", "routine", "random", "typical", "hard", "specials"
  for (i = 0; i < n; i++) printf "%-20s %9s %9s %9s %9s\n", order[i], v[order[i] "/random"],
    v[order[i] "/typical"], v[order[i] "/hard"], v[order[i] "/specials"]}' \
  "$work/instructions.txt" | tee "$work/instructions_table.txt"

# The chart: ns per value per routine and set, on a log scale, kept in docs/.
gnuplot <<GNUPLOT
set terminal svg size 1000,600 dynamic font "sans,11" noenhanced
set output "docs/benchmarks.svg"
set datafile missing "n/a"
set title "Text forms of binary32: ns per value (median CPU time on one core, sets of 2^20 values)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set logscale y
set yrange [0.1:*]
set ylabel "ns per value (log scale)"
set xtics rotate by -35 scale 0 nomirror
set grid ytics
set key top left
plot "$work/ns.dat" using 2:xtic(1) title "random", '' using 3 title "typical", \
  '' using 4 title "hard", '' using 5 title "specials"
GNUPLOT
echo "chart: docs/benchmarks.svg"

echo
echo "== Reader: $repetitions repetitions on CPU $bench_cpu, medians"
taskset -c "$bench_cpu" "$build/bench/realtext-read-bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true \
  | tee "$work/read.txt"

# hyperfine gives the commands it times no standard input, so the runner puts the line end on a
# pipe and replaces itself with the program; no shell is started or measured.
echo
echo "== Whole program: $runs runs each after 100 warm-up runs, stdin a pipe holding one line end"
hyperfine -N --warmup 100 --runs "$runs" --export-csv "$work/wall.csv" \
  "$runner $shapes" "$runner $minimal"
# Columns: command,mean,stddev,median,user,system,min,max (seconds). The fastest run is the
# one least disturbed by other jobs on the machine, so its ratio is shown too.
read -r shapes_median minimal_median shapes_min minimal_min < <(awk -F, '
  NR == 2 {a = $4; c = $7} NR == 3 {b = $4; d = $7} END {print a, b, c, d}' "$work/wall.csv")

echo
echo "== Peak resident set of $rss_runs runs each (getrusage ru_maxrss of the child)"
shapes_rss_line=$("$runner" --peak-rss "$rss_runs" "$shapes")
minimal_rss_line=$("$runner" --peak-rss "$rss_runs" "$minimal")
echo "shapes:     $shapes_rss_line"
echo "minimal-io: $minimal_rss_line"
shapes_rss=$(awk '{print $2}' <<<"$shapes_rss_line")
minimal_rss=$(awk '{print $2}' <<<"$minimal_rss_line")

# The idle wait: the program on a private tmux server's pseudo-terminal, sampled once its line
# is on the screen and again two seconds later, then ended with Enter.
echo
echo "== Idle wait on a terminal, 2 s"
socket="shapes-bench-$$"
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
tmux_ new-session -d -s idle -x 80 -y 24 "exec $shapes"
tmux_ set-option -t idle remain-on-exit on >/dev/null
stop_tmux() { tmux_ kill-server 2>/dev/null || true; rm -rf "$work"; }
trap stop_tmux EXIT
for _ in $(seq 100); do
  tmux_ capture-pane -p -t idle | grep -q '2.000000000E+02' && break
  sleep 0.05
done
if ! tmux_ capture-pane -p -t idle | grep -q '2.000000000E+02'; then
  echo "the line never showed" >&2
  exit 1
fi
pid=$(tmux_ list-panes -t idle -F '#{pane_pid}')
[ "$(cat "/proc/$pid/comm")" = shapes ] || { echo "pane process is not shapes" >&2; exit 1; }
# utime + stime (fields 14 and 15 of /proc/PID/stat, in clock ticks, counted after the ')' that
# ends the command name), time on a CPU in ns from schedstat, and both context-switch counts.
sample() {
  local stat fields
  stat=$(cat "/proc/$pid/stat")
  read -ra fields <<<"${stat##*) }"
  echo "$((fields[11] + fields[12])) $(cut -d' ' -f1 "/proc/$pid/schedstat") \
$(awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2}
  END {print v, n}' "/proc/$pid/status")"
}
read -r ticks0 ns0 vol0 invol0 < <(sample)
echo "up to the wait (start-up, writing the line): $((ns0 / 1000)) us on a CPU," \
  "$vol0 voluntary and $invol0 involuntary context switches"
sleep 2
read -r ticks1 ns1 vol1 invol1 < <(sample)
tmux_ send-keys -t idle Enter
status=
for _ in $(seq 100); do
  if [ "$(tmux_ display-message -p -t idle '#{pane_dead}')" = 1 ]; then
    status=$(tmux_ display-message -p -t idle '#{pane_dead_status}')
    break
  fi
  sleep 0.05
done
tick_ms=$((1000 / $(getconf CLK_TCK)))
idle_cpu_ms=$(((ticks1 - ticks0) * tick_ms))
idle_cpu_us=$(((ns1 - ns0) / 1000))
idle_switches=$(((vol1 - vol0) + (invol1 - invol0)))
echo "during the 2 s: CPU $idle_cpu_ms ms (utime+stime), $idle_cpu_us us (schedstat)," \
  "$((vol1 - vol0)) voluntary and $((invol1 - invol0)) involuntary context switches"
echo "exit status after Enter: ${status:-none (still running)}"
[ "$status" = 0 ] || { echo "shapes did not exit 0 after Enter" >&2; exit 1; }

echo
echo "== Figures"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "ns per value (routine, random, typical, hard, specials):"
sed 's/^/  /' "$work/ns.dat"
echo "instructions per value:"
sed 's/^/  /' "$work/instructions_table.txt"
grep -E '^  [a-zA-Z_/-]+ +/ ' "$work/text.txt" | sed 's/^  /text forms: /'
sed -n '/^ratios, from_chars time/,/^$/p' "$work/read.txt" | sed '1d; /^$/d; s/^  /reader: /'
us() { awk -v s="$1" 'BEGIN {printf "%.0f", s * 1e6}'; }
echo "whole program, wall time (median): shapes $(us "$shapes_median") us," \
  "minimal C $(us "$minimal_median") us, ratio $(ratio "$shapes_median" "$minimal_median")" \
  "[<= 1.2]; fastest runs $(us "$shapes_min") and $(us "$minimal_min") us," \
  "ratio $(ratio "$shapes_min" "$minimal_min")"
echo "whole program, peak RSS (median): shapes $shapes_rss KiB, minimal C $minimal_rss KiB," \
  "ratio $(ratio "$shapes_rss" "$minimal_rss") [<= 1.2]"
echo "idle wait, 2 s on a terminal: CPU $idle_cpu_ms ms ($idle_cpu_us us on a CPU)," \
  "$idle_switches context switches, exit status $status"
