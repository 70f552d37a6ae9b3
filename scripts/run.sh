#!/bin/sh
# Starts the program from the ready program folder of the release build. On a
# machine without a display the window cannot open, so the headless scanner
# scans the home folder instead and its report is printed.
set -eu
cd "$(dirname "$0")/.."
folder=build/release/karvelon
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$folder/karvelon"
fi
echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): the window cannot open."
echo "Scanning ${HOME} with the headless scanner instead: $folder/kvscan ${HOME}"
status=0
"$folder/kvscan" "${HOME}" || status=$?
# 1 means something was found: the scan itself worked.
[ "$status" -le 1 ] || exit "$status"
