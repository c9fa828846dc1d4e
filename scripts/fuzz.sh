#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it over its seed corpus for a
# given time. The first argument may name the target (default devicelink_fuzz),
# the next one the seconds to run (default 60, or FUZZ_SECONDS); the others go
# to libFuzzer. A run always ends by itself: without "-max_total_time" among
# the flags, the seconds are passed as one.
#   ./scripts/fuzz.sh                                # the device codec, one minute
#   ./scripts/fuzz.sh ui_fuzz 600                    # the page server's readers, ten minutes
#   ./scripts/fuzz.sh ui_fuzz 30 -max_len=4096       # half a minute, short inputs
set -euo pipefail
cd "$(dirname "$0")/.."
target=devicelink_fuzz
if [ $# -gt 0 ] && [[ "$1" != -* ]] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
    target=$1
    shift
fi
seconds=${FUZZ_SECONDS:-60}
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: the time to run is a whole number of seconds, not '$seconds'" >&2
    exit 2
fi
case "$target" in
    devicelink_fuzz) seeds=tests/devicelink/fuzz/corpus ;;
    ui_fuzz) seeds=tests/ui/fuzz/corpus ;;
    *) echo "fuzz.sh: unknown target '$target' (devicelink_fuzz or ui_fuzz)" >&2; exit 2 ;;
esac
args=("$@")
timed=false
for arg in "${args[@]+"${args[@]}"}"; do
    [[ "$arg" == -max_total_time=* ]] && timed=true
done
$timed || args+=("-max_total_time=$seconds")
build_dir=${BUILD_DIR:-build-fuzz}
CXX=clang++ CC=clang cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQAD_FUZZ=ON >/dev/null
cmake --build "$build_dir" --target "$target"
# New inputs the fuzzer finds go to the build folder, never to the seeds.
corpus="$build_dir/fuzz-corpus/$target"
mkdir -p "$corpus"
"$build_dir/bin/$target" "${args[@]}" "$corpus" "$seeds"
