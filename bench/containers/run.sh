#!/bin/sh
# Container scan speed, side by side in one run: libarchive's own extraction
# to nothing (bsdtar -xOf, the floor: the decoding alone), kvscan -j 1 and
# -j 2 with --all-files (every member decoded and matched), and clamscan on
# the same archives with a one-line database of our own (it unpacks and
# scans every member all the same).
#
#   bench/containers/run.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR is a release build (default build/release); the corpus is made
# once in CORPUS_DIR (default BUILD_DIR/container-corpus) by make-corpus.sh.
# After a warm-up every command reads from the page cache; each runs RUNS
# times (default 5) and the medians are shown. The goal: kvscan -j 1 at
# least 0.8x the floor's speed.
set -eu
here=$(dirname "$0")
. "$here/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/container-corpus}
kvscan=$build/karvelon/kvscan
require_programs "$kvscan"
for tool in bsdtar clamscan; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -d "$corpus" ] || "$here/make-corpus.sh" "$corpus"

database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
# One MD5 that matches nothing: clamscan refuses to start without a database.
echo "00000000000000000000000000000000:1:Bench.Nothing" > "$database/bench.hdb"

floor() { for archive in "$corpus"/*; do bsdtar -xOf "$archive" >/dev/null; done; }
decoded=$(for archive in "$corpus"/*; do bsdtar -xOf "$archive"; done | wc -c)

floor
"$kvscan" -j 1 --all-files "$corpus" >/dev/null 2>&1 || true
set -- $(measure sh -c "for a in '$corpus'/*; do bsdtar -xOf \"\$a\" >/dev/null; done")
floor_wall=$1 floor_cpu=$2
set -- $(measure "$kvscan" -j 1 --all-files "$corpus")
one_wall=$1 one_cpu=$2 one_peak=$3
set -- $(measure "$kvscan" -j 2 --all-files "$corpus")
two_wall=$1 two_cpu=$2 two_peak=$3
set -- $(measure clamscan --no-summary -d "$database" -r "$corpus")
clam_wall=$1 clam_cpu=$2 clam_peak=$3

echo "corpus: $corpus ($(du -sm "$corpus" | cut -f1) MB of archives, $decoded bytes decoded); medians of $runs runs"
awk -v d="$decoded" -v fw="$floor_wall" -v fc="$floor_cpu" -v ow="$one_wall" -v oc="$one_cpu" -v op="$one_peak" \
    -v tw="$two_wall" -v tc="$two_cpu" -v tp="$two_peak" -v cw="$clam_wall" -v cc="$clam_cpu" -v cp="$clam_peak" 'BEGIN {
  mb = d / 1e6
  printf "%-22s %9s %9s %18s %10s\n", "", "wall s", "cpu s", "MB/s decoded wall", "peak KB"
  printf "%-22s %9.2f %9.2f %18.0f %10s\n", "bsdtar -xOf (floor)", fw, fc, mb / fw, "-"
  printf "%-22s %9.2f %9.2f %18.0f %10d\n", "kvscan -j 1", ow, oc, mb / ow, op
  printf "%-22s %9.2f %9.2f %18.0f %10d\n", "kvscan -j 2", tw, tc, mb / tw, tp
  printf "%-22s %9.2f %9.2f %18.0f %10d\n", "clamscan", cw, cc, mb / cw, cp
  printf "kvscan -j 1 at %.2fx the floor by elapsed time, %.2fx by CPU time (goal 0.8x)\n", fw / ow, fc / oc
  printf "kvscan -j 2 at %.2fx the floor; clamscan at %.2fx\n", fw / tw, fw / cw
}'
