#!/bin/sh
# Takes the screenshots shown in README.md: the main window's five pages, the
# report after a scan and the enlarged report. The window runs under Xvfb over
# a throw-away program folder and settings, scanning a sample folder made here
# with the EICAR anti-virus test file (harmless by design), plain and zipped.
#
#   scripts/screenshots.sh            # build folder build/release
#   KV_BUILD_DIR=build/x scripts/screenshots.sh
set -eu
cd "$(dirname "$0")/.."
build=${KV_BUILD_DIR:-build/release}
out=docs/screenshots

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target karvelon karvelon_screenshots

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/config/karvelon" "$work/home" "$work/sample/downloads" "$out"
for file in Matrix.DLL Virus.seq tbl02.dir tbl02 tbl02.nam virus.lst langua.ge St2.bmp 40.bmp; do
  cp "$build/karvelon/$file" "$work/program/"
done

# The sample: the test file, an archive holding it, a letter that is not
# scanned, and a download folder for the Internet page.
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$work/sample/eicar.com"
(cd "$work/sample" && zip -q eicar.zip eicar.com)
printf 'Nothing to see here.\n' >"$work/sample/letter.txt"
printf '%s/sample/\r\n' "$work" >"$work/program/List.cfg"
printf '%s/sample/downloads/\r\n' "$work" >"$work/program/auto.cfg"
# English texts, and no log written into the sample.
printf '[Langue]\r\nSetup=2\r\n[SaveLog]\r\nActive=0\r\n' >"$work/config/karvelon/KARVELON.INI"

HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/bin/karvelon_screenshots" "$work/program" "$out"
