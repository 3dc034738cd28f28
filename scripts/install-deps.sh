#!/bin/sh
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -eu

PACKAGES="g++ cmake ninja-build pkg-config
qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-odbc
sqlite3 libsqlite3-dev unixodbc unixodbc-dev tdsodbc libsqliteodbc
libpugixml-dev libcurl4-openssl-dev libxlsxwriter-dev
libgtest-dev libgmock-dev libbenchmark-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
