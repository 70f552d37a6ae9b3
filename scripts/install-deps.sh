#!/bin/sh
# Installs the Debian packages that building, testing and running Karvelon need.
# Run as root on a fresh Debian machine; as another user it only reports what is missing.
set -eu

# clamav and clamav-testfiles serve the tests only (ClamAV as the oracle, its harmless
# test files), as do the archivers that make the container tests' archives (7z, cpio,
# genisoimage, gcab, lz4, zstd, bzip2, compress), and bsdtar (libarchive-tools) is the
# floor of the container benchmark; the program never needs them.
PACKAGES="build-essential cmake ninja-build pkg-config zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev qt6-translations-l10n xvfb xauth x11-apps netpbm fonts-dejavu-core
  clang libclang-rt-14-dev zip unzip python3 poppler-utils
  libsodium-dev libssl-dev python3-pyftpdlib desktop-file-utils lintian libisal-dev
  libdeflate-dev
  dbus-daemon libarchive-dev p7zip-full cpio genisoimage gcab lz4 ncompress
  zstd bzip2 xz-utils libarchive-tools
  clamav clamav-testfiles
  libsystemd-dev libxml2-dev appstream libglib2.0-bin"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them as root with:" >&2
  echo "  apt-get install -y$missing" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "apt-get install -y$missing"
apt-get update
apt-get install -y --no-install-recommends $missing
