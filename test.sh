#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
cd build
ctest --output-on-failure -j "$(nproc)"
# Numbers never follow the host's locale: once more under a comma-decimal one.
LC_ALL=de_DE.UTF-8 ctest --output-on-failure -j "$(nproc)"
