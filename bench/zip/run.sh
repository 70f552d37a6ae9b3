#!/bin/sh
# ZIP-heavy scan speed, side by side in one run: the I/O floor (reading every
# archive of the corpus whole), kvscan -j 1 and -j 2 over the corpus, and the
# raw DEFLATE decoders on the same members (decoder_bench), then kvscan's
# decoding rate against the reader's decoder and -j 2 against -j 1.
#
#   bench/zip/run.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR is a release build (default build/release); the corpus is made
# once in CORPUS_DIR (default BUILD_DIR/zip-corpus, about 320 MB of archives,
# 727 MB decoded). After a warm-up every command reads from the page cache;
# each runs RUNS times (default 5) and the medians are shown. The machine may
# be shared: the CPU seconds (user + system) are the steadier figure, and the
# rates are given by both.
set -eu
. "$(dirname "$0")/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/zip-corpus}
kvscan=$build/karvelon/kvscan
generator=$build/bench/kvscan_corpus
decoders=$build/bench/decoder_bench
require_programs "$kvscan" "$generator" "$decoders"
[ -d "$corpus" ] || "$generator" --zip-heavy "$corpus"

read_corpus() { find "$corpus" -type f -exec cat {} + >/dev/null; }

read_corpus
"$kvscan" -j 1 "$corpus" >/dev/null 2>&1 || true
set -- $(measure sh -c "find '$corpus' -type f -exec cat {} + >/dev/null")
floor_wall=$1 floor_cpu=$2
set -- $(measure "$kvscan" -j 1 "$corpus")
one_wall=$1 one_cpu=$2 one_peak=$3
set -- $(measure "$kvscan" -j 2 "$corpus")
two_wall=$1 two_cpu=$2 two_peak=$3
decoder_report=$("$decoders" "$corpus" "$runs")
decoded=$(echo "$decoder_report" | sed -n 's/^decoded bytes: //p')
reader_raw=$(echo "$decoder_report" | awk '/the reader.s/ { print $2 }')
reader_name=$(echo "$decoder_report" | awk '/the reader.s/ { print $1 }')

echo "corpus: $corpus ($(du -sm "$corpus" | cut -f1) MB of archives, $decoded bytes decoded); medians of $runs runs"
awk -v d="$decoded" -v fw="$floor_wall" -v fc="$floor_cpu" -v ow="$one_wall" -v oc="$one_cpu" -v op="$one_peak" \
    -v tw="$two_wall" -v tc="$two_cpu" -v tp="$two_peak" -v raw="$reader_raw" -v name="$reader_name" 'BEGIN {
  mb = d / 1e6
  printf "%-14s %9s %9s %16s %16s %10s\n", "", "wall s", "cpu s", "MB/s decoded wall", "MB/s decoded cpu", "peak KB"
  printf "%-14s %9.2f %9.2f %16s %16s %10s\n", "I/O floor", fw, fc, "-", "-", "-"
  printf "%-14s %9.2f %9.2f %16.0f %16.0f %10d\n", "kvscan -j 1", ow, oc, mb / ow, mb / oc, op
  printf "%-14s %9.2f %9.2f %16.0f %16.0f %10d\n", "kvscan -j 2", tw, tc, mb / tw, mb / tc, tp
  printf "kvscan -j 1 decodes at %.2fx the raw speed of its decoder (%s, %s MB/s per CPU second; goal 0.9x)\n",
         (mb / oc) / raw, name, raw
  printf "kvscan -j 2 against -j 1: %.2fx by elapsed time (goal 1.8x)\n", ow / tw
}'
echo
echo "$decoder_report"
