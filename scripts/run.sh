#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Without arguments
# it starts as the editor would for one QAD2470, with the staged sample editor
# folder and a working folder under the build tree; Ctrl-C ends it cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
build_dir=${BUILD_DIR:-build}
bin="$(pwd)/$build_dir/bin"
if [ $# -eq 0 ]; then
  mkdir -p "$build_dir/work"
  set -- id=QAD2470-sample label=QAD2470 "native=extFileDir=$bin/editor" \
         "work=$(pwd)/$build_dir/work" port=49999
fi
exec "$bin/QAD2470" "$@"
