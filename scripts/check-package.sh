#!/bin/sh
# Installs the Debian package that `make package` made, on this machine (as
# root), and checks it: the installed kvscan on the PATH finds the EICAR
# anti-virus test file (exit status 1), the menu entry is valid, the import's
# systemd units and kvsig are installed and the units are sound, and the
# installed kvsig imports a small database made here into /var/lib/karvelon,
# whose set the installed kvscan then uses.
set -eu
cd "$(dirname "$0")/.."
deb=$(ls build/release/package/karvelon_*.deb)
echo "dpkg -i $deb"
if ! dpkg -i "$deb"; then
  # Dependencies this machine still lacks come from the archive.
  apt-get install -f -y --no-install-recommends
fi

fail() {
  echo "check-package: $*" >&2
  exit 1
}

work=$(mktemp -d)
imported=/var/lib/karvelon/imported.kvi
# A set this machine imported before the check is put back afterwards; the
# check's own set never stays.
restore() {
  rm -f "$imported"
  if [ -e "$work/imported.kvi" ]; then mv "$work/imported.kvi" "$imported"; fi
  rm -rf "$work"
}
trap restore EXIT
if [ -e "$imported" ]; then mv "$imported" "$work/imported.kvi"; fi

printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' > "$work/eicar.com"
status=0
HOME="$work" /usr/bin/kvscan --language 2 "$work/eicar.com" || status=$?
if [ "$status" -ne 1 ]; then
  fail "the installed kvscan exited with $status on the EICAR test file, not 1"
fi
desktop-file-validate /usr/share/applications/io.karvelon.Karvelon.desktop
echo "check-package: the installed kvscan found the EICAR test file"

units=/lib/systemd/system
for file in /opt/karvelon/kvsig "$units/karvelon-import.service" "$units/karvelon-import.path"; do
  [ -f "$file" ] || fail "$file is not installed"
done
[ -d /var/lib/karvelon ] || fail "/var/lib/karvelon is not installed"
if ! command -v systemd-analyze >/dev/null 2>&1; then
  # Only the check needs it: the package runs without systemd.
  apt-get install -y --no-install-recommends systemd || true
fi
if command -v systemd-analyze >/dev/null 2>&1; then
  systemd-analyze verify "$units/karvelon-import.service" "$units/karvelon-import.path"
  echo "check-package: systemd-analyze verify passed the import's units"
else
  echo "check-package: systemd-analyze is not available; the units were not verified"
fi

# A loose database of one whole-file MD5 hash (hash:size:name), imported the
# way the service does it, and a harmless file that it names.
mkdir "$work/clamav"
printf 'Karvelon package check, a harmless file\n' > "$work/sample.exe"
md5=$(md5sum "$work/sample.exe" | cut -d' ' -f1)
size=$(stat -c %s "$work/sample.exe")
printf '%s:%s:Karvelon.Package.Check\n' "$md5" "$size" > "$work/clamav/check.hdb"
/opt/karvelon/kvsig import --from "$work/clamav" -o /var/lib/karvelon
[ -f "$imported" ] || fail "kvsig import wrote no $imported"
# The scanner runs as the user: the set must be readable by everybody.
case "$(stat -c %A "$imported")" in
  ???????r??) ;;
  *) fail "$imported is not readable by every user: $(stat -c %A "$imported")" ;;
esac
status=0
output=$(HOME="$work" /usr/bin/kvscan --language 2 "$work/sample.exe") || status=$?
if [ "$status" -ne 1 ] || ! printf '%s\n' "$output" | grep -q 'Karvelon.Package.Check'; then
  printf '%s\n' "$output" >&2
  fail "the installed kvscan did not find the file of the imported set (exit status $status)"
fi
echo "check-package: the installed kvsig imported a database that the installed kvscan used"
