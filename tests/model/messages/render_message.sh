#!/usr/bin/env bash
# `driver util render-message` on a few described messages: a chat line
# with a face code, a flower, a gift, and bad lines reported and skipped.
#   render_message.sh DRIVER
set -uo pipefail
driver=$1
fail() { echo "FAIL: $*"; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

out=$("$driver" util render-message 2>"$err" <<'LINES'
{"kind":"chat","mine":true,"me":10,"users":{"10":"Al","20":"Bo"},"to":20,"content":"hi/wx!","faces":{"smile":"/wx","co":"/co"}}
not json
{"kind":"flower","users":{"20":"Bo"},"from":20,"index":7}
{"kind":"nothing"}
{"kind":"gift","users":{"20":"Bo","30":"Cy"},"from":20,"to":30,"gift":{"gift_name":"Rose","gift_price":10,"div":0.5},"use":3,"recv":2}
LINES
) || fail "render-message failed"

[ "$(echo "$out" | wc -l)" = 3 ] || fail "expected 3 lines"
line() { echo "$out" | sed -n "$1p"; }
[ "$(line 1)" = 'chat chatType=0 text="\x02\x02\x02我 对 \x02\x02\x02Bo 说：hi\x02!" from="我" to="Bo" control="ff:,B,0,0|2:smile.gif" icons=0,1,2,7,8,9,17 pictures=2:smile.gif -' ] || fail "chat line: $(line 1)"
[ "$(line 2)" = 'flower chatType=6 text="\x02\x02\x02Bo 说：\x02" from="Bo" to=nil control=nil icons=0,1,2,8 pictures=- flower=8 flower2.png' ] || fail "flower line: $(line 2)"
[ "$(line 3)" = 'gift chatType=8 text="\x02\x02\x02Bo 送给 \x02\x02\x02Cy 3个 Rose\x02，已收到2个" from="Bo" to="Cy" control=nil icons=0,1,2,9,10,11,22 pictures=- gift=22 jpoint=15' ] || fail "gift line: $(line 3)"
grep -q 'line 2: not a JSON object, skipped' "$err" || fail "no error for the bad line"
grep -q 'line 4: unknown kind "nothing"' "$err" || fail "no error for the unknown kind"
echo "PASS"
