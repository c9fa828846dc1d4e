#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program the way the editor
# does: the editor simulator listens on the host link, starts the QAD2470
# process with its five arguments (the staged sample editor folder, a working
# folder under the build tree), sends it the editor's commands one document
# each and prints every frame both ways.
# Without arguments it takes a simulated device online through the pages and
# back: the device simulator plays the amplifier on 127.0.0.1, the editor
# simulator sets the network information ("set_native" "set_network_info")
# and asks for the page server's port ("get_view_port"), the page client
# opens the synchronisation page ("online") and sends "online" then
# "offline", printing the progress as it comes; the editor then closes the
# process. Arguments are editor commands instead (a name, or a whole message
# as key=value text; see `editorsim --help`), sent without a device.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
build_dir=${BUILD_DIR:-build}
bin="$(pwd)/$build_dir/bin"
work="$(pwd)/$build_dir/work"
mkdir -p "$work"
if [ $# -gt 0 ]; then
  exec "$bin/editorsim" --work "$work" "$@"
fi

run="$work/run"
rm -rf "$run"
mkdir -p "$run/device-files"
# The device holds an empty current preset, so the synchronisation keeps the
# model as it is.
: > "$run/device-files/current.pst"
cat > "$run/device-files/manifest.txt" <<'EOF'
current.pst = CURRENT:\0000\CURRENT.PST
EOF

editor_pid=
devsim_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $editor_pid $devsim_pid; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

coproc DEVSIM { exec "$bin/devsim" --tcp-port 0 --files "$run/device-files" --log "$run/devsim.log"; }
devsim_pid=$DEVSIM_PID
read -r -t 10 -u "${DEVSIM[0]}" device_port
echo "-- device simulator on 127.0.0.1:$device_port"

network="command=set_native,id=EDITOR,value=<command=set_network_info,pcip=127.0.0.1"
network+=",pcmac=00:11:22:33:44:55,ip=127.0.0.1,mac=66:77:88:99:AA:BB,port=$device_port"
network+=",protocol_ver=1>"
view_port_request="command=set_native,id=EDITOR,value=<command=get_view_port>"

# The editor takes its later commands from the pipe, so the pages can work
# while the process runs.
mkfifo "$run/editor.in"
( "$bin/editorsim" --work "$work" --stdin "$network" "$view_port_request" \
    < "$run/editor.in" | tee "$run/editorsim.out"
  exit "${PIPESTATUS[0]}" ) &
editor_pid=$!
exec 3> "$run/editor.in"

view_port=
for _ in $(seq 200); do
  view_port=$(sed -n 's/.*get_view_port_reply,port=\([0-9]*\).*/\1/p' "$run/editorsim.out")
  if [ -n "$view_port" ] || ! kill -0 "$editor_pid" 2>/dev/null; then
    break
  fi
  sleep 0.05
done
if [ -z "$view_port" ]; then
  echo "-- no page server port from the process" >&2
  exit 1
fi

# One page command on the synchronisation page; every frame printed as it comes.
page() {
  echo "page >> $1"
  "$bin/pageclient" --port "$view_port" --key online --until "$2" send "$1" |
    sed -u 's/^/page << /'
}
venue=$(printf '%s' '<Configuration venueNo="1"><device deviceID="QAD2470-sample" unitID="1" type="QAD2470" qlixNo="4" label="Stage left"/></Configuration>' | base64 -w0)
page "<cmd cmd=\"online\" direction=\"to dev\" structure=\"$venue\"/>" online_reply
page '<cmd cmd="offline"/>' offline_reply

echo close >&3
exec 3>&-
status=0
wait "$editor_pid" || status=$?
editor_pid=

kill "$devsim_pid"
wait "$devsim_pid" 2>/dev/null || true
devsim_pid=
received=$(sed -n 's/.*"category":\([0-9]*\),"command":\([0-9]*\),"kind":"rx".*/\1,\2/p' \
  "$run/devsim.log" | tr '\n' ' ')
echo "-- the device received (category,command): $received"
echo "-- the device's whole traffic: $run/devsim.log"
exit "$status"
