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
build=${1:-build/release}
corpus=${2:-$build/zip-corpus}
kvscan=$build/karvelon/kvscan
generator=$build/bench/kvscan_corpus
decoders=$build/bench/decoder_bench
for program in "$kvscan" "$generator" "$decoders"; do
  if [ ! -x "$program" ]; then
    echo "run.sh: $program is missing; build the release preset first" >&2
    exit 2
  fi
done
[ -d "$corpus" ] || "$generator" --zip-heavy "$corpus"

runs=${RUNS:-5}
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# Runs a command RUNS times, its output dropped: "WALL CPU PEAK_KB", the
# medians of the elapsed and CPU seconds and the largest peak.
measure() {
  run=0
  while [ "$run" -lt "$runs" ]; do
    run=$((run + 1))
    # kvscan ends with 1 when it finds something; that is not a failure here.
    /usr/bin/time -f "%e %U %S %M" -o "$times" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$times"
  done | awk '{ wall[NR] = $1; cpu[NR] = $2 + $3; if ($4 > peak) peak = $4 }
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return a[int((n + 1) / 2)]
    }
    END { printf "%s %s %d\n", median(wall, NR), median(cpu, NR), peak }'
}

read_corpus() { find "$corpus" -type f -exec cat {} + >/dev/null; }

# kvscan learns -j with its parallel scan; until then only -j 1 is measured.
if "$kvscan" --help 2>/dev/null | grep -q -- '--jobs'; then
  one_job="-j 1"
  two_jobs=yes
else
  one_job=""
  two_jobs=no
fi

read_corpus
"$kvscan" $one_job "$corpus" >/dev/null 2>&1 || true
set -- $(measure sh -c "find '$corpus' -type f -exec cat {} + >/dev/null")
floor_wall=$1 floor_cpu=$2
set -- $(measure "$kvscan" $one_job "$corpus")
one_wall=$1 one_cpu=$2 one_peak=$3
if [ "$two_jobs" = yes ]; then
  set -- $(measure "$kvscan" -j 2 "$corpus")
  two_wall=$1 two_cpu=$2 two_peak=$3
else
  two_wall=n/a two_cpu=n/a two_peak=n/a
fi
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
  if (tw == "n/a") printf "%-14s %9s %9s %16s %16s %10s\n", "kvscan -j 2", "n/a", "n/a", "n/a", "n/a", "n/a"
  else printf "%-14s %9.2f %9.2f %16.0f %16.0f %10d\n", "kvscan -j 2", tw, tc, mb / tw, mb / tc, tp
  printf "kvscan -j 1 decodes at %.2fx the raw speed of its decoder (%s, %s MB/s per CPU second; goal 0.9x)\n",
         (mb / oc) / raw, name, raw
  if (tw == "n/a") print "kvscan -j 2 against -j 1: n/a (this kvscan has no --jobs)"
  else printf "kvscan -j 2 against -j 1: %.2fx by elapsed time (goal 1.8x)\n", ow / tw
}'
echo
echo "$decoder_report"
