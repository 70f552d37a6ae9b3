#!/bin/sh
# Scan speed: kvscan's files per second beside the I/O floor's (a program that
# only opens each file and reads its first and last 4000 bytes), and kvscan's
# peak memory over a tenth of the corpus and over the whole of it, which must
# not grow with the number of files.
#
#   bench/scan/run.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR is a release build (default build/release); the corpus is made once
# in CORPUS_DIR (default BUILD_DIR/scan-corpus). After a warm-up both programs
# read from the page cache; each runs RUNS times (default 5) and its fastest
# run counts. On a busy machine the CPU seconds (user + system) are the
# steadier figure, so both are shown.
set -eu
build=${1:-build/release}
corpus=${2:-$build/scan-corpus}
kvscan=$build/karvelon/kvscan
floor=$build/bench/scan_floor
generator=$build/bench/kvscan_corpus
for program in "$kvscan" "$floor" "$generator"; do
  if [ ! -x "$program" ]; then
    echo "run.sh: $program is missing; build the release preset first" >&2
    exit 2
  fi
done
[ -d "$corpus" ] || "$generator" "$corpus"

times=$(mktemp)
trap 'rm -f "$times"' EXIT

runs=${RUNS:-5}

# Runs a command, its output dropped: "BEST_SECONDS PEAK_KB BEST_CPU_SECONDS".
measure() {
  run=0
  while [ "$run" -lt "$runs" ]; do
    run=$((run + 1))
    # kvscan ends with 1 when it finds something, which is expected here.
    /usr/bin/time -f "%e %M %U %S" -o "$times" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$times"
  done | awk 'NR == 1 || $1 < best { best = $1 } NR == 1 || $3 + $4 < cpu { cpu = $3 + $4 }
              $2 > peak { peak = $2 } END { print best, peak, cpu }'
}

"$floor" "$corpus" >/dev/null
files=$("$floor" "$corpus" | cut -d' ' -f1)
seen=$("$kvscan" -l 2 "$corpus" 2>/dev/null | sed -n 's/^Files seen: //p' | head -n 1) || true

set -- $(measure "$floor" "$corpus")
floor_seconds=$1 floor_peak=$2 floor_cpu=$3
set -- $(measure "$kvscan" "$corpus")
kvscan_seconds=$1 kvscan_peak=$2 kvscan_cpu=$3
set -- $(measure "$kvscan" "$corpus/d0")
small_peak=$2
small_files=$("$floor" "$corpus/d0" | cut -d' ' -f1)

awk -v files="$files" -v seen="$seen" -v fs="$floor_seconds" -v ks="$kvscan_seconds" \
    -v fc="$floor_cpu" -v kc="$kvscan_cpu" \
    -v fp="$floor_peak" -v kp="$kvscan_peak" -v sp="$small_peak" -v sf="$small_files" 'BEGIN {
  if (fs <= 0) fs = 0.01
  if (ks <= 0) ks = 0.01
  if (fc <= 0) fc = 0.01
  if (kc <= 0) kc = 0.01
  printf "files: %d (kvscan saw %s)\n", files, seen
  printf "floor:  %6.2f s %8.0f files/s   cpu %6.2f s %8.0f files/s   peak %6d KB\n", fs, files / fs, fc, files / fc, fp
  printf "kvscan: %6.2f s %8.0f files/s   cpu %6.2f s %8.0f files/s   peak %6d KB (%d KB over %d files)\n",
         ks, files / ks, kc, files / kc, kp, sp, sf
  printf "ratio:  %.0f%% of the floor by elapsed time, %.0f%% by CPU time (goal: 80%% or more)\n",
         100 * fs / ks, 100 * fc / kc
}'
