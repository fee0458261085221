# Sourced by the tests that run the localservice program as a process.
# The service takes free ports (port 0 for every server), and the client's
# settings are written from the ports it prints, so two test runs on one
# machine, or anything else listening there, never collide.
#
#   ls_start SERVICE WORK   starts the service, waits until it is ready; then
#     LS_PID          its process
#     LS_LOG          its output (WORK/service.log)
#     LS_CONFIG       the client's settings file for --config (WORK/client.json),
#                     with the client's home in WORK/home (not the user's)
#     LS_ACCOUNT_PORT LS_ROOM_PORT LS_PUSH_PORT LS_MEDIA_PORT LS_WEB_PORT
#   ls_stop           stops it with SIGINT; its exit status (0 when it stopped cleanly)
#   ls_kill           ends it without asking (for the EXIT trap)

ls_config_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../config" && pwd)

# The port of the service's line "WHAT listening on PROTO 127.0.0.1:PORT" (Nth, default 1).
ls_port() {
  grep -E "^$1 listening on [a-z]+ 127\.0\.0\.1:[0-9]+$" "$LS_LOG" | sed -n "${2:-1}p" |
    sed -E 's/.*:([0-9]+)$/\1/'
}

ls_start() {
  local service_bin=$1 work=$2
  LS_LOG="$work/service.log"
  LS_CONFIG="$work/client.json"
  # As many extra web listeners as the default settings name (the roles kept
  # on ports of their own), each on a free port.
  local extras
  extras=$(sed -n '/"extraPorts"/,/]/p' "$ls_config_dir/web.json" | grep -Eo '[0-9]+' | tr '\n' ' ')
  local zeros
  zeros=$(for _ in $extras; do printf '0,'; done)
  cat >"$work/service.json" <<JSON
{
  "account": {"port": 0},
  "room": {"port": 0},
  "push": {"port": 0},
  "media": {"port": 0},
  "web": {"port": 0, "extraPorts": [${zeros%,}]}
}
JSON
  "$service_bin" --config "$work/service.json" >"$LS_LOG" 2>&1 &
  LS_PID=$!
  # Wait for the ready line (bounded: 60 s).
  local i
  for i in $(seq 600); do
    grep -q 'localservice ready' "$LS_LOG" && break
    if ! kill -0 "$LS_PID" 2>/dev/null; then
      echo "localservice ended before it was ready:"; cat "$LS_LOG"; LS_PID=; return 1
    fi
    sleep 0.1
  done
  grep -q 'localservice ready' "$LS_LOG" || { echo "localservice not ready:"; cat "$LS_LOG"; return 1; }
  LS_ACCOUNT_PORT=$(ls_port 'account server')
  LS_ROOM_PORT=$(ls_port 'room server')
  LS_PUSH_PORT=$(ls_port 'push server')
  LS_MEDIA_PORT=$(ls_port 'media server')
  LS_WEB_PORT=$(ls_port 'web stand-in')
  local p
  for p in "$LS_ACCOUNT_PORT" "$LS_ROOM_PORT" "$LS_PUSH_PORT" "$LS_MEDIA_PORT" "$LS_WEB_PORT"; do
    [ -n "$p" ] || { echo "localservice did not say all its ports:"; cat "$LS_LOG"; return 1; }
  done
  # Every web role of the default settings, moved from the default ports to
  # the ones the service was given (the main port, then each extra in order).
  local sed_ports=(-e "s|127\.0\.0\.1:$(sed -n 's/^ *"port": *\([0-9]*\).*/\1/p' "$ls_config_dir/web.json" | head -n 1)\"|127.0.0.1:$LS_WEB_PORT\"|")
  local n=1 old new
  for old in $extras; do
    new=$(grep -E '^web stand-in also listening on tcp 127\.0\.0\.1:[0-9]+$' "$LS_LOG" | sed -n "${n}p" | sed -E 's/.*:([0-9]+)$/\1/')
    [ -n "$new" ] || { echo "localservice did not say its extra web ports:"; cat "$LS_LOG"; return 1; }
    sed_ports+=(-e "s|127\.0\.0\.1:$old\"|127.0.0.1:$new\"|")
    n=$((n + 1))
  done
  local hosts
  hosts=$(sed -n '/"hosts": {/,/}/p' "$ls_config_dir/web.json" | grep -E '^ *"[A-Za-z]+": "http' |
    sed "${sed_ports[@]}" | sed -e 's/^ *//' -e 's/,$//' | paste -sd, -)
  cat >"$LS_CONFIG" <<JSON
{
  "account": {"port": $LS_ACCOUNT_PORT},
  "room": {"port": $LS_ROOM_PORT},
  "push": {"port": $LS_PUSH_PORT},
  "media": {"port": $LS_MEDIA_PORT},
  "web": {"port": $LS_WEB_PORT, "hosts": {$hosts}},
  "utility": {"home": "$work/home"}
}
JSON
}

ls_stop() {
  [ -n "${LS_PID:-}" ] || return 1
  kill -INT "$LS_PID"
  wait "$LS_PID"
  local rc=$?
  LS_PID=
  return $rc
}

ls_kill() {
  [ -n "${LS_PID:-}" ] || return 0
  kill -TERM "$LS_PID" 2>/dev/null
  wait "$LS_PID" 2>/dev/null
  LS_PID=
}
