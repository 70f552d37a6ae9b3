#!/bin/sh
# Fuzzes every target of a fuzz build for FUZZ_SECONDS (default 600) each, one
# at a time, the riskiest readers first, and merges what adds coverage into the
# corpus kept in the repository (fuzz/corpora/<name>). Findings stay in
# BUILD/fuzz-long/<name>/ (crash-*, timeout-*, oom-*), the run's log beside them.
#
#   scripts/fuzz-long.sh [BUILD] [FUZZER...]    (default build/fuzz, every fuzzer)
#
# Each target's input size limit comes from BUILD/fuzzers/<name>.options.
# Exit status 1 when a target stopped on a finding.
set -eu
build=${1:-build/fuzz}
[ $# -gt 0 ] && shift
seconds=${FUZZ_SECONDS:-600}
repo=$(cd "$(dirname "$0")/.." && pwd)

# The differential decoder target compares zlib with a decoder we did not
# adopt because this target found them differing; it is run by name.
by_name_only="inflate_differential_fuzzer"
first="zip_reader_fuzzer archive_reader_fuzzer compound_fuzzer document_fuzzer database_fuzzer ftp_reply_fuzzer
       support_file_fuzzer package_script_fuzzer profile_fuzzer"
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=""
  for name in $first; do [ -x "$build/fuzzers/$name" ] && targets="$targets $name"; done
  for fuzzer in "$build"/fuzzers/*; do
    name=$(basename "$fuzzer")
    [ -x "$fuzzer" ] || continue
    case " $targets $by_name_only " in *" $name "*) ;; *) targets="$targets $name" ;; esac
  done
fi

status=0
for name in $targets; do
  fuzzer="$build/fuzzers/$name"
  seeds="$build/corpora/$name"
  kept="$repo/fuzz/corpora/$name"
  work="$build/fuzz-long/$name"
  options=$(cat "$build/fuzzers/$name.options" 2>/dev/null || true)
  rm -rf "$work/new" "$work/merged"
  mkdir -p "$work/new" "$work/merged" "$seeds" "$kept"

  echo "== $name for ${seconds}s ($options)"
  # New inputs go to the first folder; the seeds and the kept corpus are read.
  # shellcheck disable=SC2086
  if ! "$fuzzer" $options -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/new" "$kept" "$seeds" >"$work/log" 2>&1; then
    echo "   FINDING: see $work/log and $work/"
    status=1
  fi
  grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|^stat::(number_of_executed_units|average_exec_per_sec)' "$work/log" | tail -4 | sed 's/^/   /'

  # Minimise: what the seeds and the kept corpus cover stays as it is; a new
  # input is kept only when it reaches code they do not (edges, without the
  # hit counts, which would keep many large near-copies).
  cp "$seeds"/* "$kept"/* "$work/merged/" 2>/dev/null || true
  # shellcheck disable=SC2086
  "$fuzzer" $options -merge=1 -use_counters=0 -timeout=30 -rss_limit_mb=2560 "$work/merged" "$work/new" \
      >"$work/merge.log" 2>&1 ||
    { echo "   merge failed: see $work/merge.log"; status=1; }
  added=0
  for input in "$work/merged"/*; do
    file=$(basename "$input")
    [ -e "$seeds/$file" ] || [ -e "$kept/$file" ] || { cp "$input" "$kept/"; added=$((added + 1)); }
  done
  echo "   corpus: $added added; kept $(ls "$kept" | wc -l) files, $(du -sb "$kept" | cut -f1) bytes"
done
exit $status
