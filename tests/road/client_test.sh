#!/usr/bin/env bash
# The whole client without screens as a person runs it: the localservice
# program on free ports, then `driver client` against it. Passes when
# every step held (chat both ways, a flower and a gift among them), the
# three mics' pictures are 320x240 and not blank, the rendered sound is the stand-in's stream, and after log-out the
# threads, descriptors and resident memory are back near their values
# before login.
#   client_test.sh LOCALSERVICE DRIVER CHECKER FIXTURES
set -uo pipefail
service_bin=$1
driver_bin=$2
checker_bin=$3
fixtures=$4
work=$(mktemp -d)
trap 'ls_kill; rm -rf "$work"' EXIT
source "$(dirname "$0")/../support/localservice.sh"

ls_start "$service_bin" "$work" || exit 1
web=$LS_WEB_PORT

# Freed memory goes back at once, so resident memory says what is still held.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"
out="$work/out"
"$driver_bin" --config "$LS_CONFIG" client --home "$work/home" --out "$out" \
  >"$work/client.log" 2>"$work/client.err"
rc=$?
cat "$work/client.log"
fail=0
[ $rc -eq 0 ] || { echo "driver client exited $rc"; fail=1; }
tail -n 1 "$work/client.log" | grep -Eq '^client held' || { echo "the run did not hold"; fail=1; }
if grep -q '^step failed' "$work/client.log"; then echo "a step failed"; fail=1; fi

expect() {
  grep -Eq "$1" "$work/client.log" || { echo "missing: $1"; fail=1; }
}
for step in 'guest login' 'hall categories' 'hall rooms' 'room entry as guest' \
    'media join as guest' "three mics' pictures" 'mic 1 sound' 'room left as guest' \
    'account login' 'room entry' 'media join' 'pictures again' 'chat out' 'chat in' \
    'chat both ways' 'flower' 'gift' 'own lines shown once' 'push message' \
    'purchase products' 'purchase allowed' 'purchase bought' 'purchase confirmed' \
    'room connection lost' 'room reconnection' 'media after reconnection' 'room left' \
    'logged out'; do
  expect "^step held: $step\$"
done
expect '^launch first=YES$'
expect '^account OnLoginWithType type=1 userId=909[0-9]* '
expect '^account user id=[0-9]+ guest=NO$'
expect '^hall room 10001 '
expect '^room OnExceptionInfo '
expect '^notification RoomLostReConnection$'
expect '^room OnSendChatResult result=-1$'
expect '^room OnPrivateChatNotify type=2 777>[0-9]+ \[你好 client\]$'
expect '^room OnSendGiftResult result=1$'
expect '^account balance=990$'
expect '^purchase OnSucTransaction product=com\.LumoraIpad\.InAppPurchase\.oneExt$'
# Entered three times: as guest, signed in, and after the lost connection.
[ "$(grep -c '^room OnLoginRoomSucc$' "$work/client.log")" -eq 3 ] ||
  { echo "not entered three times"; fail=1; }
[ "$(grep -c '^media OnConnectionMediaResult result=1$' "$work/client.log")" -eq 3 ] ||
  { echo "the media not joined three times"; fail=1; }
# The room token is a credential: never in the output.
if grep -qw '4242' "$work/client.log" "$work/client.err"; then echo "room token in the output"; fail=1; fi

# The pictures and the sound.
"$checker_bin" png 320 240 "$out/mic1.png" "$out/mic2.png" "$out/mic3.png" || fail=1
"$checker_bin" wave "$out/sound.wav" "$fixtures/aac_44100_loop.pcm" || fail=1

# What the process holds after log-out against before login.
field() { sed -n "s/^resources $1 .*$2=\([0-9]*\).*/\1/p" "$work/client.log" | head -n 1; }
t0=$(field before-login threads); t1=$(field after-logout threads)
f0=$(field before-login fds); f1=$(field after-logout fds)
r0=$(field before-login rssKb); r1=$(field after-logout rssKb)
echo "threads $t0 -> $t1, descriptors $f0 -> $f1, resident ${r0} kB -> ${r1} kB"
[ -n "$t0" ] && [ -n "$t1" ] && [ "$t1" -eq "$t0" ] || { echo "threads left after log-out"; fail=1; }
# Descriptors opened since, still open: only the HTTP client's kept
# connections to the web stand-in may stay.
before_fds=$(grep '^resources fds ' "$work/client.log" | head -n 1 | cut -d' ' -f3 | tr ',' '\n' | cut -d= -f1)
after_fds=$(grep '^resources fds ' "$work/client.log" | tail -n 1 | cut -d' ' -f3 | tr ',' '\n')
while IFS= read -r entry; do
  fd=${entry%%=*}
  grep -qx "$fd" <<<"$before_fds" && continue
  case "$entry" in
    *"->$web") ;;
    *"=/proc/"*"/fd") ;;  # the listing's own handle, whatever number it got
    *) echo "descriptor left after log-out: $entry"; fail=1 ;;
  esac
done <<<"$after_fds"
[ -n "$r0" ] && [ -n "$r1" ] && [ "$r1" -le $((r0 + 49152)) ] ||
  { echo "resident memory not back near its value before login"; fail=1; }

ls_stop
src=$?
[ $src -eq 0 ] || { echo "localservice exited $src"; cat "$LS_LOG"; fail=1; }
[ $fail -eq 0 ] || { echo "--- driver stderr"; tail -n 40 "$work/client.err"; }
exit $fail
