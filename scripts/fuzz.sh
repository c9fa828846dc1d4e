#!/usr/bin/env bash
# Builds the libFuzzer target of the device protocol codec with clang and runs
# it. Extra arguments go to libFuzzer (default: 60 seconds).
#   ./scripts/fuzz.sh                      # one minute
#   ./scripts/fuzz.sh -max_total_time=600  # ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-fuzz}
CXX=clang++ CC=clang cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQAD_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target devicelink_fuzz
corpus="$build_dir/fuzz-corpus"
mkdir -p "$corpus"
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(-max_total_time=60)
"$build_dir/bin/devicelink_fuzz" "${args[@]}" "$corpus" tests/devicelink/fuzz/corpus
