#!/usr/bin/env bash
# `driver room` against the localservice program: logs in, says one line and
# must print the room's callbacks decoded, one line each: the user list, the
# mic list, the media servers and the balance; a second one in the room
# prints the line as the room relays it (its text turned back from GB 18030
# into UTF-8). The room token never shows.
#   room_print_test.sh LOCALSERVICE DRIVER
set -uo pipefail
service_bin=$1
driver_bin=$2
work=$(mktemp -d)
room=
listener=
cleanup() {
  [ -n "$room" ] && kill -TERM $room 2>/dev/null && wait $room 2>/dev/null
  [ -n "$listener" ] && kill -TERM $listener 2>/dev/null && wait $listener 2>/dev/null
  ls_kill
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/localservice.sh"

# Polls (every 0.1 s, at most 60 s) until FILE holds a line matching PATTERN.
wait_for() {
  local file=$1 pattern=$2
  for _ in $(seq 600); do
    grep -Eq "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

ls_start "$service_bin" "$work" || exit 1

fail=0
# The one who hears the line is in the room first.
"$driver_bin" --config "$LS_CONFIG" room --port "$LS_ROOM_PORT" --room 7 --user 902 --name listener \
  --seconds 30 >"$work/listener.log" 2>"$work/listener.err" &
listener=$!
wait_for "$work/listener.log" '^OnUserList ' || { echo "the listener did not get in"; fail=1; }

say='hello 你好 room'
"$driver_bin" --config "$LS_CONFIG" room --port "$LS_ROOM_PORT" --room 7 --user 901 --name tester \
  --say "$say" --seconds 20 >"$work/room.log" 2>"$work/room.err" &
room=$!

expect() {
  wait_for "${2:-$work/room.log}" "$1" || { echo "missing: $1"; fail=1; }
}
expect '^OnLoginSucc token=\(hidden\) '
expect '^OnUserList count=[0-9]+ .*\[776 "bob" .*\[901 '
expect '^OnMicInfoList count=[0-9]+'
expect '^OnSpeakerList count=3 '
expect "^OnAVSChanged .*\\[\"avs-local\" 127\.0\.0\.1:$LS_MEDIA_PORT\]"
expect '^OnBalanceNotify balance=[0-9]+$'
expect "^OnChatMessage type=0 sender=901 receiver=0 .*content=\"$say\"$" "$work/listener.log"
kill -TERM $room $listener 2>/dev/null
wait $room $listener 2>/dev/null
room=
listener=
cat "$work/room.log"
if grep -qw '4242' "$work/room.log" "$work/room.err"; then echo "room token in the output"; fail=1; fi
[ $fail -eq 0 ] || { echo "--- driver stderr"; cat "$work/room.err"; echo "--- service"; cat "$LS_LOG"; }
exit $fail
