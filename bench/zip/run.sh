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
#
# WHOLE_BUILD names a second release build configured with
# -DKV_INFLATE=libdeflate: its kvscan -j 1 and -j 2 (the whole-member path)
# run beside the first build's, in the same rounds, and its decoder_bench
# (which holds zlib and libdeflate) gives the decoder figures.
set -eu
. "$(dirname "$0")/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/zip-corpus}
kvscan=$build/karvelon/kvscan
generator=$build/bench/kvscan_corpus
decoders=$build/bench/decoder_bench
whole=${WHOLE_BUILD:-}
if [ -n "$whole" ]; then
  decoders=$whole/bench/decoder_bench
  require_programs "$whole/karvelon/kvscan"
fi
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
if [ -n "$whole" ]; then
  set -- $(measure "$whole/karvelon/kvscan" -j 1 "$corpus")
  wone_wall=$1 wone_cpu=$2 wone_peak=$3
  set -- $(measure "$whole/karvelon/kvscan" -j 2 "$corpus")
  wtwo_wall=$1 wtwo_cpu=$2 wtwo_peak=$3
fi
decoder_report=$("$decoders" "$corpus" "$runs")
decoded=$(echo "$decoder_report" | sed -n 's/^decoded bytes: //p')
reader_raw=$(echo "$decoder_report" | awk '/the reader.s/ { print $2 }')
reader_name=$(echo "$decoder_report" | awk '/the reader.s/ { print $1 }')
if [ -n "$whole" ]; then
  # The first build's kvscan streams with zlib.
  reader_raw=$(echo "$decoder_report" | awk '$1 == "zlib" { print $2 }')
  reader_name=zlib
fi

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
if [ -n "$whole" ]; then
  awk -v d="$decoded" -v ow="$one_wall" -v oc="$one_cpu" -v tw="$two_wall" -v tc="$two_cpu" \
      -v w1w="$wone_wall" -v w1c="$wone_cpu" -v w1p="$wone_peak" -v w2w="$wtwo_wall" -v w2c="$wtwo_cpu" \
      -v w2p="$wtwo_peak" 'BEGIN {
    mb = d / 1e6
    printf "%-14s %9.2f %9.2f %16.0f %16.0f %10d   (whole-member path)\n", "kvscan -j 1", w1w, w1c, mb / w1w, mb / w1c, w1p
    printf "%-14s %9.2f %9.2f %16.0f %16.0f %10d   (whole-member path)\n", "kvscan -j 2", w2w, w2c, mb / w2w, mb / w2c, w2p
    printf "whole-member path against zlib: -j 1 %.2fx, -j 2 %.2fx by elapsed time; %.2fx, %.2fx by CPU time\n",
           ow / w1w, tw / w2w, oc / w1c, tc / w2c
  }'
fi
echo
echo "$decoder_report"
