# What the benchmark scripts share; they source it. Every figure is a median
# over RUNS runs (default 5) after a warm-up, so one disturbed run on a shared
# machine does not decide it.

runs=${RUNS:-5}

# An awk function: the median of a[1..n].
median_awk='function median(a, n,   i, j, t) {
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
  return a[int((n + 1) / 2)]
}'

# Stops the script when a program it needs has not been built.
require_programs() {
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "$0: $program is missing; build the release preset first" >&2
      exit 2
    fi
  done
}

# Runs a command RUNS times, its output dropped, and prints "WALL CPU PEAK_KB":
# the medians of the elapsed and the CPU (user + system) seconds, and the
# largest peak resident set.
measure() {
  times=$(mktemp)
  run=0
  while [ "$run" -lt "$runs" ]; do
    run=$((run + 1))
    # kvscan ends with 1 when it finds something; that is not a failure here.
    /usr/bin/time -f "%e %U %S %M" -o "$times" "$@" >/dev/null 2>&1 || true
    tail -n 1 "$times"
  done | awk "$median_awk"'
    { wall[NR] = $1; cpu[NR] = $2 + $3; if ($4 > peak) peak = $4 }
    END { printf "%s %s %d\n", median(wall, NR), median(cpu, NR), peak }'
  rm -f "$times"
}
