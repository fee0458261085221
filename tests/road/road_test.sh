#!/usr/bin/env bash
# The whole road as a user runs it: the localservice program on free ports,
# then `driver road` against it. Passes when the road held, every speaker's
# pictures and sound came from the media server, and the service stopped
# cleanly.
#   road_test.sh LOCALSERVICE DRIVER
set -uo pipefail
service_bin=$1
driver_bin=$2
work=$(mktemp -d)
trap 'ls_kill; rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/localservice.sh"

ls_start "$service_bin" "$work" || exit 1

"$driver_bin" --config "$LS_CONFIG" road >"$work/road.log" 2>"$work/road.err"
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
if grep -qw '4242' "$work/road.log" "$work/road.err"; then echo "room token in the output"; fail=1; fi

ls_stop
rc=$?
[ $rc -eq 0 ] || { echo "localservice exited $rc"; cat "$LS_LOG"; fail=1; }
grep -q 'localservice stopped' "$LS_LOG" || fail=1
[ $fail -eq 0 ] || { echo "--- driver stderr"; cat "$work/road.err"; }
exit $fail
