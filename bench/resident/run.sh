#!/bin/sh
# What the resident scanner costs an open(): open()+close() over a tree of
# 20,000 files (a tenth of them programs the filter takes, the rest files it
# skips) with no daemon, on the daemon's first pass, on its cached pass, and
# with --no-ignore-marks (every open answered from the daemon's own cache, as
# a listener without in-kernel ignore marks answers); the start of python3
# (its interpreter and library copied into the tree) 20 times with and without
# the daemon; the daemon's peak RSS with every mark in place; and, as the
# floor of any listener, one that allows every open unread.
#
#   bench/resident/run.sh [BUILD_DIR]        (as root)
#
# Everything happens in a private mount namespace on a tmpfs of its own: the
# daemon marks that tmpfs and nothing else on the machine. Each figure is the
# median of RUNS runs (default 5), each with a fresh daemon for the first pass.
set -eu
build=${1:-build/release}
build=$(cd "$build" && pwd)
if [ "${KV_RESIDENT_BENCH_INSIDE:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "$0: run as root (fanotify, mount)" >&2; exit 2; }
  exec env KV_RESIDENT_BENCH_INSIDE=1 unshare -m --propagation private sh "$0" "$build"
fi
. "$(dirname "$0")/../common.sh"
kvresident=$build/karvelon/kvresident
timer=$build/bench/resident_open_close
floor=$build/bench/resident_allow_all
require_programs "$kvresident" "$timer" "$floor"

root=$(mktemp -d /tmp/kvresident-bench.XXXXXX)
aux=$(mktemp -d /tmp/kvresident-aux.XXXXXX)
mount -t tmpfs -o size=512m kvbench "$root"
daemon=""
cleanup() {
  [ -n "$daemon" ] && kill -KILL "$daemon" 2>/dev/null || true
  umount -l "$root" 2>/dev/null || true
  rm -rf "$root" "$aux"
}
trap cleanup EXIT INT TERM

# The tree: 200 folders of 100 files; every tenth file a small program.
i=0
while [ "$i" -lt 200 ]; do mkdir -p "$root/t/d$i"; i=$((i + 1)); done
python3 - "$root/t" "$aux" <<'PY'
import os, sys
root, aux = sys.argv[1], sys.argv[2]
skipped, scanned = [], []
for n in range(20000):
    folder = os.path.join(root, "d%d" % (n % 200))
    if n % 10 == 0:
        path = os.path.join(folder, "p%d.exe" % n)
        data = b"MZ" + bytes((n * 7 + k) % 251 for k in range(2046))
        scanned.append(path)
    else:
        path = os.path.join(folder, "f%d.%s" % (n, ("txt", "png", "so", "py")[n % 4]))
        data = b"x" * (100 + n % 900)
        skipped.append(path)
    with open(path, "wb") as f:
        f.write(data)
open(os.path.join(aux, "skipped.list"), "w").write("\n".join(skipped) + "\n")
open(os.path.join(aux, "scanned.list"), "w").write("\n".join(scanned) + "\n")
open(os.path.join(aux, "all.list"), "w").write("\n".join(skipped + scanned) + "\n")
PY

# python3 with its library inside the marked tree.
python=$(readlink -f /usr/bin/python3)
pyver=$(basename "$python")
mkdir -p "$root/py/bin" "$root/py/lib"
cp "$python" "$root/py/bin/$pyver"
cp -a "/usr/lib/$pyver" "$root/py/lib/"

printf '[Resident]\nInclude=%s\nThreads=2\n' "$root" > "$aux/resident.ini"

start_daemon() {
  rm -f "$aux/ready"
  "$kvresident" --config "$aux/resident.ini" --socket "$aux/driver.sock" --log "$aux/resident.log" "$@" \
    > "$aux/ready" 2>>"$aux/stderr" &
  daemon=$!
  n=0
  until grep -q ready "$aux/ready" 2>/dev/null; do
    n=$((n + 1)); [ "$n" -lt 300 ] || { echo "$0: kvresident did not start" >&2; cat "$aux/stderr" >&2; exit 1; }
    sleep 0.05
  done
}
stop_daemon() {
  kill -TERM "$daemon"; wait "$daemon" || true; daemon=""
}
# Prints ns per open for LIST (fastest of REPEAT passes) and checks nothing failed.
per_open() {
  set -- $("$timer" "$aux/$1.list" "${2:-1}")
  [ "$3" -eq 0 ] || { echo "$0: $3 opens failed" >&2; exit 1; }
  echo "$2"
}
median() { tr ' ' '\n' | awk "$median_awk"'NF { a[++n] = $1 + 0 } END { print median(a, n) }'; }
python_start() {  # ms for 20 starts
  s=$(date +%s%N)
  k=0; while [ "$k" -lt 20 ]; do "$root/py/bin/$pyver" -c pass; k=$((k + 1)); done
  e=$(date +%s%N)
  echo $(( (e - s) / 1000000 ))
}

# Warm the page cache and dentries.
per_open all 3 >/dev/null

floor_all="" none_skip="" none_scan="" none_all="" first_skip="" first_scan="" cached_all="" 
flag_first_skip="" flag_first_scan="" flag_cached_all="" py_none="" py_first="" py_daemon="" peak=0
run=0
while [ "$run" -lt "$runs" ]; do
  run=$((run + 1))
  none_skip="$none_skip $(per_open skipped 3)"
  none_scan="$none_scan $(per_open scanned 3)"
  none_all="$none_all $(per_open all 3)"
  py_none="$py_none $(python_start)"

  # The floor: a listener that allows every open unread.
  "$floor" "$root" > "$aux/floor-ready" &
  daemon=$!
  until grep -q ready "$aux/floor-ready" 2>/dev/null; do sleep 0.05; done
  floor_all="$floor_all $(per_open all 3)"
  kill -KILL "$daemon"; wait "$daemon" 2>/dev/null || true; daemon=""

  start_daemon
  first_skip="$first_skip $(per_open skipped)"
  first_scan="$first_scan $(per_open scanned)"
  cached_all="$cached_all $(per_open all 3)"
  py_first="$py_first $(python_start)"
  py_daemon="$py_daemon $(python_start)"
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$daemon/status")
  [ "$hwm" -gt "$peak" ] && peak=$hwm
  stop_daemon

  start_daemon --no-ignore-marks
  flag_first_skip="$flag_first_skip $(per_open skipped)"
  flag_first_scan="$flag_first_scan $(per_open scanned)"
  flag_cached_all="$flag_cached_all $(per_open all 3)"
  stop_daemon
done

m() { echo "$1" | median; }
cat <<REPORT
open()+close() over 20,000 files (18,000 the filter skips, 2,000 programs it scans), ns per open, medians of $runs runs:
  no daemon:                        skipped $(m "$none_skip")  scanned $(m "$none_scan")  all $(m "$none_all")
  a listener that allows all:       all $(m "$floor_all")
  daemon, first pass:               skipped $(m "$first_skip")  scanned $(m "$first_scan")
  daemon, cached pass:              all $(m "$cached_all")
  --no-ignore-marks, first pass:    skipped $(m "$flag_first_skip")  scanned $(m "$flag_first_scan")
  --no-ignore-marks, cached pass:   all $(m "$flag_cached_all")
python3 -c pass, 20 starts (ms):    no daemon $(m "$py_none")  first with the daemon $(m "$py_first")  then $(m "$py_daemon")
daemon peak RSS with every mark in place and after the passes: $peak KB
REPORT
if [ -s "$aux/stderr" ]; then echo "daemon said:"; head -n 5 "$aux/stderr"; fi
