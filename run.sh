#!/bin/sh
# Installs what is missing, builds, and runs the server in the foreground on the embedded
# database with the demo settings. "./run.sh /W" opens the desktop window instead.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target QV_WOLK
# The exchange folders of the two demo plants (a plant with a folder P<n> communicates).
for plant in P1 P2; do
    mkdir -p "run/comm/$plant/XMT" "run/comm/$plant/RCV" "run/comm/$plant/TRC"
done
# The head office's own import folder: IMP<n>.TXT files are imported by transfer definition n.
mkdir -p run/comm/RCV
# The customer export and the script folder of the demo batch operation.
mkdir -p run/export run/batch
# The server writes its state into its INI: it runs on a copy.
[ -f run/QV_WOLK.INI ] || cp demo/QV_WOLK.INI run/QV_WOLK.INI
if [ ! -f run/vorn.db ]; then
    echo "Creating the demo database run/vorn.db"
    cat db/sqlite/schema.sql demo/demo_data.sql | sqlite3 run/vorn.db
fi
. scripts/runtime-dir.sh
private_runtime_dir "$PWD/run/xdg-runtime"
# The demo's plants collect their files while the server (this process, after exec) runs.
scripts/demo-plants.sh run/comm $$ &
echo "Logs: run/DRX_log.LOG and run/DRX_ERR.LOG (Ctrl-C stops the server)"
exec build/app/QV_WOLK "$@" run/QV_WOLK.INI
