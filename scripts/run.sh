#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program the way the editor
# does: the editor simulator listens on the host link, starts the QAD2470
# process with its five arguments (the staged sample editor folder, a working
# folder under the build tree), sends it the editor's commands one document
# each and prints every frame both ways. Without arguments it shows an
# offline exchange: save the project, ask whether it is modified, close.
# Arguments are editor commands (a name, or a whole message as key=value
# text); see `editorsim --help`.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
build_dir=${BUILD_DIR:-build}
bin="$(pwd)/$build_dir/bin"
mkdir -p "$build_dir/work"
if [ $# -eq 0 ]; then
  set -- save_project get_project_modified close
fi
exec "$bin/editorsim" --work "$(pwd)/$build_dir/work" "$@"
