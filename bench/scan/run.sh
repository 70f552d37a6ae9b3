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
# read from the page cache; each runs three times and its fastest run counts.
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

# Three runs of a command, its output dropped: "BEST_SECONDS PEAK_KB".
measure() {
  for run in 1 2 3; do
    # kvscan ends with 1 when it finds something, which is expected here.
    /usr/bin/time -f "%e %M" -o "$times" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$times"
  done | awk 'NR == 1 || $1 < best { best = $1 } $2 > peak { peak = $2 } END { print best, peak }'
}

"$floor" "$corpus" >/dev/null
files=$("$floor" "$corpus" | cut -d' ' -f1)
seen=$("$kvscan" -l 2 "$corpus" 2>/dev/null | sed -n 's/^Files seen: //p' | head -n 1) || true

set -- $(measure "$floor" "$corpus")
floor_seconds=$1 floor_peak=$2
set -- $(measure "$kvscan" "$corpus")
kvscan_seconds=$1 kvscan_peak=$2
set -- $(measure "$kvscan" "$corpus/d0")
small_peak=$2
small_files=$("$floor" "$corpus/d0" | cut -d' ' -f1)

awk -v files="$files" -v seen="$seen" -v fs="$floor_seconds" -v ks="$kvscan_seconds" \
    -v fp="$floor_peak" -v kp="$kvscan_peak" -v sp="$small_peak" -v sf="$small_files" 'BEGIN {
  if (fs <= 0) fs = 0.01
  if (ks <= 0) ks = 0.01
  printf "files: %d (kvscan saw %s)\n", files, seen
  printf "floor:  %8.2f s %10.0f files/s   peak %6d KB\n", fs, files / fs, fp
  printf "kvscan: %8.2f s %10.0f files/s   peak %6d KB (%d KB over %d files)\n", ks, files / ks, kp, sp, sf
  printf "ratio:  %.0f%% of the floor (goal: 80%% or more)\n", 100 * fs / ks
}'
