#!/bin/sh
# kvscan with an imported set of 6.6 million random MD5 hashes (a ClamAV main
# database's worth) against kvscan without one, over the 20,000-file corpus
# of bench/scan, and the time the set takes to load. Goal: at most 1.3x the
# time without the set; loading well under 50 ms.
#
#   bench/imported_scan/run.sh [BUILD_DIR [CORPUS_DIR]]
#
# BUILD_DIR is a release build (default build/release); the corpus (default
# BUILD_DIR/scan-corpus) and the set (BUILD_DIR/imported-bench/) are made once.
# Both scans read a program folder of their own, alike but for imported.kvi.
# COUNT (default 6600000) sets the number of hashes, JOBS (default 1) -j;
# ALL_FILES=1 scans every file of the corpus (--all-files), not only the
# extensions of the filter.
set -eu
. "$(dirname "$0")/../common.sh"
build=${1:-build/release}
corpus=${2:-$build/scan-corpus}
count=${COUNT:-6600000}
jobs=${JOBS:-1}
scope=
[ "${ALL_FILES:-0}" = 1 ] && scope=--all-files
kvscan=$build/karvelon/kvscan
generator=$build/bench/kvscan_corpus
random_set=$build/bench/kvscan_random_set
set_load=$build/bench/kvscan_set_load
require_programs "$kvscan" "$generator" "$random_set" "$set_load"
[ -d "$corpus" ] || "$generator" "$corpus"

work=$build/imported-bench
plain=$work/plain
imported=$work/imported-$count
for folder in "$plain" "$imported"; do
  mkdir -p "$folder"
  for file in Matrix.DLL Virus.seq tbl02.dir tbl02 tbl02.nam virus.lst langua.ge; do
    cp "$build/karvelon/$file" "$folder/"
  done
done
[ -f "$imported/imported.kvi" ] || "$random_set" "$imported" "$count"
set_bytes=$(stat -c %s "$imported/imported.kvi")

# The set in the page cache, as it is after the first scan of a session.
"$kvscan" -f "$imported" -j "$jobs" $scope "$corpus" >/dev/null 2>&1 || true
set -- $(measure "$kvscan" -f "$plain" -j "$jobs" $scope "$corpus")
plain_seconds=$1 plain_cpu=$2 plain_peak=$3
set -- $(measure "$kvscan" -f "$imported" -j "$jobs" $scope "$corpus")
set_seconds=$1 set_cpu=$2 set_peak=$3
set -- $(measure "$kvscan" -f "$plain" --version)
version_plain=$1
set -- $(measure "$kvscan" -f "$imported" --version)
version_set=$1
load=$("$set_load" "$imported")
found_plain=$("$kvscan" -l 2 -f "$plain" -j "$jobs" $scope "$corpus" 2>/dev/null | sed -n 's/^Viruses found: //p' | tail -n 1) || true
found_set=$("$kvscan" -l 2 -f "$imported" -j "$jobs" $scope "$corpus" 2>/dev/null | sed -n 's/^Viruses found: //p' | tail -n 1) || true

awk -v scope="$scope" -v count="$count" -v bytes="$set_bytes" -v jobs="$jobs" \
    -v ps="$plain_seconds" -v pc="$plain_cpu" -v pp="$plain_peak" \
    -v ss="$set_seconds" -v sc="$set_cpu" -v sp="$set_peak" \
    -v vp="$version_plain" -v vs="$version_set" -v load="$load" -v fp="$found_plain" -v fs="$found_set" 'BEGIN {
  if (ps <= 0) ps = 0.01
  if (pc <= 0) pc = 0.01
  printf "set: %d random MD5 hashes, %.1f MB (kvscan -j %d %s)\n", count, bytes / 1e6, jobs, scope
  printf "without the set: %6.2f s   cpu %6.2f s   peak %7d KB   viruses found %s\n", ps, pc, pp, fp
  printf "with the set:    %6.2f s   cpu %6.2f s   peak %7d KB   viruses found %s\n", ss, sc, sp, fs
  printf "ratio: %.2fx by elapsed time, %.2fx by CPU time (goal: at most 1.3x)\n", ss / ps, sc / pc
  printf "kvscan --version: %.3f s without the set, %.3f s with it\n", vp, vs
  printf "loading the set: %s\n", load
}'
