#!/usr/bin/env bash
# The local service of the window journey: started on free ports by the
# shared helper, with the application's settings written beside it (and a
# home folder of the test's own, WORK/app.json); prints "journey service
# ready" and stays until it is ended (SIGTERM or SIGINT), ending the service.
#   journey_service.sh LOCALSERVICE WORK
set -uo pipefail
source "$(dirname "$0")/../../support/localservice.sh"
ls_start "$1" "$2" || exit 1
trap 'ls_kill; exit 0' TERM INT
{
  echo '{'
  echo "  \"utility\": {\"home\": \"$2/home\"},"
  tail -n +2 "$LS_CONFIG"
} >"$2/app.json"
echo "journey service ready"
wait "$LS_PID"
