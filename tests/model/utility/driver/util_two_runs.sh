#!/usr/bin/env bash
# What one run of `driver util` stores on a home (settings, an archived list,
# a saved credential, the installation id), the next run reads back
# unchanged; a settings file cut short reads as defaults, never half; the
# password is in no output, log or settings file, and is enciphered in the
# credentials file with a key of its own.
#   util_two_runs.sh DRIVER
set -uo pipefail
driver=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
secret='Pw-9f83kq-secret'
u() { "$driver" util "$@" --home "$home" 2>>"$home/stderr.log"; }
# No desktop keyring: the credentials file keeps the (enciphered) secret.
unset DBUS_SESSION_BUS_ADDRESS
# The first line of a text. Not `echo | head -1`: under pipefail that fails
# whenever head is gone before echo writes the second line.
line1() { printf '%s\n' "${1%%$'\n'*}"; }

first=$(u first-launch) || fail "first-launch"
u set UDID alice >/dev/null || fail "set UDID"
printf '%s\n' "$secret" | u set Password --value-file - >>"$home/stdout.log" ||
  fail "set Password"
id1=$(u device-id) || fail "device-id"
demo1=$(u archive-demo) || fail "archive-demo"
line1 "$demo1" | grep -qx 'wrote archive_demo' || fail "first archive-demo did not write"

second=$(u first-launch) || fail "second first-launch"
grep -qx 'UDID=alice' <<<"$second" || fail "UDID missing from the second run"
[ "$first" = "$(echo "$second" | grep -v '^UDID=')" ] || fail "settings differ between runs: $first // $second"
[ "$(u get UDID)" = "UDID=alice" ] || fail "UDID not read back"
[ "$(u get Password)" = "Password=(saved secret)" ] || fail "credential not read back"
id2=$(u device-id) || fail "device-id again"
[ "$id1" = "$id2" ] || fail "installation id changed: $id1 / $id2"
line1 "$id1" | grep -Eq '^uniqueGlobalDeviceIdentifier=([0-9A-F]{2}:){5}[0-9A-F]{2}$' || fail "id form: $id1"
demo2=$(u archive-demo) || fail "archive-demo again"
[ "$(echo "$demo2" | tail -n +2)" = "$(echo "$demo1" | tail -n +2)" ] || fail "archive differs"
line1 "$demo2" | grep -qx 'read archive_demo' || fail "second archive-demo did not read"

creds="$home/Library/Credentials/credentials.json"
[ "$(stat -c %a "$creds")" = 600 ] || fail "credential file mode $(stat -c %a "$creds")"
[ "$(stat -c %a "$(dirname "$creds")")" = 700 ] || fail "credential folder mode"
keyfile="$home/Library/Keys/credentials.key"
[ "$(stat -c %a "$keyfile")" = 600 ] || fail "key file mode $(stat -c %a "$keyfile" 2>&1)"
grep -q alice "$creds" || fail "no entry in the credential store"
! grep -q "$secret" "$creds" || fail "secret in clear text in the credential store"
for f in "$home/Library/Preferences/userDefaults.json" "$home/stderr.log" "$home/stdout.log"; do
  ! grep -q "$secret" "$f" || fail "secret found in $f"
done

# A settings file cut mid-write: defaults, never half.
prefs="$home/Library/Preferences/userDefaults.json"
head -c $(( $(stat -c %s "$prefs") / 2 )) "$prefs" >"$prefs.cut" && mv "$prefs.cut" "$prefs"
[ "$(u get UDID)" = "UDID=(nil)" ] || fail "a cut settings file was half read"
grep -q "damaged or cut short" "$home/stderr.log" || fail "no log line for the cut file"
third=$(u first-launch) || fail "first-launch after the cut"
grep -qx 'isFirstLAUNCH=true' <<<"$third" || fail "defaults not rebuilt"
echo "PASS"
