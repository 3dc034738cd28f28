#!/bin/sh
# Installs what is missing, builds, and runs the server in the foreground on the embedded
# database with the demo settings. "./run.sh /W" opens the desktop window instead.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target QV_WOLK
mkdir -p run
echo "Logs: run/DRX_log.LOG and run/DRX_ERR.LOG (Ctrl-C stops the server)"
exec build/app/QV_WOLK "$@" demo/QV_WOLK.INI
