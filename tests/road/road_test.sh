#!/usr/bin/env bash
# The whole road as a user runs it: the localservice program on its own ports,
# then `driver road` against it. Passes when the road held, every speaker's
# pictures and sound came from the media server, and the service stopped
# cleanly.
#   road_test.sh LOCALSERVICE DRIVER
set -uo pipefail
service_bin=$1
driver_bin=$2
work=$(mktemp -d)
trap 'kill -TERM $service 2>/dev/null; wait $service 2>/dev/null; rm -rf "$work"' EXIT

# Ports of their own, below the ephemeral range, so nothing else running
# beside the test collides with them.
cat >"$work/ports.json" <<JSON
{
  "account": {"port": 24001},
  "room": {"port": 24100},
  "push": {"port": 25000},
  "media": {"port": 27100}
}
JSON

"$service_bin" --config "$work/ports.json" >"$work/service.log" 2>&1 &
service=$!
# Wait for the service's ready line (bounded: 30 s).
for _ in $(seq 300); do
  grep -q 'localservice ready' "$work/service.log" && break
  if ! kill -0 $service 2>/dev/null; then
    echo "localservice ended before it was ready:"; cat "$work/service.log"; exit 1
  fi
  sleep 0.1
done
grep -q 'localservice ready' "$work/service.log" || { cat "$work/service.log"; exit 1; }
grep -q 'media server listening on udp 127.0.0.1:27100' "$work/service.log" || { cat "$work/service.log"; exit 1; }

"$driver_bin" --config "$work/ports.json" road >"$work/road.log" 2>"$work/road.err"
road=$?
cat "$work/road.log"
fail=0
[ $road -eq 0 ] || { echo "driver road exited $road"; fail=1; }
grep -qx 'road held' "$work/road.log" || fail=1
grep -q '^media ConnMediaServerDone result=1$' "$work/road.log" || { echo "no media join"; fail=1; }
for mic in 1 2 3; do
  grep -Eq "^media mic $mic frames=[0-9]+ \(320x240\) pcm blocks=[0-9]+$" "$work/road.log" ||
    { echo "mic $mic delivered nothing"; fail=1; }
done
# The room token is a credential: never in the driver's output or log.
if grep -q '4242' "$work/road.log" "$work/road.err"; then echo "room token in the output"; fail=1; fi

kill -INT $service
wait $service
rc=$?
service=
[ $rc -eq 0 ] || { echo "localservice exited $rc"; cat "$work/service.log"; fail=1; }
grep -q 'localservice stopped' "$work/service.log" || fail=1
[ $fail -eq 0 ] || { echo "--- driver stderr"; cat "$work/road.err"; }
exit $fail
