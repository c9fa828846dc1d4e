#!/usr/bin/env bash
# What a venue's device processes cost on the editor's machine while idle.
#
#   BUILD_DIR=build bench/venue/venueBench.sh [N] [seconds]
#
# Starts N device processes (default 20), each under its own editor simulator
# with the host link up and nothing registered, beside a bare Qt process that
# only listens on a loopback socket, and reports for each kind the CPU per
# process over the measuring time (default 10 s, from utime+stime in
# /proc/<pid>/stat), the wake-ups a second per process (voluntary context
# switches of all its threads, from /proc/<pid>/task/*/status: a preemption
# on a busy machine is no wake-up) and the resident memory
# per process (VmRSS). Then every
# device process goes online against its own device simulator, registers ten
# components (the sample device streams meters for its meter and compressor
# components, which are among them) at the default meter period, and is
# measured again.
#
# Wake-ups of one idle process were checked with
#   strace -f -e trace=futex,epoll_wait,poll,ppoll,nanosleep,clock_nanosleep -c -p <pid>
# over 10 s: an idle process makes no such call once it is up.
#
# With BASELINE_BUILD_DIR=<another build folder>, the same processes of that
# build (its QAD2470 with its own editorsim, devsim and pageclient) run beside
# ours, are measured over the same seconds, and each figure is given also as
# our ratio to theirs; e.g. a build of an earlier commit in its own worktree.
#
# Needs the targets QAD2470, editorsim, devsim, pageclient and
# venue_bare_listener (the last one builds the others).
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-20}
measure_s=${2:-10}
declare -A bins
bins[ours]="$(pwd)/${BUILD_DIR:-build}/bin"
sets=(ours)
if [[ -n ${BASELINE_BUILD_DIR:-} ]]; then
  bins[baseline]="$(cd "$BASELINE_BUILD_DIR" && pwd)/bin"
  sets+=(baseline)
fi
run=$(mktemp -d /tmp/venue.XXXXXX)
clock_ticks=$(getconf CLK_TCK)
started=()

cleanup() {
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# The process's own CPU ticks (user + system); the fields after the name.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# Voluntary context switches of all the process's threads: each one a thread
# that blocked and was woken again.
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null \
    | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# Prints "<CPU % of a core per process> <RSS MB per process> <wake-ups a
# second per process>" for the pids.
measure() {
  local -a before woken
  local pid i=0 total=0 rss=0 wakes=0
  for pid in "$@"; do
    before+=("$(cpu_ticks "$pid")")
    woken+=("$(switches "$pid")")
  done
  sleep "$measure_s"
  for pid in "$@"; do
    total=$((total + $(cpu_ticks "$pid") - before[i]))
    wakes=$((wakes + $(switches "$pid") - woken[i]))
    rss=$((rss + $(rss_kb "$pid")))
    i=$((i + 1))
  done
  awk -v t="$total" -v n="$#" -v hz="$clock_ticks" -v s="$measure_s" -v r="$rss" -v w="$wakes" \
    'BEGIN { printf "%.3f %.1f %.1f\n", 100 * t / hz / s / n, r / 1024 / n, w / s / n }'
}

# The pids of the set's device processes.
set_pids() {
  local key
  for key in "${!device_pids[@]}"; do
    [[ $key == "$1"-* ]] && echo "${device_pids[$key]}"
  done
}

# measure for every set and the bare process over the same seconds, into
# $run/measure-<set> and $run/measure-bare.
measure_sets() {
  local set
  local -a waiting=()
  measure "$bare" > "$run/measure-bare" &
  waiting+=($!)
  for set in "${sets[@]}"; do
    # shellcheck disable=SC2046
    measure $(set_pids "$set") > "$run/measure-$set" &
    waiting+=($!)
  done
  wait "${waiting[@]}"
}

# "<ours / baseline>" of a field of the two sets' measures, or nothing
# without a baseline.
ratio() {
  [[ ${#sets[@]} -gt 1 ]] || return 0
  awk -v f="$1" 'NR == FNR { a = $f; next } { printf " (%.2f x baseline)", ($f > 0 ? a / $f : 0) }' \
    "$run/measure-ours" "$run/measure-baseline"
}

# Until the file holds a line matching the pattern, or 60 s.
await() {
  for _ in $(seq 1200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "venueBench: nothing matching $2 in $1" >&2
  return 1
}

view_port_request="command=set_native,id=EDITOR,value=<command=get_view_port>"

# Starts device process $2 of set $1 under its editor simulator, which reads
# further commands from the fifo editor-$1-$2.in; the commands given are sent
# first.
start_device() {
  local set=$1 i=$2
  shift 2
  local name="$set-$i"
  mkfifo "$run/editor-$name.in"
  "${bins[$set]}/editorsim" --work "$run/work-$name" --stdin "$@" "$view_port_request" \
    < "$run/editor-$name.in" > "$run/editor-$name.out" 2>&1 &
  started+=($!)
  eval "exec {editor_fd_${set}_$i}> \"$run/editor-$name.in\""
  await "$run/editor-$name.out" get_view_port_reply
  device_pids[$name]=$(pgrep -P "${started[-1]}" | head -1)
}

"${bins[ours]}/venue_bare_listener" > "$run/bare.out" &
bare=$!
started+=($bare)
await "$run/bare.out" '^[0-9]'

declare -A device_pids
for set in "${sets[@]}"; do
  for i in $(seq "$count"); do
    mkdir -p "$run/work-$set-$i"
    start_device "$set" "$i"
  done
done
sleep 2 # past the start-up work

measure_sets
read -r bare_cpu bare_rss bare_wakes < "$run/measure-bare"
echo "bare Qt process: $bare_cpu % CPU, $bare_rss MB, $bare_wakes wake-ups/s"
for set in "${sets[@]}"; do
  read -r idle_cpu idle_rss idle_wakes < "$run/measure-$set"
  echo "$set: $count idle offline: $idle_cpu % CPU per process ($(awk -v c="$idle_cpu" \
    'BEGIN { printf "%.2f", 100 * c }') % for a hundred), $idle_rss MB per process," \
    "$idle_wakes wake-ups/s per process" \
    "($(awk -v a="$idle_rss" -v b="$bare_rss" 'BEGIN { printf "%.2f", a / b }') x bare)"
done
echo "ours to baseline, idle: CPU$(ratio 1), RSS$(ratio 2), wake-ups$(ratio 3)"

# Online: each process against its own simulated device.
for pid in "${device_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
for set in "${sets[@]}"; do
  for i in $(seq "$count"); do
    eval "exec {editor_fd_${set}_$i}>&-"
  done
done
wait "${started[@]:1}" 2>/dev/null || true
started=("$bare")
device_pids=()
venue=$(printf '%s' '<Configuration venueNo="1"><device deviceID="QAD2470-sample" unitID="1" type="QAD2470" qlixNo="4" label="Stage left"/></Configuration>' | base64 -w0)
meter_values=$(for v in $(seq 12); do printf '%d/%d ' $((v * 4000)) $((v * 5000)); done)
for set in "${sets[@]}"; do
  bin=${bins[$set]}
  for i in $(seq "$count"); do
    name="$set-$i"
    dev="$run/dev-$name"
    mkdir -p "$dev/files" "$run/work-$name"
    : > "$dev/files/current.pst"
    echo 'current.pst = CURRENT:\0000\CURRENT.PST' > "$dev/files/manifest.txt"
    mkfifo "$dev/in"
    "$bin/devsim" --tcp-port 0 --files "$dev/files" < "$dev/in" > "$dev/out" 2>&1 &
    started+=($!)
    eval "exec {devsim_fd_${set}_$i}> \"$dev/in\""
    await "$dev/out" '^[0-9]'
    port=$(head -1 "$dev/out")
    network="command=set_native,id=EDITOR,value=<command=set_network_info,pcip=127.0.0.1"
    network+=",pcmac=00:11:22:33:44:55,ip=127.0.0.1,mac=66:77:88:99:AA:BB,port=$port"
    network+=",protocol_ver=1>"
    rm -f "$run/editor-$name.in"
    start_device "$set" "$i" "$network"
    view_port=$(sed -n 's/.*get_view_port_reply,port=\([0-9]*\).*/\1/p' "$run/editor-$name.out" | head -1)
    "$bin/pageclient" --port "$view_port" --key online --until online_reply \
      send "<cmd cmd=\"online\" direction=\"to dev\" structure=\"$venue\"/>" > "$run/page-$name.out"
    fd_name="editor_fd_${set}_$i"
    for cpt in 20001 20013 20010 20011 20012 20014 30001 60001 60002 60003; do
      echo "command=regist_prm,id=EDITOR/0/$cpt" >&"${!fd_name}"
      await "$run/editor-$name.out" "regist_prm_reply,id=EDITOR/0/$cpt"
    done
    devsim_fd="devsim_fd_${set}_$i"
    echo "meter 0 20001 $meter_values" >&"${!devsim_fd}"
  done
done
sleep 2

measure_sets
read -r bare_cpu bare_rss bare_wakes < "$run/measure-bare"
echo "bare Qt process: $bare_cpu % CPU, $bare_rss MB, $bare_wakes wake-ups/s"
for set in "${sets[@]}"; do
  read -r online_cpu online_rss online_wakes < "$run/measure-$set"
  echo "$set: $count online, 10 registered components, meters streaming: $online_cpu % CPU" \
    "per process, $online_rss MB per process, $online_wakes wake-ups/s per process"
done
echo "ours to baseline, online: CPU$(ratio 1), RSS$(ratio 2), wake-ups$(ratio 3)"
