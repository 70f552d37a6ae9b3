#!/bin/sh
# Runs every fuzzer of a fuzz build once over its seed corpus (build/fuzz/corpora/<name>)
# and the corpus kept in the repository (fuzz/corpora/<name>, grown by make fuzz-long).
set -eu
build=${1:-build/fuzz}
repo=$(cd "$(dirname "$0")/.." && pwd)
status=0
for fuzzer in "$build"/fuzzers/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$build/corpora/$name"
  kept="$repo/fuzz/corpora/$name"
  mkdir -p "$corpus"
  set -- "$corpus"
  [ -d "$kept" ] && set -- "$@" "$kept"
  echo "== $name over $*"
  "$fuzzer" -runs=0 -timeout=60 "$@" || status=1
done
exit $status
