#!/bin/sh
# Installs the Debian packages that building and testing Brevano need,
# only those missing. Works as root or through sudo.
set -eu

packages="cmake ninja-build g++ make pkg-config git
nlohmann-json3-dev libutf8proc-dev libpcre2-dev
googletest libgtest-dev libgmock-dev libbenchmark-dev hyperfine
qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev bootstrap-icons fonts-dejavu-core
libxcb1-dev dbus-daemon
libglib2.0-bin"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "setup: missing packages:$missing (run as root or install sudo)" >&2
    exit 1
fi
echo "setup: installing$missing"
$as_root apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq --no-install-recommends $missing
