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
# opens the synchronisation page ("online") and sends "online", printing the
# progress as it comes. Online, the editor registers the first output
# ("regist_prm"), writes its level by view-item name ("set_prm"; the
# simulator's acknowledged write is shown from its log), registers the level
# meters and lets the device stream them for a few seconds, releases both
# ("unregist_prm"), and saves the project ("save_project"); the page sends "offline" and the
# editor closes the process. Arguments are editor commands instead (a name, or a whole message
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
# The first output's level, at 0 dB, which the editor writes below.
echo '0/20012/0/0/0/0/0 2 0' > "$run/device-params.txt"

editor_pid=
devsim_pid=
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $editor_pid $devsim_pid; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

coproc DEVSIM { exec "$bin/devsim" --tcp-port 0 --files "$run/device-files" \
  --params "$run/device-params.txt" --log "$run/devsim.log"; }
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
# Made before tee opens it: the loop below may look in it first.
: > "$run/editorsim.out"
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

# Until the editor's output holds a line matching the pattern, or 10 s.
await() {
  for _ in $(seq 200); do
    if grep -q "$1" "$run/editorsim.out" || ! kill -0 "$editor_pid" 2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  echo "-- nothing matching $1 came" >&2
}

output=EDITOR/0/20012
echo "-- the editor registers the first output and writes its level by name"
echo "command=regist_prm,id=$output" >&3
await regist_prm_reply
received_before=$(grep -c '"kind":"rx"' "$run/devsim.log" || true)
echo "command=set_prm,id=$output/OutLevel_0_0,value=0.5,setPrmType=0" >&3
await set_prm_reply
write=
for _ in $(seq 200); do
  write=$(grep '"kind":"rx"' "$run/devsim.log" | tail -n +$((received_before + 1)) |
    grep '"category":1,"command":0' | grep '"u32:20012"' || true)
  if [ -n "$write" ]; then
    break
  fi
  sleep 0.05
done
echo "-- the device received the write: $write"
seq=$(sed -n 's/.*"seq":\([0-9]*\).*/\1/p' <<< "$write" | head -1)
sleep 0.2
echo "-- and acknowledged it: $(grep '"kind":"tx"' "$run/devsim.log" |
  grep '"category":1,"command":0' | grep "\"seq\":$seq[,}]" || true)"

# The level meters (eight inputs, four outputs) of the meter component.
meters=EDITOR/0/20001
echo "-- the editor registers the level meters; the device plays them for three seconds"
echo "command=regist_prm,id=$meters" >&3
await "regist_prm_reply,id=$meters"
echo "meter 0 20001 $(for i in $(seq 12); do printf '%d/%d ' $((i * 4000)) $((i * 5000)); done)" \
  >&"${DEVSIM[1]}"
# An empty meter document is 19 bytes; those with meter items are longer.
with_items() { grep '^<< meter ' "$run/editorsim.out" | grep -vc '^<< meter 19 bytes' || true; }
meters_before=$(with_items)
sleep 3
echo "-- $(($(with_items) - meters_before)) meter documents with meter items came on the state channel"
for id in $meters $output; do
  echo "command=unregist_prm,id=$id" >&3
  await "unregist_prm_reply,id=$id"
done

echo "-- the editor saves the project"
echo save_project >&3
await save_project_reply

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
