#!/bin/sh
# Installs the Debian packages the build, the tests and the desktop need (xdg-utils: xdg-open
# opens the folders and files of its Open buttons), and the comma-decimal locale the tests run
# under a second time; does nothing when all are present.
set -eu

PACKAGES="g++ cmake ninja-build pkg-config
qt6-base-dev qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-odbc
sqlite3 libsqlite3-dev unixodbc unixodbc-dev tdsodbc libsqliteodbc
libpugixml-dev libcurl4-openssl-dev libxlsxwriter-dev
libzint-dev fonts-dejavu-core libpoppler-cpp-dev libzxing-dev poppler-utils unzip
libgtest-dev libgmock-dev libbenchmark-dev
cups printer-driver-cups-pdf libcups2-dev
xvfb x11-apps x11-utils netpbm
xdg-utils
locales"

TEST_LOCALE="de_DE.UTF-8"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

# The tests run a cupsd of their own; the install starts no system one (a policy-rc.d that
# refuses service starts, only while apt runs and only where the system has none).
POLICY_RC=/usr/sbin/policy-rc.d
own_policy=""
drop_policy() {
    if [ -n "$own_policy" ]; then $SUDO rm -f "$POLICY_RC"; fi
}
trap drop_policy EXIT

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    if [ ! -e "$POLICY_RC" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY_RC" >/dev/null
        $SUDO chmod 755 "$POLICY_RC"
        own_policy=1
    fi
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
    drop_policy
    own_policy=""
fi

# "locale -a" spells it de_DE.utf8.
has_locale() {
    locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/-//g' | grep -qx "$(echo "$1" | tr 'A-Z' 'a-z' | sed 's/-//g')"
}

if ! has_locale "$TEST_LOCALE"; then
    echo "Generating $TEST_LOCALE"
    if grep -q "^[# ]*$TEST_LOCALE UTF-8" /etc/locale.gen 2>/dev/null; then
        $SUDO sed -i "s/^[# ]*$TEST_LOCALE UTF-8/$TEST_LOCALE UTF-8/" /etc/locale.gen
    else
        echo "$TEST_LOCALE UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    $SUDO locale-gen
fi
