#!/usr/bin/env bash
# measure-window.sh GALLERY [idle | drag X0 Y0 X1 Y1] [--screen PAGE]
# (tools/gallery/measure-window.sh build/release/tools/gallery/gallery idle)
# Runs `GALLERY --window --stats` under a fresh Xvfb for 10 s and prints the
# program's wake-ups a second (voluntary context switches of all its threads),
# its CPU share and the X server's, and what the host says it copied.
# drag: the left button held while the pointer sweeps between the two points
# and back, one move each 16 ms (one xdotool run, so the driver costs little).
set -euo pipefail
gallery=$1; shift
mode=${1:-idle}; [ $# -gt 0 ] && shift
coords=()
if [ "$mode" = drag ]; then coords=("$1" "$2" "$3" "$4"); shift 4; fi
extra=("$@")
d=$((200 + RANDOM % 300)); while [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ]; do d=$((d+1)); done
Xvfb :$d -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
out=$(mktemp)
trap 'kill $xpid 2>/dev/null || true; rm -f "$out"' EXIT
for i in $(seq 50); do xdpyinfo -display :$d >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=:$d
# STATS=0 for a gallery that has no --stats (an older build, for a figure before).
stats=(--stats); [ "${STATS:-1}" = 0 ] && stats=()
SDL_VIDEODRIVER=x11 "$gallery" --window "${stats[@]}" "${extra[@]}" >"$out" 2>&1 & gpid=$!
sleep 2
sample() {
  local v=0
  for s in /proc/$gpid/task/*/status; do
    v=$((v + $(awk '/^voluntary_ctxt_switches/{print $2}' "$s")))
  done
  echo "$v $(awk '{print $14+$15}' /proc/$gpid/stat) $(awk '{print $14+$15}' /proc/$xpid/stat)"
}
[ "$mode" = drag ] && xdotool mousemove "${coords[0]}" "${coords[1]}"
read -r v0 t0 x0t < <(sample)
start=$(date +%s.%N)
if [ "$mode" = drag ]; then
  # Pressed and moved at once: a held finger would give the touch to what is
  # under it (the grid's boxes are controls) and the drag would not scroll.
  x0=${coords[0]} y0=${coords[1]} x1=${coords[2]} y1=${coords[3]}
  args=(mousedown 1)
  for k in $(seq 0 599); do
    p=$((k % 60)); [ $p -gt 30 ] && p=$((60 - p))
    args+=(mousemove $((x0 + (x1 - x0) * p / 30)) $((y0 + (y1 - y0) * p / 30)) sleep 0.016)
  done
  args+=(mouseup 1)
  xdotool "${args[@]}"
else
  sleep 10
fi
read -r v1 t1 x1t < <(sample)
stop=$(date +%s.%N)
kill -TERM $gpid; wait $gpid || true
secs=$(echo "$stop - $start" | bc)
hz=$(getconf CLK_TCK)
echo "mode=$mode seconds=$secs wakeups/s=$(echo "scale=1; ($v1-$v0)/$secs" | bc)" \
     "cpu%=$(echo "scale=1; 100*($t1-$t0)/$hz/$secs" | bc)" \
     "xvfb-cpu%=$(echo "scale=1; 100*($x1t-$x0t)/$hz/$secs" | bc)"
cat "$out" | grep -E "^frames" || true
