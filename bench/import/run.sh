#!/bin/sh
# kvsig import over a main.cvd and a daily.cvd of the real ones' size and mix
# (about 8.7 million signatures): the elapsed and CPU seconds and the peak
# resident set (medians of RUNS runs, default 3, after a warm-up), against the
# goals of 60 s and 1 GiB.
#
#   bench/import/run.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR is a release build (default build/release); the containers are made
# once in CORPUS_DIR (default BUILD_DIR/clamav-corpus).
set -eu
RUNS=${RUNS:-3}
. "$(dirname "$0")/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/clamav-corpus}
kvsig=$build/bin/kvsig
generator=$build/bench/clamav_corpus
require_programs "$kvsig" "$generator"
[ -f "$corpus/daily.cvd" ] || "$generator" "$corpus"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$kvsig" import --from "$corpus" -o "$out" | tail -n 12
set -- $(measure "$kvsig" import --from "$corpus" -o "$out")
ls -l "$out/imported.kvi" | awk '{ printf "imported.kvi: %.1f MB\n", $5 / 1e6 }'
awk -v wall="$1" -v cpu="$2" -v peak="$3" 'BEGIN {
  printf "kvsig import: %.1f s elapsed, %.1f s CPU, peak RSS %.0f MiB (goals: under 60 s, under 1024 MiB)\n",
         wall, cpu, peak / 1024
}'
