#!/bin/sh
# The window's scan against kvscan's: the 20,000-file scan corpus scanned from
# the real main window (window_scan_bench, under Xvfb when xvfb-run is there,
# else Qt's offscreen platform; the window scans with its default threads, one
# per core) and by kvscan -j JOBS (default 2), medians of RUNS runs
# (default 5) each, then the ratio, the window's paint events per run (it kept
# repainting) and the time from Stop to the end of a stopped run.
#
#   bench/window/run.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR is a release build (default build/release); the corpus is the one
# bench/scan/run.sh makes (default BUILD_DIR/scan-corpus), made here if missing;
# any other folder can be named (bench/zip/run.sh's ZIP-heavy corpus).
set -eu
. "$(dirname "$0")/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/scan-corpus}
jobs=${JOBS:-2}
kvscan=$build/karvelon/kvscan
generator=$build/bench/kvscan_corpus
window=$build/bench/window_scan_bench
require_programs "$kvscan" "$generator" "$window"
[ -d "$corpus" ] || "$generator" "$corpus"

output=$(mktemp)
trap 'rm -f "$output"' EXIT

if command -v xvfb-run >/dev/null 2>&1; then
  where="Xvfb"
  set -- xvfb-run -a -s "-screen 0 1024x768x24"
else
  where="offscreen"
  export QT_QPA_PLATFORM=offscreen
  set --
fi

# The window: one process, a warm-up run, then RUNS timed runs and a stopped one.
"$@" "$window" "$corpus" "$((runs + 1))" >"$output" 2>/dev/null || true
window_line=$(awk "$median_awk"'
  /^scan / { n++; if (n > 1) { wall[n - 1] = $2; cpu[n - 1] = $4; paints[n - 1] = $6 } }
  END { m = n - 1; printf "%s %s %s\n", median(wall, m), median(cpu, m), median(paints, m) }' "$output")
stop_ms=$(sed -n 's/^stop //p' "$output")

# kvscan: whole processes, after a warm-up.
"$kvscan" -j "$jobs" "$corpus" >/dev/null 2>&1 || true
kvscan_line=$(measure "$kvscan" -j "$jobs" "$corpus")

set -- $window_line $kvscan_line
awk -v ww="$1" -v wc="$2" -v paints="$3" -v kw="$4" -v kc="$5" -v stop="$stop_ms" -v runs="$runs" \
    -v where="$where" -v corpus="$corpus" -v jobs="$jobs" 'BEGIN {
  if (kw <= 0) kw = 0.01
  if (kc <= 0) kc = 0.01
  printf "corpus: %s; medians of %d runs; window on %s\n", corpus, runs, where
  printf "%-14s %9s %9s\n", "", "wall s", "cpu s"
  printf "%-14s %9.2f %9.2f   (the scan only; %d paint events a run)\n", "window", ww, wc, paints
  printf "%-14s %9.2f %9.2f   (whole process)\n", "kvscan -j " jobs, kw, kc
  printf "window against kvscan: %.2fx by elapsed time, %.2fx by CPU time (goal 1.15x or less)\n", ww / kw, wc / kc
  printf "Stop to the end of the run: %s ms (goal 100 ms or less)\n", stop
}'
