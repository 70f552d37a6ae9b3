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
# read from the page cache; each runs RUNS times (default 5) and the medians
# count. On a busy machine the CPU seconds (user + system) are the
# steadier figure, so both are shown.
set -eu
. "$(dirname "$0")/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/scan-corpus}
kvscan=$build/karvelon/kvscan
floor=$build/bench/scan_floor
generator=$build/bench/kvscan_corpus
require_programs "$kvscan" "$floor" "$generator"
[ -d "$corpus" ] || "$generator" "$corpus"

"$floor" "$corpus" >/dev/null
files=$("$floor" "$corpus" | cut -d' ' -f1)
seen=$("$kvscan" -l 2 "$corpus" 2>/dev/null | sed -n 's/^Files seen: //p' | head -n 1) || true

set -- $(measure "$floor" "$corpus")
floor_seconds=$1 floor_cpu=$2 floor_peak=$3
set -- $(measure "$kvscan" "$corpus")
kvscan_seconds=$1 kvscan_cpu=$2 kvscan_peak=$3
set -- $(measure "$kvscan" "$corpus/d0")
small_peak=$3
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
