#!/usr/bin/env bash
# goals.sh BUILD [RUNS]   (bench/app/screens/goals.sh build/release 5)
# The application's own figures, the whole process against the local service
# in a window of a fresh Xvfb, each case RUNS times (default 5), medians:
#   startup  a home that logged in before (the hall comes up at once): the
#            process's start to its first presented frame (the host's log
#            line), and to the hall in front (a "dump" asked every 50 ms over
#            the control channel; the answer's own delay is in it);
#   idle     the hall with nothing moving: its themes page ("分类", tapped
#            with xdotool) in front, which stops the preview's drawing (its
#            media session stays open, as the hall keeps it), 4 s after the
#            tap, then 10 s measured: wake-ups a second (every thread's
#            voluntary context switches), CPU share of a core (schedstat,
#            nanoseconds), the main thread's wake-ups, the threads that
#            woke most, and the X server's CPU over the same seconds (what
#            showing the app costs it: every case that measures CPU);
#   idle_paused  the hall's first page with its preview paused, the state
#            with nothing moving: a tap on the playing preview (xdotool)
#            brings its detail bar, a tap on the bar's pause button pauses it
#            (the previewed mic's video and the mics' audio closed, the media
#            session kept open); measured as idle;
#   idle_live  the hall's first page, its live preview playing;
#   idle_quiet the first page against a service whose mics send nothing (the
#            preview shows its loading spinner);
#   room     the room entered (its three mics streaming), its private chat
#            page in front (tapped), chat arriving there at 5 lines a second
#            (the stand-in's resident speaking to us), 10 s measured: CPU
#            (and the main thread's alone) and wake-ups, beside the media
#            floor measured in the same seconds (the session bench's
#            BarePaced at the stand-in's stream size, on other cores:
#            RC_GOALS_FLOOR_CPUS, default the last core), and the app's CPU
#            over the floor's in each run; and over the whole
#            stay, the host's count of video frames shown, the longest delay
#            from a frame's hand-over to its present and the share later
#            than one display frame;
#   room_apps the same with the room's apps page in front (the lines only
#            counted by a badge);
#   scroll   the hall's search popover listing 10,000 rooms (a service whose
#            searches find that many: RC_GOALS_SCROLL_ROOMS) over the
#            playing preview, scrolled with the real wheel (xdotool, button
#            5 over the list: RC_GOALS_NOTCHES notches, default 1,500, in
#            bursts of 100 at one a display frame): the window host's frame
#            times over the scroll (its "frames" answer): the main thread's
#            CPU ms per frame p50, p99 and max, the wall ms from the turn's
#            start to the present's end p99, the frames, and the last room
#            the list shows (how far it went);
#   memory   20 room entries and exits (RC_GOALS_ENTRIES; in the first run
#            only): resident memory after the first and after the last exit,
#            its peak in the room, and the growth per entry (least squares
#            over the exits), over all of them and over their second half
#            (whether it levels off).
# RC_GOALS="startup idle" picks cases; RC_GOALS_BASE=BUILD2 runs every case
# of every run with that build's application as well, just before this
# one's (figures "before_..." and "after_..."), so a change is measured
# against what it changes in the same minutes; RC_GOALS_PERF=DIR records each
# measured window of the idle, room and scroll cases with perf (CASE.data
# there, the first run's, sampled by the CPU clock with call stacks; that
# run's figures carry perf's own cost; RC_GOALS_PERF_ARGS replaces its -g,
# e.g. with "--call-graph dwarf", RC_GOALS_PERF_HZ its rate, default 997);
# RC_GOALS_KEEP=1 keeps the work folder (the logs of the last application
# run) for a look; RC_BENCH_CPUS pins the application
# (the service and Xvfb are left where the kernel puts them).
set -euo pipefail
build=$(cd "${1:?build dir}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../tests/support/localservice.sh"
app=$build/src/app/shell/roomclient
service=$build/localservice/service/localservice
floor_bench=$build/bench/media/session/media_session_bench
goals=${RC_GOALS:-startup idle idle_paused idle_live idle_quiet room room_apps scroll memory}
# The builds whose applications are measured, each with its figures' prefix.
apps=("$app") tags=("")
if [ -n "${RC_GOALS_BASE:-}" ]; then
  apps=("$(cd "$RC_GOALS_BASE" && pwd)/src/app/shell/roomclient" "$app") tags=(before_ after_)
fi
tag=
stream_size=320x240  # what the local service's three mics send

work=$(mktemp -d /tmp/app-goals.XXXXXX)
xpid= apid=
cleanup() {
  [ -n "$apid" ] && kill "$apid" 2>/dev/null || true
  ls_kill 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  [ -n "${RC_GOALS_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

d=$((200 + RANDOM % 300)); while [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ]; do d=$((d+1)); done
Xvfb :$d -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
for _ in $(seq 50); do xdpyinfo -display :$d >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=:$d SDL_VIDEODRIVER=x11

pin=()
[ -n "${RC_BENCH_CPUS:-}" ] && pin=(taskset -c "$RC_BENCH_CPUS")

# measure_window CASE: the ten measured seconds, recorded by perf when asked.
measure_window() {
  if [ -n "${RC_GOALS_PERF:-}" ] && [ "$run" = 1 ]; then
    mkdir -p "$RC_GOALS_PERF"
    # shellcheck disable=SC2086
    perf record -q -e cpu-clock -F ${RC_GOALS_PERF_HZ:-997} ${RC_GOALS_PERF_ARGS:--g} -p "$apid" -o "$RC_GOALS_PERF/$1.data" -- sleep 10 >/dev/null 2>&1
  else
    sleep 10
  fi
}
median() { sort -g | awk '{v[NR]=$1} END {if (NR==0) print "n/a"; else if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# Every thread's voluntary switches, schedstat ns, RSS kB: "vol ns rss".
sample() {
  local pid=$1 vol=0 ns=0 s
  for s in /proc/$pid/task/*; do
    vol=$((vol + $(awk '/^voluntary_ctxt_switches/{print $2}' "$s/status" 2>/dev/null || echo 0)))
    ns=$((ns + $(awk '{print $1}' "$s/schedstat" 2>/dev/null || echo 0)))
  done
  echo "$vol $ns $(awk '/^VmRSS/{print $2}' /proc/$pid/status)"
}
# Per thread: "tid name vol ns".
threads() {
  local pid=$1 s
  for s in /proc/$pid/task/*; do
    echo "${s##*/} $(tr ' ' _ <"$s/comm") $(awk '/^voluntary_ctxt_switches/{print $2}' "$s/status") $(awk '{print $1}' "$s/schedstat")"
  done 2>/dev/null
}

# The application with a control channel: requests go to fd 7, answers come
# in $work/answers.
start_app() {
  rm -f "$work/ctl" "$work/answers" "$work/app.err"
  mkfifo "$work/ctl"
  [ "${KEEP_HOME:-0}" = 1 ] || rm -rf "$work/ls/home"
  RC_LOG_LEVEL=${LOG_LEVEL:-warn} "${pin[@]}" "$app" --config "$LS_CONFIG" --control \
    <"$work/ctl" >>"$work/answers" 2>"$work/app.err" &
  apid=$!
  exec 7>"$work/ctl"
  echo 0 >"$work/serial"
}
stop_app() {
  exec 7>&-
  kill -TERM "$apid" 2>/dev/null || true
  wait "$apid" 2>/dev/null || true
  apid=
}
# ask REQUEST: the answer's text (waits up to 20 s). The serial lives in a
# file: ask runs in command substitutions, whose variables do not come back.
ask() {
  local serial=$(($(cat "$work/serial") + 1))
  echo "$serial" >"$work/serial"
  echo "$1" >&7
  local i line
  for i in $(seq 400); do
    line=$(grep -m1 "^journey $serial " "$work/answers" 2>/dev/null || true)
    if [ -n "$line" ]; then
      # Appended to (O_APPEND), so emptied after each answer: the next
      # search reads one answer, not every dump so far.
      : >"$work/answers"
      echo "${line#journey $serial }"
      return 0
    fi
    sleep 0.05
  done
  echo "timeout"
}
# wait_for TEXT [SECONDS]: asks for dumps until one holds TEXT.
wait_for() {
  local text=$1 limit=${2:-20} t0 dump
  t0=$(date +%s)
  while [ $(($(date +%s) - t0)) -lt "$limit" ]; do
    dump=$(ask dump)
    grep -q "$text" <<<"$dump" && return 0
    sleep 0.2
  done
  return 1
}
# The application in the hall: a fresh home shows the login home first,
# whose guest login (the road the journey takes) closes it.
to_hall() {
  wait_for '"front":"LoginHome"\|"front":"Hall"' 20 || true
  grep -q '"front":"Hall"' <<<"$(ask dump)" || ask 'road automatic-login' >/dev/null
  wait_for '"loggedIn":true' 20 || true
  wait_for '"front":"Hall"' 20 || true
}
# The guest's user id, as the application keeps it in its defaults.
guest_id() {
  tr -d ' \n' <"$work/ls/home/Library/Preferences/userDefaults.json" 2>/dev/null |
    grep -Eo '"guestUserName":\{"s":"[0-9]+"' | grep -Eo '[0-9]+' || true
}

# A service whose mics send nothing: its fixture folder names no file.
cat >"$work/quiet-service" <<EOF
#!/usr/bin/env bash
sed -i 's|"media": {"port": 0}|"media": {"port": 0, "fixtureDir": "$work/none"}|' "\$2"
exec "$service" "\$@"
EOF
chmod +x "$work/quiet-service"
# A service whose hall searches find that many rooms.
cat >"$work/long-service" <<EOF
#!/usr/bin/env bash
sed -i 's|"web": {"port": 0|"web": {"searchRooms": ${RC_GOALS_SCROLL_ROOMS:-10000}, "port": 0|' "\$2"
exec "$service" "\$@"
EOF
chmod +x "$work/long-service"
echo "# $(uptime | sed 's/.*load/load/') on $(nproc) cores; runs: $runs; app cores: ${RC_BENCH_CPUS:-unpinned}"

declare -A fig
add() {
  fig[$tag$1]+="$2 "
  echo "figure $tag$1 $2" >&2
}

case_startup() {
  if [ -z "${startup_home:-}" ]; then
    start_app; to_hall; stop_app; startup_home=1
  fi
  KEEP_HOME=1 LOG_LEVEL=info start_app
  local t0 hall=n/a i
  t0=$(date +%s%N)
  for i in $(seq 400); do
    grep -q '"front":"Hall"\|"front":"LoginHome"' <<<"$(ask dump)" && { hall=$((($(date +%s%N) - t0) / 1000000)); break; }
    sleep 0.05
  done
  # The host says when it presented its first frame, which may come after
  # the tree answers with the hall in front: wait for the line (up to 20 s).
  local first=
  for i in $(seq 400); do
    first=$(grep -o 'first frame presented [0-9]* ms' "$work/app.err" | grep -o '[0-9]*' | head -1 || true)
    [ -n "$first" ] && break
    sleep 0.05
  done
  add startup_first_frame_ms "${first:-n/a}"
  add startup_first_screen_in_front_ms "$hall"
  stop_app
}

case_idle() { idle_in_hall idle themes; }
case_idle_paused() { idle_in_hall idle_paused paused; }
case_idle_live() { idle_in_hall idle_live; }
case_idle_quiet() { idle_in_hall idle_quiet; }
# The themes segment of the hall's tool bar, in window points.
themes_x=493 themes_y=42
# view_centre DUMP PATTERN: "x y", the centre of the visible view on top
# (the dump is in drawing order) whose record holds PATTERN; a dump's
# records are flat objects, their keys in order (class, depth, frame, image,
# playing, tag, text, visible).
view_centre() {
  grep -o '{[^{}]*}' <<<"$1" | grep -- "$2" | grep '"visible":true' | tail -1 |
    sed -n 's/.*"frame":\[\([^]]*\)\].*/\1/p' |
    awk -F, '{printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2}' || true
}
# tap_view PATTERN: a real click (xdotool) on the view's centre.
tap_view() {
  local at w
  at=$(view_centre "$(ask dump)" "$1")
  w=$(xdotool search --pid "$apid" 2>/dev/null | head -1 || true)
  [ -n "$at" ] && [ -n "$w" ] || return 1
  # shellcheck disable=SC2086
  xdotool mousemove --window "$w" $at click 1
}
# The preview's pause: its tile playing, a tap brings the detail bar, a tap
# on the bar's pause button (its picture turns to the play picture).
pause_preview() {
  wait_for '"playing":true' 30 || return 1
  tap_view '"playing":true,"tag":80007' || return 1
  wait_for '"image":"Btn_suspend_video"' 5 || return 1
  tap_view '"image":"Btn_suspend_video"' || return 1
  wait_for '"image":"Btn_play_video"' 5
}
idle_in_hall() {
  local k=$1 page=${2:-}
  start_app
  to_hall
  sleep 2
  if [ "$page" = themes ]; then
    local w
    w=$(xdotool search --pid "$apid" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && xdotool mousemove --window "$w" $themes_x $themes_y click 1
  fi
  if [ "$page" = paused ]; then
    pause_preview || { echo "$k: the preview did not pause" >&2; add ${k}_wakeups_per_s n/a; stop_app; return; }
  fi
  sleep 4
  [ "$run" = 1 ] && ask "picture /tmp/app-goals-$k.png" >/dev/null
  local a b ta tb
  read -r va na _ < <(sample "$apid"); ta=$(threads "$apid"); read -r _ xa _ < <(sample "$xpid")
  measure_window "$k"
  read -r vb nb rss < <(sample "$apid"); tb=$(threads "$apid"); read -r _ xb _ < <(sample "$xpid")
  add ${k}_xserver_cpu_pct "$(echo "scale=3; ($xb - $xa) / 100000000" | bc)"
  add ${k}_wakeups_per_s "$(echo "scale=2; ($vb - $va) / 10" | bc)"
  add ${k}_cpu_pct "$(echo "scale=3; ($nb - $na) / 100000000" | bc)"
  add ${k}_rss_mb "$((rss / 1024))"
  # The main thread is the process's own id.
  local mv0 mv1
  mv0=$(awk -v t="$apid" '$1==t{print $3}' <<<"$ta"); mv1=$(awk -v t="$apid" '$1==t{print $3}' <<<"$tb")
  add ${k}_main_wakeups_per_s "$(echo "scale=2; ($mv1 - $mv0) / 10" | bc)"
  # The busiest threads of the last run.
  printf -v "${tag}${k}_threads" '%s' "$(join <(sort <<<"$ta") <(sort <<<"$tb") | awk '{printf "%s %.1f/s %.3f%%\n", $2, ($6-$3)/10, ($7-$4)/1e8}' | sort -k2 -g -r | head -6 | paste -sd';')"
  stop_app
}

case_room() { room_with_page room 1001; }
case_room_apps() { room_with_page room_apps 1003; }
# The media floor over the same ten seconds as the application's window, on
# its own cores: the bench measures after its one second of warm-up.
floor_cpus=${RC_GOALS_FLOOR_CPUS:-}
start_floor() {
  fpid=
  [ -x "$floor_bench" ] || return 0
  local cpus=()
  [ -n "$floor_cpus" ] && cpus=(env RC_BENCH_CPUS="$floor_cpus")
  "${cpus[@]}" env RC_BENCH_SECONDS=10 "$floor_bench" --case=bare --layout=mic --size=$stream_size \
    >"$work/floor.out" 2>/dev/null &
  fpid=$!
  sleep 1.1
}
# Called after wait_floor, in a command substitution: a subshell cannot wait
# for the floor (it is not the subshell's child), and read before the floor
# has written its figure it would find none.
wait_floor() {
  [ -z "$fpid" ] || wait "$fpid" 2>/dev/null || true
}
floor_figure() {
  [ -n "$fpid" ] || { echo n/a; return; }
  awk '$1=="figure" && $2=="cpu_pct"{print $3}' "$work/floor.out" | head -1
}
room_with_page() {
  local k=$1 page_tag=$2
  # At info level the host's exit line counts the video frames it showed
  # and those later than one display frame after their hand-over.
  LOG_LEVEL=info start_app
  to_hall
  sleep 2
  [ "$(ask 'road enter-room')" = ok ] || { add ${k}_cpu_pct n/a; stop_app; return; }
  wait_for '"front":"Room"' 20 || true
  sleep 2
  # The page's button in the switch column (other views carry such tags too).
  tap_view "\"class\":\"Button\"[^}]*\"tag\":$page_tag\\b" || echo "$k: no page button $page_tag" >&2
  sleep 2
  local user chatter=
  user=$(guest_id)
  if [ -n "$user" ]; then
    ( n=0; while :; do n=$((n + 1))
        curl -s -o /dev/null "http://127.0.0.1:$LS_WEB_PORT/localservice/residentSays?to=$user&text=line%20$n%20hello%20%E5%A4%A7%E5%AE%B6%E5%A5%BD" || true
        sleep 0.2; done ) & chatter=$!
  fi
  sleep 1
  [ "$run" = 1 ] && ask "picture /tmp/app-goals-$tag$k.png" >/dev/null
  start_floor
  read -r va na _ < <(sample "$apid"); ta=$(threads "$apid"); read -r _ xa _ < <(sample "$xpid")
  measure_window "$k"
  read -r vb nb rss < <(sample "$apid"); tb=$(threads "$apid"); read -r _ xb _ < <(sample "$xpid")
  add ${k}_xserver_cpu_pct "$(echo "scale=3; ($xb - $xa) / 100000000" | bc)"
  local floor app_pct
  wait_floor
  floor=$(floor_figure)
  [ -n "$chatter" ] && { kill "$chatter" 2>/dev/null; wait "$chatter" 2>/dev/null || true; }
  app_pct=$(echo "scale=3; ($nb - $na) / 100000000" | bc)
  add ${k}_cpu_pct "$app_pct"
  add ${k}_floor_cpu_pct "${floor:-n/a}"
  if [[ "${floor:-}" =~ ^[0-9.]+$ ]]; then
    add ${k}_over_floor "$(echo "scale=3; $app_pct / $floor" | bc)"
    add ${k}_over_goal "$(echo "scale=3; $app_pct / (1.5 * $floor + 1)" | bc)"
  fi
  add ${k}_wakeups_per_s "$(echo "scale=2; ($vb - $va) / 10" | bc)"
  # The main thread's share alone (the screens' work; the rest is the media's).
  add ${k}_main_cpu_pct "$(join <(sort <<<"$ta") <(sort <<<"$tb") | awk -v p="$apid" '$1 == p {printf "%.3f", ($7 - $4) / 1e8}')"
  add ${k}_rss_mb "$((rss / 1024))"
  add ${k}_chat_user "${user:-none}"
  printf -v "${tag}${k}_threads" '%s' "$(join <(sort <<<"$ta") <(sort <<<"$tb") | awk '{printf "%s %.1f/s %.3f%%\n", $2, ($6-$3)/10, ($7-$4)/1e8}' | sort -k3 -g -r | head -8 | paste -sd';')"
  stop_app
  local shown
  shown=$(grep -o 'SdlHost: [0-9]* video frames shown, at most [0-9]* ms after their hand-over, [0-9]* later' "$work/app.err" | tail -1 || true)
  if [ -n "$shown" ]; then
    read -r n max late < <(grep -o '[0-9]*' <<<"$shown" | paste -sd' ')
    add ${k}_video_frames_shown "$n"
    add ${k}_video_max_delay_ms "$max"
    add ${k}_video_late_pct "$(echo "scale=2; 100 * $late / $n" | bc)"
  fi
  # Where the host also says how many were late already when put into the
  # window's surface (before the push to the screen).
  local put
  put=$(grep -o '[0-9]* when put into the window' "$work/app.err" | tail -1 | grep -o '^[0-9]*' || true)
  if [ -n "$put" ] && [ -n "${n:-}" ]; then
    add ${k}_video_late_put_pct "$(echo "scale=2; 100 * $put / $n" | bc)"
  fi
}

# The search popover's list scrolled by the wheel: the host's frame times
# over the notches.
case_scroll() {
  LOG_LEVEL=info start_app
  to_hall
  wait_for '"playing":true' 30 || echo "scroll: the preview is not playing" >&2
  local w at line notches=${RC_GOALS_NOTCHES:-1500} n
  w=$(xdotool search --pid "$apid" 2>/dev/null | head -1 || true)
  tap_view '"class":"TextField"' || { echo "scroll: no search field" >&2; add scroll_cpu_p99_ms n/a; stop_app; return; }
  sleep 0.5
  # Typed and clicked through the server's test extension, as a person's
  # keys and wheel come (events sent to a window are not taken).
  xdotool type --delay 20 room
  xdotool key Return
  wait_for '"class":"PopoverPanel"' 20 || true
  # The answer's rows, with room names of the made-up service.
  wait_for '"class":"LRRoomListCell"' 30 || echo "scroll: no rooms listed" >&2
  sleep 1
  at=$(view_centre "$(ask dump)" '"class":"TableView"')
  [ -n "$at" ] || { echo "scroll: no list" >&2; add scroll_cpu_p99_ms n/a; stop_app; return; }
  # shellcheck disable=SC2086
  xdotool mousemove --window "$w" $at
  sleep 0.5
  ask frames >/dev/null
  local ppid=
  if [ -n "${RC_GOALS_PERF:-}" ] && [ "$run" = 1 ]; then
    mkdir -p "$RC_GOALS_PERF"
    # shellcheck disable=SC2086
    perf record -q -e cpu-clock -F ${RC_GOALS_PERF_HZ:-997} ${RC_GOALS_PERF_ARGS:--g} -p "$apid" -o "$RC_GOALS_PERF/${tag}scroll.data" >/dev/null 2>&1 &
    ppid=$!
  fi
  for ((n = 0; n < notches; n += 100)); do
    xdotool click --repeat $((notches - n < 100 ? notches - n : 100)) --delay 16 5
    sleep 0.2
  done
  sleep 0.5
  [ -n "$ppid" ] && { kill -INT "$ppid"; wait "$ppid" 2>/dev/null || true; }
  line=$(ask frames)
  [ "$run" = 1 ] && ask "picture /tmp/app-goals-${tag}scroll.png" >/dev/null
  echo "scroll: $line" >&2
  if [[ "$line" =~ ^([0-9]+)\ frames.*CPU\ ms\ p50\ ([0-9.]+)\ p99\ ([0-9.]+)\ max\ ([0-9.]+),.*p99\ ([0-9.]+)\ max ]]; then
    add scroll_frames "${BASH_REMATCH[1]}"
    add scroll_cpu_p50_ms "${BASH_REMATCH[2]}"
    add scroll_cpu_p99_ms "${BASH_REMATCH[3]}"
    add scroll_cpu_max_ms "${BASH_REMATCH[4]}"
    add scroll_wall_p99_ms "${BASH_REMATCH[5]}"
  else
    add scroll_cpu_p99_ms n/a
  fi
  add scroll_last_room "$(grep -o '{[^{}]*}' <<<"$(ask dump)" | grep '"visible":true' |
    grep -Eo '"text":"[^"]* [0-9]+"' | grep -Eo '[0-9]+"$' | tr -d '"' | sort -g | tail -1)"
  stop_app
}

case_memory() {
  start_app
  to_hall
  sleep 2
  local i peak=0 r first= last= xs= late= entries=${RC_GOALS_ENTRIES:-20}
  for i in $(seq "$entries"); do
    ask 'road enter-room' >/dev/null
    wait_for '"front":"Room"' 20 || true
    sleep 2
    read -r _ _ r < <(sample "$apid"); [ "$r" -gt "$peak" ] && peak=$r
    ask 'road leave-room' >/dev/null
    wait_for '"front":"Hall"' 20 || true
    sleep 2
    read -r _ _ r < <(sample "$apid")
    [ -z "$first" ] && first=$r
    last=$r
    xs+="$i $r\n"
    [ $((2 * i)) -gt "$entries" ] && late+="$i $r\n"
  done
  add memory_rss_first_exit_mb "$((first / 1024))"
  add memory_rss_last_exit_mb "$((last / 1024))"
  add memory_rss_peak_in_room_mb "$((peak / 1024))"
  local slope='{n++; sx+=$1; sy+=$2; sxx+=$1*$1; sxy+=$1*$2} END {printf "%.0f", (n*sxy-sx*sy)/(n*sxx-sx*sx)}'
  add memory_growth_kb_per_entry "$(printf "$xs" | awk "$slope")"
  add memory_growth_kb_per_entry_second_half "$(printf "$late" | awk "$slope")"
  add memory_entries "$entries"
  printf -v "${tag}memory_series" "%s" "$(printf "$xs" | awk '{printf "%s:%d ", $1, $2 / 1024}')"
  stop_app
}

# each_build CASE: the case with each build's application in turn.
each_build() {
  local i
  for i in "${!apps[@]}"; do
    app=${apps[$i]} tag=${tags[$i]}
    echo "run $run: $tag$1" >&2
    "case_$1"
  done
  tag=
}
if [[ " $goals " == *" idle_quiet "* ]]; then
  mkdir -p "$work/ls"
  ls_start "$work/quiet-service" "$work/ls" >/dev/null
  for run in $(seq "$runs"); do each_build idle_quiet; done
  ls_stop >/dev/null || true
fi
if [[ " $goals " == *" scroll "* ]]; then
  mkdir -p "$work/ls"
  ls_start "$work/long-service" "$work/ls" >/dev/null
  for run in $(seq "$runs"); do each_build scroll; done
  ls_stop >/dev/null || true
fi
mkdir -p "$work/ls"
ls_start "$service" "$work/ls" >/dev/null
for run in $(seq "$runs"); do
  for g in $goals; do
    # The memory case and those with services of their own run apart.
    case $g in idle_quiet | scroll) continue ;; memory) [ "$run" -gt 1 ] && continue ;; esac
    each_build "$g"
  done
done

# interval VALUES: "median [min, max] mean±half" (the half-width of the
# mean's 95% interval, Student's t).
interval() {
  tr ' ' '\n' <<<"$1" | grep -E '^[0-9.]+$' | sort -g | awk '
    {v[NR]=$1; s+=$1; ss+=$1*$1}
    END {
      if (NR == 0) { print "n/a"; exit }
      split("12.71 4.30 3.18 2.78 2.57 2.45 2.36 2.31 2.26", t, " ")
      m = s / NR; med = NR % 2 ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2
      h = 0
      if (NR > 1) { var = (ss - NR*m*m) / (NR - 1); if (var < 0) var = 0
        h = (NR - 1 <= 9 ? t[NR-1] : 2.0) * sqrt(var / NR) }
      printf "%g [%g, %g] %.3g±%.2g", med, v[1], v[NR], m, h
    }'
}
echo "figure, median [min, max] mean±95% of $runs, each run"
for k in $(printf '%s\n' "${!fig[@]}" | sort); do
  printf '%-40s %-34s (%s)\n' "$k" "$(interval "${fig[$k]}")" "${fig[$k]% }"
done
for t in "${tags[@]}"; do
  for k in idle idle_paused idle_live idle_quiet room room_apps; do
    v=${t}${k}_threads
    [ -n "${!v:-}" ] && echo "$t$k threads (last run, wake-ups/s, cpu): ${!v}"
  done
  for k in room room_apps; do
    [ -n "${fig[${t}${k}_over_floor]:-}" ] || continue
    echo "$t$k: app/floor per run (${fig[${t}${k}_over_floor]% }) $(interval "${fig[${t}${k}_over_floor]}"); app/(1.5 floor + 1%) $(interval "${fig[${t}${k}_over_goal]}") (met below 1)"
  done
done
for t in "${tags[@]}"; do
  v=${t}memory_series
  [ -n "${!v:-}" ] && echo "${t}memory after each exit (entry:MB): ${!v}"
done
exit 0
