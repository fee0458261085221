#!/usr/bin/env bash
# `driver purchase` against the localservice program, twice on one home: each
# run must print the steps (store products, buyable packages, may buy, the
# store's report, the record, the pay server's "succ") and a balance raised by
# the package's points; the pay signing key never shows.
#   purchase_driver_test.sh LOCALSERVICE DRIVER
set -uo pipefail
service_bin=$1
driver_bin=$2
work=$(mktemp -d)
trap 'ls_kill; rm -rf "$work"' EXIT
source "$(dirname "$0")/../../../support/localservice.sh"

ls_start "$service_bin" "$work" || exit 1

fail=0
run() {
  local n=$1 product=$2 before=$3 after=$4 gained=$5
  "$driver_bin" --config "$LS_CONFIG" purchase "$product" --home "$work/home" \
    --user 8589934593 --room 4294967297 >"$work/run$n.log" 2>"$work/run$n.err"
  local rc=$?
  cat "$work/run$n.log"
  [ $rc -eq 0 ] || { echo "run $n: exit $rc"; fail=1; }
  for pattern in \
    "^balance before: $before$" \
    '^getProductListInfo -> -1$' \
    '^buyable packages: 6$' \
    "^  package $product: .* ¥[0-9]+\.00 [0-9]+J点$" \
    "^may buy $product: yes$" \
    '^addOnePurchase -> -1$' \
    "^store: purchased $product$" \
    "^recorded transaction [0-9]{19}: user 8589934593, room 4294967297, product $product, " \
    '^pay server: succ, the record is removed$' \
    "^balance after: $after \(\+$gained\)$"; do
    grep -Eq "$pattern" "$work/run$n.log" || { echo "run $n missing: $pattern"; fail=1; }
  done
}
run 1 com.LumoraIpad.InAppPurchase.oneExt 1000 9820 8820
run 2 com.LumoraIpad.InAppPurchase.twoExt 9820 38100 28280
key=$(sed -n 's/.*"pay": *"\([^"]*\)".*/\1/p' "$(dirname "$0")/../../../../config/web.json")
if [ -n "$key" ] && grep -q "$key" "$work"/run*.log "$work"/run*.err; then
  echo "the pay signing key is in the output"; fail=1
fi
[ $fail -eq 0 ] || { echo "--- driver stderr"; cat "$work"/run*.err; echo "--- service"; cat "$LS_LOG"; }
exit $fail
