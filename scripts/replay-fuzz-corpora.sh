#!/bin/sh
# Runs every fuzzer of a fuzz build once over its seed corpus (build/fuzz/corpora/<name>).
set -eu
build=${1:-build/fuzz}
status=0
for fuzzer in "$build"/fuzzers/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$build/corpora/$name"
  mkdir -p "$corpus"
  echo "== $name over $corpus"
  "$fuzzer" -runs=0 -timeout=60 "$corpus" || status=1
done
exit $status
