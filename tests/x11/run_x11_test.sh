#!/bin/bash
# The real window under a virtual X server: the program opens one window, mapped once,
# whose drawing area has the configured size; the title screen is on it; keys reach INKEY
# with the right codes; a close request from the window system ends the program; during
# a long synthesis the window keeps showing the running count and can be closed; and the
# mouse (a click on a bar, a click on a peak, a wheel step, a drag) gives the very
# picture the same actions give in a headless run.
#
# Nothing here can wait forever: every external program runs under `timeout`, every wait
# is a bounded poll, and the whole script keeps within BUDGET seconds (the ctest TIMEOUT
# in CMakeLists.txt is well above it). The window is looked at only once it is mapped and
# stable, and found again if it vanishes; pixels are read with xwd, which waits for no
# event.
#
# usage: run_x11_test.sh PATH_TO_TORVE
set -u

TORVE=${1:?usage: run_x11_test.sh PATH_TO_TORVE}
HERE=$(cd "$(dirname "$0")" && pwd)
case "$TORVE" in
  /*) ;;
  *) TORVE="$PWD/$TORVE" ;;
esac
if [ ! -x "$TORVE" ]; then
  echo "FAIL: $TORVE is not an executable"
  exit 1
fi

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (needs xvfb and xdotool)"
    exit 0
  fi
done
if ! command -v timeout >/dev/null 2>&1; then
  echo "FAIL: timeout (coreutils) is missing; no step could be bounded"
  exit 1
fi
SHOT=""
if command -v xwd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1; then
  SHOT=xwd
else
  echo "note: xwd (x11-apps) or convert (imagemagick) missing: pixel checks skipped"
fi
PYTHON=$(command -v python3 || true)
if [ -z "$PYTHON" ]; then
  echo "note: python3 missing: the close request and the window count are not tested"
fi

# Under AddressSanitizer builds the X11, GL and font libraries keep allocations until exit;
# leak checking of our own code is done by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# ---- time bounds ----------------------------------------------------------------------
# The whole script, in seconds (the ctest TIMEOUT is 180). A normal run takes a few
# seconds, an AddressSanitizer run on a loaded machine some tens.
BUDGET=${TORVE_X11_BUDGET:-120}
T0=$SECONDS
remaining() { echo $((BUDGET - (SECONDS - T0))); }
out_of_time() { [ "$(remaining)" -le 0 ]; }
# The smaller of $1 seconds and what is left of the budget (at least 1).
bound() {
  local r
  r=$(remaining)
  if [ "$r" -lt "$1" ]; then echo $((r > 1 ? r : 1)); else echo "$1"; fi
}
# Runs a program for at most $1 seconds (then TERM, and KILL 2 s later).
run() {
  local s=$1
  shift
  timeout -k 2 "$(bound "$s")" "$@"
}

TMP=$(mktemp -d /tmp/torve_x11.XXXXXX)
XVFB_PID=""
APP_PID=""
APP_LOG=""
WATCH_PID=""
FAILS=0
# Ends a process started under `timeout -k`: timeout passes the TERM on and kills with
# KILL a few seconds later, so the wait is bounded.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
cleanup() {
  stop "$APP_PID"
  stop "$WATCH_PID"
  stop "$XVFB_PID"
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*"
  FAILS=$((FAILS + 1))
}
note() { echo "note: $*"; }

# A free display number, chosen by the server itself. -noreset: the server must not
# restart between two programs (a restarting server refuses the next connection).
timeout -k 5 $((BUDGET + 30)) Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  7>"$TMP/display" 2>"$TMP/xvfb.err" &
XVFB_PID=$!
for _ in $(seq 1 200); do
  [ -s "$TMP/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$TMP/display" ]; then
  echo "FAIL: Xvfb did not start within 20 s"
  cat "$TMP/xvfb.err"
  exit 1
fi
DISPLAY=":$(tr -d '[:space:]' <"$TMP/display")"
export DISPLAY
echo "virtual display $DISPLAY"

# Every top-level window created or mapped from now on, one line each.
WLOG="$TMP/windows.log"
if [ -n "$PYTHON" ]; then
  timeout -k 2 "$(bound "$BUDGET")" "$PYTHON" "$HERE/watch_windows.py" "$BUDGET" >"$WLOG" \
    2>"$TMP/watch.err" &
  WATCH_PID=$!
  for _ in $(seq 1 100); do
    grep -q '^ready' "$WLOG" 2>/dev/null && break
    kill -0 "$WATCH_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^ready' "$WLOG" 2>/dev/null; then
    note "the window watcher did not start: the window count is not tested"
    cat "$TMP/watch.err"
    stop "$WATCH_PID"
    WATCH_PID=""
  fi
fi

app_alive() { [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; }

# Starts the program in directory $1 (stdout/stderr to $2.out/.err), arguments after.
# Its time bound is what is left of the budget.
WLOG_START=0
start_app() {
  local dir=$1 log=$2
  shift 2
  WLOG_START=$(wc -l <"$WLOG" 2>/dev/null || echo 0)
  (cd "$dir" && XDG_CONFIG_HOME="$TMP/xdg-empty" exec timeout -k 5 "$(bound "$BUDGET")" \
    "$TORVE" "$@") >"$log.out" 2>"$log.err" &
  APP_PID=$!
  APP_LOG=$log
}

# The visible windows named TORVE, space-separated. With $1 = sync, waits (at most 3 s)
# until there is one.
visible_windows() {
  local sync=()
  [ "${1:-}" = sync ] && sync=(--sync)
  run 3 xdotool search "${sync[@]}" --onlyvisible --name '^TORVE$' 2>/dev/null | tr '\n' ' ' |
    sed 's/ $//'
}

geometry() {
  run 3 xdotool getwindowgeometry "$1" 2>/dev/null | sed -n 's/.*Geometry: *//p'
}

# Waits until the program's window is mapped and stable: one visible window named TORVE,
# the same id and geometry on two looks 0.3 s apart. Sets WID and GEOM; false when the
# program ended or the budget ran out first.
wait_stable() {
  local prev="" look ids geom
  WID=""
  GEOM=""
  while ! out_of_time && app_alive; do
    ids=$(visible_windows sync)
    look=""
    if [ -n "$ids" ] && [ "${ids// /}" = "$ids" ]; then
      geom=$(geometry "$ids")
      [ -n "$geom" ] && look="$ids $geom"
    fi
    if [ -n "$look" ] && [ "$look" = "$prev" ]; then
      WID=$ids
      GEOM=$geom
      return 0
    fi
    prev=$look
    sleep 0.3
  done
  return 1
}

# Before each look at the window: if it is no longer visible, find it again.
ensure_window() {
  local label=$1 w
  for w in $(visible_windows); do
    [ "$w" = "$WID" ] && return 0
  done
  note "$label: window $WID is no longer visible; looking for it again"
  wait_stable
}

# Checks the top-level windows the program created since it started: one, mapped once,
# the one found.
check_window_count() {
  local label=$1 creates maps
  [ -n "$WATCH_PID" ] || return 0
  creates=$(tail -n +"$((WLOG_START + 1))" "$WLOG" | grep -c '^create ')
  maps=$(tail -n +"$((WLOG_START + 1))" "$WLOG" | grep -c '^map ')
  if [ "$creates" != 1 ] || [ "$maps" != 1 ]; then
    fail "$label: the program created $creates top-level window(s) and mapped $maps times, expected 1 and 1:"
    tail -n +"$((WLOG_START + 1))" "$WLOG" | sed 's/^/  /'
  elif ! grep -q "^create $(printf '%#x' "$WID") " <(tail -n +"$((WLOG_START + 1))" "$WLOG"); then
    fail "$label: the window found ($WID) is not the one the program created"
  fi
}

# Colours (RRGGBB) of the pixels "x y" given on stdin, one per line, in a screenshot of
# window $1; empty lines when the screenshot could not be taken.
read_pixels() {
  local wid=$1 fmt="" x y
  while read -r x y; do
    [ -z "$x" ] && continue
    fmt+="%[hex:p{$x,$y}]\n"
  done
  run 10 xwd -silent -id "$wid" >"$TMP/shot.xwd" 2>/dev/null || return 1
  run 20 convert "xwd:$TMP/shot.xwd" -format "$fmt" info: 2>/dev/null | cut -c1-6
}

# Screenshots the window until the expected pixels show (the program draws, then waits),
# for at most 20 s. args: label; checks are "x y RRGGBB" lines on stdin.
check_pixels() {
  local label=$1 checks want got ok=0 end
  checks=$(grep -v '^ *$')
  [ -z "$SHOT" ] && return 0
  want=$(awk '{print $3}' <<<"$checks")
  end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ] && ! out_of_time; do
    if ensure_window "$label"; then
      got=$(awk '{print $1, $2}' <<<"$checks" | read_pixels "$WID")
      [ "$got" = "$want" ] && ok=1 && break
    fi
    sleep 0.2
  done
  if [ "$ok" != 1 ]; then
    paste -d' ' <(echo "$checks") <(echo "$got") | while read -r x y w g; do
      [ "$w" = "${g:-}" ] || echo "FAIL: $label: pixel ($x,$y) is ${g:-unreadable}, expected $w"
    done
    FAILS=$((FAILS + 1))
  fi
}

# Waits (at most $2 seconds) until file $1 holds the key codes $3.
wait_key_log() {
  local file=$1 secs=$2 want=$3 end
  end=$((SECONDS + secs))
  KEYS_GOT=""
  while [ "$SECONDS" -lt "$end" ] && ! out_of_time; do
    KEYS_GOT=$(tr '\n' ' ' <"$file" 2>/dev/null | sed 's/ $//')
    [ "$KEYS_GOT" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits (at most $2 seconds) until the last line of file $1 is $3.
wait_key_log_last() {
  local file=$1 secs=$2 want=$3 end
  end=$((SECONDS + secs))
  KEYS_GOT=""
  while [ "$SECONDS" -lt "$end" ] && ! out_of_time; do
    KEYS_GOT=$(tail -n 1 "$file" 2>/dev/null)
    [ "$KEYS_GOT" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# Screenshots the window until it shows exactly the picture $2 (a PNG of the same size),
# for at most 20 s. args: label, picture.
same_picture() {
  local label=$1 png=$2 end
  [ -z "$SHOT" ] && return 0
  if ! run 20 convert "$png" -depth 8 "rgb:$TMP/want.rgb" 2>/dev/null; then
    fail "$label: cannot read $png"
    return
  fi
  end=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$end" ] && ! out_of_time; do
    if ensure_window "$label" && run 10 xwd -silent -id "$WID" >"$TMP/shot.xwd" 2>/dev/null &&
      run 20 convert "xwd:$TMP/shot.xwd" -depth 8 "rgb:$TMP/got.rgb" 2>/dev/null &&
      cmp -s "$TMP/want.rgb" "$TMP/got.rgb"; then
      return 0
    fi
    sleep 0.2
  done
  fail "$label: the window does not show the picture the same actions give headless ($png)"
}

# After a mouse action of run 4: waits until the program read it (the key log's line $2),
# then for the picture $3. args: label, log line, picture.
after_mouse() {
  if wait_key_log_last "$TMP/keys4.log" 20 "$2"; then
    same_picture "mouse: $1" "$3"
  else
    fail "mouse: the $1 was not read ('$KEYS_GOT')"
  fi
}

# Sends the close request and waits (at most 20 s) for the program to end; checks its
# status.
close_and_wait() {
  local label=$1 status end
  if [ -z "$PYTHON" ]; then
    stop "$APP_PID"
    APP_PID=""
    return
  fi
  ensure_window "$label"
  run 10 "$PYTHON" "$HERE/close_window.py" "$WID" || fail "$label: close request not sent"
  end=$((SECONDS + 20))
  while app_alive && [ "$SECONDS" -lt "$end" ] && ! out_of_time; do
    sleep 0.1
  done
  if app_alive; then
    fail "$label: the program did not end when its window was closed"
    stop "$APP_PID"
  else
    wait "$APP_PID"
    status=$?
    if [ "$status" = 124 ] || [ "$status" = 137 ]; then
      fail "$label: the program ran out of its time bound"
    elif [ "$status" != 0 ]; then
      fail "$label: exit status $status after the window was closed, expected 0"
      sed 's/^/  stderr: /' "$APP_LOG.err" 2>/dev/null | tail -n 5
    fi
  fi
  APP_PID=""
}

# Waits (at most 10 s) until no window of an earlier program is visible.
wait_windows_gone() {
  local end=$((SECONDS + 10))
  while [ -n "$(visible_windows)" ] && [ "$SECONDS" -lt "$end" ] && ! out_of_time; do
    sleep 0.1
  done
}

# Finds the window of a program just started; false (with a FAIL) when none shows.
found_window() {
  local label=$1 log=$2 want=$3
  local status
  if ! wait_stable; then
    if app_alive; then
      fail "$label: no stable window within the time budget of $BUDGET s"
    else
      wait "$APP_PID"
      status=$?
      APP_PID=""
      if [ "$status" = 124 ] || [ "$status" = 137 ]; then
        fail "$label: no stable window when the program's time bound (the budget) ran out"
      else
        fail "$label: the program ended (status $status) without a stable window"
      fi
    fi
    cat "$log.err"
    return 1
  fi
  echo "$label: window $WID, drawing area $GEOM ($((SECONDS - T0)) s)"
  [ "$GEOM" = "$want" ] || fail "$label: window geometry $GEOM, expected $want"
  check_window_count "$label"
  return 0
}

# ---- run 1: no configuration file, default 800 x 540 --------------------------------
mkdir -p "$TMP/run1" "$TMP/xdg-empty"
start_app "$TMP/run1" "$TMP/app1" --key-log "$TMP/keys1.log"
if found_window default "$TMP/app1" 800x540; then
  # White lines at y = 0 and 120 around the dark-grey title band, light grey below.
  check_pixels default <<'EOF'
400 0 FFFFFF
790 120 FFFFFF
790 5 555555
790 60 555555
790 110 555555
400 140 555555
790 500 AAAAAA
EOF
  ensure_window keys
  run 5 xdotool windowfocus --sync "$WID" 2>/dev/null ||
    run 5 xdotool mousemove --window "$WID" 400 400
  # Keys other than ENTER and ESC are ignored by the title screen but pass through INKEY.
  for k in a shift+a Home KP_Home F10 F1 Up End Down Tab ctrl+l Escape Down; do
    run 5 xdotool key --delay 30 "$k"
    sleep 0.05
  done
  want="97 65 -71 -71 -68 -59 -72 -79 -80 9 12 27 -80"
  wait_key_log "$TMP/keys1.log" 30 "$want" || fail "default: key log '$KEYS_GOT', expected '$want'"
  # ESC opened the file picker: its title bar is blue (colour 1).
  check_pixels picker <<'EOF'
790 5 0000AA
EOF
  close_and_wait default
fi
stop "$APP_PID"
APP_PID=""

# The first program's window must be gone before the second one is looked for.
wait_windows_gone

# ---- run 2: a configuration file of 1024 x 700 ------------------------------------
mkdir -p "$TMP/run2"
{
  echo "! test configuration"
  printf '%-35s%s\n' "Window width (pixels)" "1024"
  printf '%-35s%s\n' "Window height (pixels)" " 700"
  printf '%-35s%s\n' "Typeface" "Courier New"
  printf '%-35s%s\n' "Font attribute" "   3"
  echo "! end"
} >"$TMP/torve.cfg"
if out_of_time; then
  fail "configured: not run, the time budget of $BUDGET s is used up"
else
  start_app "$TMP/run2" "$TMP/app2" --config "$TMP/torve.cfg" --key-log "$TMP/keys2.log"
fi
if [ -n "$APP_PID" ] && found_window configured "$TMP/app2" 1024x700; then
  check_pixels configured <<'EOF'
1014 0 FFFFFF
1014 120 FFFFFF
1014 60 555555
1014 690 AAAAAA
EOF
  close_and_wait configured
fi
stop "$APP_PID"
APP_PID=""

# ---- run 3: a long synthesis keeps the window live, and closing it ends the program --
# 1000 spectra at one pump frequency, each coadded over a 1000 MHz band of 0.000501 MHz
# steps (two million grid points): several seconds of work.
MKSPEC="$(dirname "$TORVE")/mkspec"
wait_windows_gone
if [ ! -x "$MKSPEC" ]; then
  note "$MKSPEC missing: the synthesis run is not tested"
elif out_of_time; then
  fail "synthesis: not run, the time budget of $BUDGET s is used up"
else
  mkdir -p "$TMP/run3"
  printf 'points 512\nnoise 20 3\nline 8000.35 3000 60 6\nseries s####.spk 8000 0 1000\n' \
    >"$TMP/run3.desc"
  run 60 "$MKSPEC" "$TMP/run3.desc" "$TMP/run3" >/dev/null || fail "synthesis: mkspec failed"
  start_app "$TMP/run3" "$TMP/app3"
fi
if [ -n "$APP_PID" ] && found_window synthesis "$TMP/app3" 800x540; then
  run 5 xdotool windowfocus --sync "$WID" 2>/dev/null ||
    run 5 xdotool mousemove --window "$WID" 400 400
  # Read the directory, width 1000 MHz, spacing 0.000501 MHz, synthesise.
  run 10 xdotool key --delay 30 Return u 5 Return
  run 10 xdotool type --delay 30 "1000.0"
  run 10 xdotool key --delay 30 Return 1 Return
  run 10 xdotool type --delay 30 "0.000501"
  run 10 xdotool key --delay 30 Return 9 Return
  sleep 1.5
  if command -v xwd >/dev/null 2>&1; then
    # The running count moves on in the window while the synthesis works.
    run 10 xwd -silent -id "$WID" >"$TMP/run3a.xwd" 2>/dev/null
    sleep 0.8
    run 10 xwd -silent -id "$WID" >"$TMP/run3b.xwd" 2>/dev/null
    if cmp -s "$TMP/run3a.xwd" "$TMP/run3b.xwd"; then
      fail "synthesis: the window did not change during the run"
    fi
  fi
  close_and_wait synthesis
  if [ -e "$TMP/run3/syntspec_torve.out" ]; then
    fail "synthesis: the run went on to its file although the window was closed during it"
  fi
fi
stop "$APP_PID"
APP_PID=""

# ---- run 4: the mouse -----------------------------------------------------------------
# Five spectra 1 MHz apart from 9000 MHz. On the Summary screen the bar of m4.spk stands
# at column 591; on its FFT screen the line (0.95 MHz above the pump) at column 476. Each
# action is done in the window with xdotool and must give the picture that the same
# actions give in a headless run (key-script pointer names).
wait_windows_gone
if [ ! -x "$MKSPEC" ]; then
  note "$MKSPEC missing: the mouse is not tested"
elif out_of_time; then
  fail "mouse: not run, the time budget of $BUDGET s is used up"
else
  mkdir -p "$TMP/run4" "$TMP/run4snaps"
  printf 'points 1024\nnoise 20 3\nline 9003.95 300000 0 6\nseries m#.spk 9000 1 5\n' \
    >"$TMP/run4.desc"
  run 30 "$MKSPEC" "$TMP/run4.desc" "$TMP/run4" >/dev/null || fail "mouse: mkspec failed"
  (cd "$TMP/run4" && XDG_CONFIG_HOME="$TMP/xdg-empty" run 30 "$TORVE" --headless \
    --snap-dir "$TMP/run4snaps" --keys '<ENTER><click 591 300><snap bar>o<click 476 300><snap peak><wheel 1 476 300><snap wheel><drag 476 300 376 300><snap drag>') \
    >/dev/null 2>"$TMP/run4h.err"
  [ -s "$TMP/run4snaps/drag.png" ] || fail "mouse: the headless run left no pictures: $(cat "$TMP/run4h.err")"
  start_app "$TMP/run4" "$TMP/app4" --key-log "$TMP/keys4.log"
fi
if [ -n "$APP_PID" ] && found_window mouse "$TMP/app4" 800x540; then
  run 5 xdotool windowfocus --sync "$WID" 2>/dev/null ||
    run 5 xdotool mousemove --window "$WID" 400 400
  run 5 xdotool key Return
  wait_key_log_last "$TMP/keys4.log" 30 13 || fail "mouse: ENTER not read ('$KEYS_GOT')"
  # A click on the bar of m4.spk puts the cursor there.
  run 5 xdotool mousemove --window "$WID" 591 300 click 1
  after_mouse "click on a bar" "click 591 300" "$TMP/run4snaps/bar.png"
  # O opens it; a click on the line's peak puts the marker there.
  run 5 xdotool key o
  wait_key_log_last "$TMP/keys4.log" 20 111 || fail "mouse: O not read ('$KEYS_GOT')"
  run 5 xdotool mousemove --window "$WID" 476 300 click 1
  after_mouse "click on a peak" "click 476 300" "$TMP/run4snaps/peak.png"
  # One wheel step away from the user (button 4) zooms in around the pointer.
  run 5 xdotool click 4
  after_mouse "wheel step" "wheel 1 476 300" "$TMP/run4snaps/wheel.png"
  # Pressed, moved 100 columns left and released: the window follows the pointer.
  run 5 xdotool mousedown 1 mousemove --window "$WID" 376 300 mouseup 1
  after_mouse "drag" "drag 476 300 376 300" "$TMP/run4snaps/drag.png"
  close_and_wait mouse
fi
stop "$APP_PID"
APP_PID=""

if [ "$FAILS" != 0 ]; then
  echo "$FAILS check(s) failed ($((SECONDS - T0)) s)"
  exit 1
fi
echo "x11 window checks passed ($((SECONDS - T0)) s)"
exit 0
