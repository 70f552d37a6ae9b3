#!/bin/sh
# The imported set's figures (bench/README.md): load time of a full-size set
# and the file check's hashing speed. Needs a release build and about 1.5 GB of
# free space in the scratch folder (default /tmp); removes what it wrote.
#   bench/imported/run.sh build/release [SCRATCH-FOLDER]
set -eu
build=${1:-build/release}
scratch=$(mktemp -d "${2:-/tmp}/kv-imported-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
bench="$build/bench/imported_bench"
[ -x "$build/bench/hashing_bench" ] && "$build/bench/hashing_bench" 256 5
/usr/bin/time -f "load bench: %e s elapsed, %U+%S CPU s, peak RSS %M KB" "$bench" load "$scratch" 101
"$bench" hashing "$scratch" 5
