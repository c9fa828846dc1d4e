#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it over its seed corpus.
# The first argument may name the target (default devicelink_fuzz); the others
# go to libFuzzer (default: 60 seconds).
#   ./scripts/fuzz.sh                                # the device codec, one minute
#   ./scripts/fuzz.sh ui_fuzz -max_total_time=600    # the page server's readers, ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."
target=devicelink_fuzz
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    target=$1
    shift
fi
case "$target" in
    devicelink_fuzz) seeds=tests/devicelink/fuzz/corpus ;;
    ui_fuzz) seeds=tests/ui/fuzz/corpus ;;
    *) echo "fuzz.sh: unknown target '$target' (devicelink_fuzz or ui_fuzz)" >&2; exit 2 ;;
esac
build_dir=${BUILD_DIR:-build-fuzz}
CXX=clang++ CC=clang cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQAD_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target "$target"
# New inputs the fuzzer finds go to the build folder, never to the seeds.
corpus="$build_dir/fuzz-corpus/$target"
mkdir -p "$corpus"
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(-max_total_time=60)
"$build_dir/bin/$target" "${args[@]}" "$corpus" "$seeds"
