#!/bin/sh
# Builds the frame parser's libFuzzer target with clang in build-fuzz (-DQV_FUZZ=ON) and runs it
# for the given number of seconds (default 60). Installs clang and its fuzzer runtime when missing.
set -eu

SECS="${1:-60}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build-fuzz"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

sh "$ROOT/scripts/install-deps.sh"

probe_fuzzer() {
    dir="$(mktemp -d)"
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$dir/p.cpp"
    ok=0
    clang++ -fsanitize=fuzzer,address "$dir/p.cpp" -o "$dir/p" 2>/dev/null || ok=1
    rm -rf "$dir"
    return $ok
}

if ! command -v clang++ >/dev/null 2>&1; then
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends clang
fi
if ! probe_fuzzer; then
    major="$(clang++ -dumpversion | cut -d. -f1)"
    $SUDO apt-get install -y -q --no-install-recommends "libclang-rt-$major-dev"
fi

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DQV_FUZZ=ON >/dev/null
cmake --build "$BUILD" --target frame_parser_fuzz

CORPUS="$BUILD/corpus/frame_parser"
mkdir -p "$CORPUS"
cd "$BUILD"
./fuzz/frame_parser_fuzz -max_total_time="$SECS" -max_len=4096 "$CORPUS"
