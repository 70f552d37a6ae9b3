#!/bin/sh
# Takes the screenshots shown in README.md: the main window's five pages, the
# schedule's and internet mode's toggles on, the report after a scan, the
# enlarged report, the report page after the question that follows a scan, and
# a first start in English and in German, the language chosen by the locale (no
# language in the settings), each window dumped with xwd. The window runs under Xvfb over
# a throw-away program folder and settings, scanning a sample folder made here
# with the EICAR anti-virus test file (harmless by design), plain and zipped.
# The update page shows an upgrade from a local FTP server (Debian's
# pyftpdlib) serving a release signed with the build's own update key.
#
#   scripts/screenshots.sh            # build folder build/release
#   KV_BUILD_DIR=build/x scripts/screenshots.sh
set -eu
cd "$(dirname "$0")/.."
build=${KV_BUILD_DIR:-build/release}
out=docs/screenshots

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target karvelon karvelon_screenshots kvrelease kvsig

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/config/karvelon" "$work/home" "$work/sample/downloads" "$out"
for file in Matrix.DLL Virus.seq tbl02.dir tbl02 tbl02.nam virus.lst langua.ge St2.bmp 40.bmp manual-en.html manual-it.html; do
  cp "$build/karvelon/$file" "$work/program/"
done

# An imported set in the program folder, for the Viruslist page and the About
# box: a small loose database of whole-file MD5 hashes (the EICAR test file's
# and made-up ones), imported as a user would import freshclam's.
mkdir -p "$work/clamav"
{
  printf '44d88612fea8a8f36de82e1278abb02f:68:Eicar-Test-Signature\n'
  for i in $(seq 1 40); do
    printf '%s:%d:Karvelon.Sample-%d\n' "$(printf 'sample %d' "$i" | md5sum | cut -d' ' -f1)" $((1000 + i)) "$i"
  done
} >"$work/clamav/sample.hdb"
"$build/bin/kvsig" import --from "$work/clamav" -o "$work/program" >/dev/null

# The sample: the test file, an archive holding it, a letter that is not
# scanned, and a download folder for the Internet page.
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' >"$work/sample/eicar.com"
(cd "$work/sample" && zip -q eicar.zip eicar.com)
printf 'Nothing to see here.\n' >"$work/sample/letter.txt"
printf '%s/sample/\r\n' "$work" >"$work/program/List.cfg"
printf '%s/sample/downloads/\r\n' "$work" >"$work/program/auto.cfg"
# A release on a local FTP server for the update page.
mkdir -p "$work/ftp"
printf 'Karvelon on Linux.\n' >"$work/NEWS.TXT"
printf 'Signatures of this week.\r\nThe new files are in place.\r\n' >"$work/notes.txt"
"$build/bin/kvrelease" pack --key "$build/update-key/secret.key" --text "$work/notes.txt" -o "$work/ftp" \
  "$work/NEWS.TXT" "$build/karvelon/langua.ge"
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p 0 -d "$work/ftp" -u ftp -P guest 2>"$work/ftp.log" &
ftp_pid=$!
trap 'kill "$ftp_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=
for _ in $(seq 50); do
  port=$(sed -n 's/.*starting FTP server on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/ftp.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/ftp.log" >&2; echo "pyftpdlib did not start" >&2; exit 1; }

# English texts, no log written into the sample, and the local update server.
printf '[Langue]\r\nSetup=2\r\n[SaveLog]\r\nActive=0\r\n[Update]\r\nServer=127.0.0.1\r\nPort=%s\r\n' "$port" \
  >"$work/config/karvelon/KARVELON.INI"

HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/bin/karvelon_screenshots" "$work/program" "$out"

# A first start: no settings file, so the locale names the language.
for locale in en_US.UTF-8:en de_DE.UTF-8:de; do
  mkdir -p "$work/first-${locale#*:}"
  HOME="$work/home" XDG_CONFIG_HOME="$work/first-${locale#*:}" XDG_RUNTIME_DIR="$work" \
    LC_ALL= LC_MESSAGES= LANG="${locale%:*}" \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bin/karvelon_screenshots" "$work/program" "$out" --first-start "first-start-${locale#*:}"
done

# The windows captured from the X server with xwd, as PNG pictures.
for shot in "$out"/*.xwd; do
  xwdtopnm "$shot" 2>/dev/null | pnmtopng >"${shot%.xwd}.png"
  rm -f "$shot"
done
