#!/usr/bin/env bash
# `driver util render-message --png` on the chat lines of chat_lines.jsonl:
# the picture is written, every line is one row, and a tap on a name prints
# that user's id while a tap beside the names prints none.
#   render_message_png.sh DRIVER [OUT_DIR]
set -uo pipefail
driver=$1
here=$(dirname "$0")
out_dir=${2:-$(mktemp -d)}
fail() { echo "FAIL: $*"; exit 1; }
png="$out_dir/chat_lines.png"

# Row 1: Alice (10001) after three badges at x 5 + 60; 小明 (10002) further
# on. Row 2 (y 36): Bob (10003) after a slot without badge and two badges.
out=$("$driver" util render-message --png "$png" --tap 75,12 --tap 150,12 --tap 55,48 \
      --tap 700,12 "$here/chat_lines.jsonl" 2>/dev/null) || fail "render-message failed"
grep -q "^png $png 730x200 rows=5$" <<<"$out" || fail "picture line: $(echo "$out" | grep '^png')"
[ "$(echo "$out" | grep -c '^row ')" = 5 ] || fail "expected 5 rows"
grep -q '^row 4 y=108 height=56 content=715x40$' <<<"$out" || fail "the long line wraps: $(echo "$out" | grep '^row 4')"
grep -q '^tap 75,12 name tag=10001$' <<<"$out" || fail "sender tap: $out"
grep -q '^tap 150,12 name tag=10002$' <<<"$out" || fail "receiver tap: $out"
grep -q '^tap 55,48 name tag=10003$' <<<"$out" || fail "second row tap: $out"
grep -q '^tap 700,12 no name$' <<<"$out" || fail "tap beside the names: $out"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG written"
echo "PASS"
