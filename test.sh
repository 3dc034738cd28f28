#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
. scripts/runtime-dir.sh
private_runtime_dir "$PWD/build/xdg-runtime"
cd build
# CTEST_PARALLEL_LEVEL limits the tests run at once (default: one per core).
JOBS="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
ctest --output-on-failure -j "$JOBS"
# Numbers never follow the host's locale: once more under a comma-decimal one.
LC_ALL=de_DE.UTF-8 ctest --output-on-failure -j "$JOBS"
