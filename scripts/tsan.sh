#!/usr/bin/env bash
# ThreadSanitizer run: builds the program and the tests with -fsanitize=thread
# into $BUILD_DIR (default: build-tsan) and runs the ctest labels devicelink,
# comm and e2e. Suppressions: tools/tsan.supp (hand-offs inside the
# distribution's uninstrumented Qt, each with its reason). Every report goes
# to a file under <build>/tsan-logs; the script fails when any report was
# written or any test failed, and lists the report files. Not part of .ci/run.
# Extra arguments go to ctest (for example -R Meter or -j 2).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The build dependencies, then the compiler's thread-sanitizer runtime.
"$root/scripts/deps.sh"
if ! dpkg-query -W -f='${Status}' libtsan2 2>/dev/null | grep -q "install ok installed"; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: libtsan2"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends libtsan2
fi

build_dir=${BUILD_DIR:-build-tsan}
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
log_dir="$build_dir/tsan-logs"
rm -rf "$log_dir"
mkdir -p "$log_dir"

# One report file per process: <log_dir>/tsan.<program>.<pid>. A process with
# a report ends with exit code 66, so its test fails as well.
export TSAN_OPTIONS="suppressions=$root/tools/tsan.supp log_path=$log_dir/tsan log_exe_name=1 halt_on_error=0 exitcode=66 second_deadlock_stack=1 history_size=4"
# The checked programs run many times slower: the tests' bounded waits and
# the reply watches they shorten are lengthened by this factor (tests/support/
# testWaits.h), so that only a reply that never comes runs out.
export QAD_TEST_WAIT_SCALE=${QAD_TEST_WAIT_SCALE:-5}

start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
      -DQAD_SANITIZE=OFF -DQAD_FUZZ=OFF -DQAD_TSAN=ON >/dev/null
cmake --build "$build_dir"
built=$(date +%s)

test_rc=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" -L '^(devicelink|comm|e2e)$' "$@" \
  || test_rc=$?
ended=$(date +%s)

echo "tsan.sh: build $((built - start)) s, tests $((ended - built)) s"
# The sanitizer writes a file only for a report (or its own crash), never for
# a suppressed one.
shopt -s nullglob
reports=("$log_dir"/tsan.*)
if [ ${#reports[@]} -gt 0 ]; then
  echo "tsan.sh: ThreadSanitizer reports outside tools/tsan.supp, in ${#reports[@]} file(s):"
  for f in "${reports[@]}"; do
    echo "  $f"
    { grep -h "^SUMMARY: ThreadSanitizer\|ERROR: ThreadSanitizer" "$f" || true; } \
      | sort | uniq -c | sed 's/^/    /'
  done
  exit 1
fi
if [ "$test_rc" -ne 0 ]; then
  echo "tsan.sh: no ThreadSanitizer report, but ctest failed (exit $test_rc)"
  exit "$test_rc"
fi
echo "tsan.sh: no ThreadSanitizer report"
