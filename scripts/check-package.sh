#!/bin/sh
# Installs the Debian package that `make package` made, on this machine (as
# root), and checks it: the installed kvscan on the PATH finds the EICAR
# anti-virus test file (exit status 1), and the menu entry is valid.
set -eu
cd "$(dirname "$0")/.."
deb=$(ls build/release/package/karvelon_*.deb)
echo "dpkg -i $deb"
if ! dpkg -i "$deb"; then
  # Dependencies this machine still lacks come from the archive.
  apt-get install -f -y --no-install-recommends
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s' 'X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*' > "$work/eicar.com"
status=0
HOME="$work" /usr/bin/kvscan --language 2 "$work/eicar.com" || status=$?
if [ "$status" -ne 1 ]; then
  echo "check-package: the installed kvscan exited with $status on the EICAR test file, not 1" >&2
  exit 1
fi
desktop-file-validate /usr/share/applications/karvelon.desktop
echo "check-package: the installed kvscan found the EICAR test file"
