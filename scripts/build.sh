#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (default: build). QAD_SANITIZE=ON adds
# the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
"$(pwd)/scripts/deps.sh"
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
      -DQAD_SANITIZE=${QAD_SANITIZE:-OFF} >/dev/null
cmake --build "$build_dir"
