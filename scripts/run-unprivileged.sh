#!/bin/sh
# Runs the test cases that only mean something for an ordinary user (a folder
# without access, a read-only folder: the superuser passes through both) as
# one, and fails when any of them is skipped or fails.
#
# As root (CI runs the suite as root on a fresh machine) a throw-away system
# user is made for the run and removed afterwards; the test programs and the
# leak suppressions are copied to a private folder of that user, since the
# checkout may lie where it cannot reach (under /root). As anyone else the
# cases simply run as that user.
#
# Usage: run-unprivileged.sh [--lsan-suppressions FILE] CASE PROGRAM [CASE PROGRAM...]
#   CASE is a gtest filter (Suite.Name), PROGRAM the test program holding it.
set -eu

suppressions=
if [ "${1:-}" = --lsan-suppressions ]; then
  suppressions=$2
  shift 2
fi
[ $# -ge 2 ] && [ $(($# % 2)) -eq 0 ] || { echo "usage: $0 [--lsan-suppressions FILE] CASE PROGRAM..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kvunpriv-XXXXXX")
user=
cleanup() {
  rm -rf "$work"
  if [ -n "$user" ]; then userdel "$user" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

if [ -n "$suppressions" ]; then
  cp "$suppressions" "$work/lsan.supp"
  export LSAN_OPTIONS="suppressions=$work/lsan.supp"
fi

run_as() {
  if [ -z "$user" ]; then
    "$@"
  else
    # A fresh environment but for what the tests need; no supplementary groups.
    setpriv --reuid="$user" --regid="$user" --clear-groups -- \
      env -i PATH=/usr/bin:/bin HOME="$work" TMPDIR="$work" \
      QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
      LSAN_OPTIONS="${LSAN_OPTIONS:-}" "$@"
  fi
}

if [ "$(id -u)" -eq 0 ]; then
  user=kvtest$$
  useradd --system --no-create-home --home-dir "$work" --shell /usr/sbin/nologin --user-group "$user"
  chown "$user:$user" "$work"
  chmod 0700 "$work"
fi

status=0
while [ $# -gt 0 ]; do
  case=$1
  program=$2
  shift 2
  if [ -n "$user" ]; then
    copy="$work/$(basename "$program")"
    cp "$program" "$copy"
    chown "$user:$user" "$copy"
    program=$copy
  fi
  echo "== $case as $(if [ -n "$user" ]; then echo "throw-away user $user"; else id -un; fi)"
  if ! out=$(run_as "$program" --gtest_filter="$case" 2>&1); then
    echo "$out"
    echo "FAILED: $case" >&2
    status=1
    continue
  fi
  echo "$out" | grep -E '^\[ +(OK|SKIPPED|FAILED) +\]' || true
  if ! echo "$out" | grep -q "^\[       OK \] $case "; then
    echo "$out"
    echo "NOT RUN: $case (skipped or not found)" >&2
    status=1
  fi
done
exit $status
