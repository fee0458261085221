#!/usr/bin/env bash
# The application headless as a person runs it: the localservice program on
# ports it chooses (every port 0, read back from what it prints), then
# `roomclient --headless --out DIR` against it. Passes when the journey held,
# the program ended through its exit path with status 0, every screen it
# showed was written as a 1024x768 picture that is not blank, and the
# contact sheet of them was written; the hall's preview and the room's three
# mic tiles moved between two pictures a second or more apart. (What each
# step must show, a chat line's row or the gift's answer, is judged by the
# application on its own view tree: a failed step ends the journey.)
#   roomclient_test.sh LOCALSERVICE ROOMCLIENT CHECKER
set -uo pipefail
service_bin=$1
app_bin=$2
checker_bin=$3
work=$(mktemp -d)
service=
trap '[ -n "$service" ] && kill -TERM $service 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

cat >"$work/service.json" <<JSON
{
  "account": {"hosts": ["127.0.0.1"], "port": 0},
  "room": {"port": 0}, "push": {"port": 0}, "media": {"port": 0},
  "web": {"port": 0, "extraPorts": [0, 0]}
}
JSON
"$service_bin" --config "$work/service.json" >"$work/service.log" 2>&1 &
service=$!
for _ in $(seq 300); do
  grep -q 'localservice ready' "$work/service.log" && break
  if ! kill -0 $service 2>/dev/null; then
    echo "localservice ended before it was ready:"; cat "$work/service.log"; exit 1
  fi
  sleep 0.1
done
grep -q 'localservice ready' "$work/service.log" || { cat "$work/service.log"; exit 1; }
port_of() { sed -n "s/^$1 listening on [a-z]* 127\.0\.0\.1:\([0-9]*\)$/\1/p" "$work/service.log" | head -n 1; }
account=$(port_of 'account server')
push=$(port_of 'push server')
web=$(port_of 'web stand-in')
extra=($(sed -n 's/^web stand-in also listening on tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/service.log"))
[ -n "$account" ] && [ -n "$push" ] && [ -n "$web" ] && [ ${#extra[@]} -eq 2 ] ||
  { echo "cannot read the ports:"; cat "$work/service.log"; exit 1; }
base="http://127.0.0.1:$web"
hosts=""
for role in list content mobile update isp wordFile recharge statistics passport qq client login \
    pay payServer gift game picture site space rose openPlatform; do
  hosts="$hosts\"$role\": \"$base\", "
done
cat >"$work/app.json" <<JSON
{
  "account": {"hosts": ["127.0.0.1", "127.0.0.1", "127.0.0.1"], "port": $account},
  "push": {"port": $push},
  "web": {"hosts": {$hosts "mobileHallInfo": "http://127.0.0.1:${extra[0]}",
                    "address": "http://127.0.0.1:${extra[1]}"}},
  "app": {"trackingHost": "$base", "downloadPage": "$base/download"},
  "modelItems": {"pictureHost": "$base", "uploadPictureHost": "$base", "activityHost": "$base",
                 "emotionsHost": "$base"},
  "utility": {"home": "$work/home"}
}
JSON

out="$work/out"
"$app_bin" --config "$work/app.json" --headless --out "$out" >"$work/app.log" 2>"$work/app.err"
rc=$?
cat "$work/app.log"
fail=0
[ $rc -eq 0 ] || { echo "roomclient exited $rc"; fail=1; }
[ "$(tail -n 1 "$work/app.log")" = "journey held" ] || { echo "the journey did not hold"; fail=1; }
if grep -q '^step failed' "$work/app.log"; then echo "a step failed"; fail=1; fi
# The journey's pictures: the login home and the login page typed in, the
# hall's own road (the local tree's preview moving, its detail bar, the hot
# rooms, the search popover), the local room entered by a tap with its mics
# moving, a chat line typed and sent, a flower, a gift with the room's answer
# and the balance after it, the user list and a profile, the recharge centre,
# the hall again by the room's back button, the my page and its log-out, the
# login again, and the rest; the hall's side pages and popovers, the room's
# game, backpack and share pages, the hall's login time-out alert, the my
# page's pickers and wallet.
screens=(login-home login-typed hall hall-preview hall-preview-a-second-later hall-detail-bar
  hall-hot-rooms hall-search room room-a-second-later room-chat-typed room-chat-sent room-flowers
  room-flower-sent room-gift-picker room-gift-sent room-gift-balance room-users room-user-profile
  room-recharge room-balance-alert room-recharge-popover room-register-alert register web-page
  hall-again my-page my-accounts login login-again-typed guest-timeout-alert
  hall-activities hall-recharge hall-recommended-apps hall-info-sheet feedback about room-game
  room-backpack room-share-sheet share hall-login-timeout-alert my-birthday-picker
  my-area-picker my-wallet)
for screen in "${screens[@]}"; do
  grep -Eq "^screen $out/[0-9]+-$screen\.png\$" "$work/app.log" || { echo "no picture of $screen"; fail=1; }
done
pictures=("$out"/[0-9]*.png)
[ ${#pictures[@]} -ge ${#screens[@]} ] || { echo "only ${#pictures[@]} pictures"; fail=1; }
"$checker_bin" screen 1024 768 "${pictures[@]}" || fail=1
# Each moving step's views changed between its two pictures a second or more apart
# (in the middle half of each view): the hall's preview tile, the room's
# three mic tiles.
moving_check() {  # STEP COUNT
  local centres
  centres=($(sed -n "s/^moving $1 [0-9]* centre \([0-9]*,[0-9]*\) half side \([0-9]*\)\$/\1,\2/p" "$work/app.log"))
  [ ${#centres[@]} -ge "$2" ] || { echo "${#centres[@]} moving views in $1, not $2"; fail=1; return; }
  "$checker_bin" moving "$out"/[0-9][0-9]-"$1".png "$out"/[0-9][0-9]-"$1"-a-second-later.png "${centres[@]}" ||
    fail=1
}
moving_check hall-preview 1
moving_check room 3
grep -qx "contact sheet $out/contact-sheet.png" "$work/app.log" && [ -s "$out/contact-sheet.png" ] ||
  { echo "no contact sheet"; fail=1; }

kill -INT $service
wait $service
src=$?
service=
[ $src -eq 0 ] || { echo "localservice exited $src"; cat "$work/service.log"; fail=1; }
[ $fail -eq 0 ] || { echo "--- roomclient stderr"; tail -n 40 "$work/app.err"; }
exit $fail
