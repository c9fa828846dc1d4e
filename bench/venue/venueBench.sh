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
# Needs the targets QAD2470, editorsim, devsim, pageclient and
# venue_bare_listener (the last one builds the others).
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-20}
measure_s=${2:-10}
bin="$(pwd)/${BUILD_DIR:-build}/bin"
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

# Starts device process $1 under its editor simulator, which reads further
# commands from the fifo editor-$1.in; the commands given are sent first.
start_device() {
  local i=$1
  shift
  mkfifo "$run/editor-$i.in"
  "$bin/editorsim" --work "$run/work-$i" --stdin "$@" "$view_port_request" \
    < "$run/editor-$i.in" > "$run/editor-$i.out" 2>&1 &
  started+=($!)
  eval "exec {editor_fd_$i}> \"$run/editor-$i.in\""
  await "$run/editor-$i.out" get_view_port_reply
  device_pids[$i]=$(pgrep -P "${started[-1]}" | head -1)
}

"$bin/venue_bare_listener" > "$run/bare.out" &
bare=$!
started+=($bare)
await "$run/bare.out" '^[0-9]'

declare -a device_pids
for i in $(seq "$count"); do
  mkdir -p "$run/work-$i"
  start_device "$i"
done
sleep 2 # past the start-up work

read -r bare_cpu bare_rss bare_wakes < <(measure "$bare")
read -r idle_cpu idle_rss idle_wakes < <(measure "${device_pids[@]}")
echo "bare Qt process: $bare_cpu % CPU, $bare_rss MB, $bare_wakes wake-ups/s"
echo "$count idle offline: $idle_cpu % CPU per process ($(awk -v c="$idle_cpu" \
  'BEGIN { printf "%.2f", 100 * c }') % for a hundred), $idle_rss MB per process," \
  "$idle_wakes wake-ups/s per process" \
  "($(awk -v a="$idle_rss" -v b="$bare_rss" 'BEGIN { printf "%.2f", a / b }') x bare)"

# Online: each process against its own simulated device.
for pid in "${device_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
for i in $(seq "$count"); do
  eval "exec {editor_fd_$i}>&-"
done
wait "${started[@]:1}" 2>/dev/null || true
started=("$bare")
venue=$(printf '%s' '<Configuration venueNo="1"><device deviceID="QAD2470-sample" unitID="1" type="QAD2470" qlixNo="4" label="Stage left"/></Configuration>' | base64 -w0)
meter_values=$(for v in $(seq 12); do printf '%d/%d ' $((v * 4000)) $((v * 5000)); done)
for i in $(seq "$count"); do
  dev="$run/dev-$i"
  mkdir -p "$dev/files" "$run/work-$i"
  : > "$dev/files/current.pst"
  echo 'current.pst = CURRENT:\0000\CURRENT.PST' > "$dev/files/manifest.txt"
  mkfifo "$dev/in"
  "$bin/devsim" --tcp-port 0 --files "$dev/files" < "$dev/in" > "$dev/out" 2>&1 &
  started+=($!)
  eval "exec {devsim_fd_$i}> \"$dev/in\""
  await "$dev/out" '^[0-9]'
  port=$(head -1 "$dev/out")
  network="command=set_native,id=EDITOR,value=<command=set_network_info,pcip=127.0.0.1"
  network+=",pcmac=00:11:22:33:44:55,ip=127.0.0.1,mac=66:77:88:99:AA:BB,port=$port"
  network+=",protocol_ver=1>"
  rm -f "$run/editor-$i.in"
  start_device "$i" "$network"
  view_port=$(sed -n 's/.*get_view_port_reply,port=\([0-9]*\).*/\1/p' "$run/editor-$i.out" | head -1)
  "$bin/pageclient" --port "$view_port" --key online --until online_reply \
    send "<cmd cmd=\"online\" direction=\"to dev\" structure=\"$venue\"/>" > "$run/page-$i.out"
  fd_name="editor_fd_$i"
  for cpt in 20001 20013 20010 20011 20012 20014 30001 60001 60002 60003; do
    echo "command=regist_prm,id=EDITOR/0/$cpt" >&"${!fd_name}"
    await "$run/editor-$i.out" "regist_prm_reply,id=EDITOR/0/$cpt"
  done
  devsim_fd="devsim_fd_$i"
  echo "meter 0 20001 $meter_values" >&"${!devsim_fd}"
done
sleep 2

read -r online_cpu online_rss online_wakes < <(measure "${device_pids[@]}")
echo "$count online, 10 registered components, meters streaming: $online_cpu % CPU per" \
  "process, $online_rss MB per process, $online_wakes wake-ups/s per process"
