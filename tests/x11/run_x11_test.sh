#!/bin/bash
# The real window under a virtual X server: the drawing area has the configured size,
# the title screen is on it, keys reach INKEY with the right codes, a close request
# from the window system ends the program, also in the middle of a long synthesis.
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
SHOT=""
if command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1; then
  SHOT=import
else
  echo "note: ImageMagick (import, convert) missing: pixel checks skipped"
fi
PYTHON=$(command -v python3 || true)
if [ -z "$PYTHON" ]; then
  echo "note: python3 missing: the close request is not tested"
fi

# Under AddressSanitizer builds the X11, GL and font libraries keep allocations until exit;
# leak checking of our own code is done by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

TMP=$(mktemp -d /tmp/torve_x11.XXXXXX)
XVFB_PID=""
APP_PID=""
FAILS=0
cleanup() {
  if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then kill "$APP_PID" 2>/dev/null; fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then kill "$XVFB_PID" 2>/dev/null; fi
  rm -rf "$TMP"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  FAILS=$((FAILS + 1))
}

# A free display number, chosen by the server itself. -noreset: the server must not
# restart between two programs (a restarting server refuses the next connection).
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp -noreset 7>"$TMP/display" 2>"$TMP/xvfb.err" &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -s "$TMP/display" ] && break
  sleep 0.1
done
if [ ! -s "$TMP/display" ]; then
  echo "FAIL: Xvfb did not start"
  cat "$TMP/xvfb.err"
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$TMP/display")"
echo "virtual display $DISPLAY"

# Colour of one pixel of a screenshot as RRGGBB.
pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#' | tr 'a-f' 'A-F'
}

# Waits until the program's window exists; prints its id.
find_window() {
  local wid=""
  for _ in $(seq 1 100); do
    wid=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -1)
    [ -z "$wid" ] && wid=$(xdotool search --onlyvisible --name '^TORVE$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "$wid"
}

# Screenshots the window until the expected pixels show (the program draws, then waits).
# args: window width, label; checks are "x y RRGGBB" lines on stdin.
check_title_pixels() {
  local wid=$1 label=$2 checks ok=0
  checks=$(cat)
  [ -z "$SHOT" ] && return 0
  for _ in $(seq 1 50); do
    import -window "$wid" "$TMP/shot.png" 2>/dev/null
    ok=1
    while read -r x y want; do
      [ -z "$x" ] && continue
      [ "$(pixel "$TMP/shot.png" "$x" "$y")" = "$want" ] || ok=0
    done <<<"$checks"
    [ "$ok" = 1 ] && break
    sleep 0.2
  done
  if [ "$ok" != 1 ]; then
    while read -r x y want; do
      [ -z "$x" ] && continue
      local got
      got=$(pixel "$TMP/shot.png" "$x" "$y")
      [ "$got" = "$want" ] || fail "$label: pixel ($x,$y) is $got, expected $want"
    done <<<"$checks"
  fi
}

# Sends the close request and waits for the program to end; checks its status.
close_and_wait() {
  local wid=$1 label=$2
  if [ -z "$PYTHON" ]; then
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=""
    return
  fi
  "$PYTHON" "$HERE/close_window.py" "$wid" || fail "$label: close request not sent"
  for _ in $(seq 1 100); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$APP_PID" 2>/dev/null; then
    fail "$label: the program did not end when its window was closed"
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  else
    wait "$APP_PID"
    local status=$?
    [ "$status" = 0 ] || fail "$label: exit status $status after the window was closed, expected 0"
  fi
  APP_PID=""
}

check_geometry() {
  local wid=$1 want=$2 label=$3 got
  got=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: *//p')
  [ "$got" = "$want" ] || fail "$label: window geometry $got, expected $want"
  echo "$label: window $wid, drawing area $got"
}

# ---- run 1: no configuration file, default 800 x 540 --------------------------------
mkdir -p "$TMP/run1" "$TMP/xdg-empty"
(cd "$TMP/run1" && XDG_CONFIG_HOME="$TMP/xdg-empty" exec "$TORVE" --key-log "$TMP/keys1.log") \
  >"$TMP/out1" 2>"$TMP/err1" &
APP_PID=$!
WID=$(find_window)
if [ -z "$WID" ]; then
  fail "default: no window appeared"
  cat "$TMP/err1"
else
  check_geometry "$WID" 800x540 default
  # White lines at y = 0 and 120 around the dark-grey title band, light grey below.
  check_title_pixels "$WID" default <<'EOF'
400 0 FFFFFF
790 120 FFFFFF
790 5 555555
790 60 555555
790 110 555555
400 140 555555
790 500 AAAAAA
EOF
  xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool mousemove --window "$WID" 400 400
  # Keys other than ENTER and ESC are ignored by the title screen but pass through INKEY.
  for k in a shift+a Home KP_Home F10 F1 Up End Down Tab ctrl+l Escape Down; do
    xdotool key --delay 30 "$k"
    sleep 0.05
  done
  want="97 65 -71 -71 -68 -59 -72 -79 -80 9 12 27 -80"
  got=""
  for _ in $(seq 1 100); do
    got=$(tr '\n' ' ' <"$TMP/keys1.log" 2>/dev/null | sed 's/ $//')
    [ "$got" = "$want" ] && break
    sleep 0.1
  done
  [ "$got" = "$want" ] || fail "default: key log '$got', expected '$want'"
  # ESC opened the file picker: its title bar is blue (colour 1).
  check_title_pixels "$WID" picker <<'EOF'
790 5 0000AA
EOF
  close_and_wait "$WID" default
fi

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
(cd "$TMP/run2" && XDG_CONFIG_HOME="$TMP/xdg-empty" exec "$TORVE" --config "$TMP/torve.cfg" \
  --key-log "$TMP/keys2.log") >"$TMP/out2" 2>"$TMP/err2" &
APP_PID=$!
WID=$(find_window)
if [ -z "$WID" ]; then
  fail "configured: no window appeared"
  cat "$TMP/err2"
else
  check_geometry "$WID" 1024x700 configured
  check_title_pixels "$WID" configured <<'EOF'
1014 0 FFFFFF
1014 120 FFFFFF
1014 60 555555
1014 690 AAAAAA
EOF
  close_and_wait "$WID" configured
fi

# ---- run 3: a long synthesis keeps the window live, and closing it ends the program --
# 1000 spectra at one pump frequency, each coadded over a 1000 MHz band of 0.000501 MHz
# steps (two million grid points): several seconds of work.
MKSPEC="$(dirname "$TORVE")/mkspec"
if [ -x "$MKSPEC" ]; then
  mkdir -p "$TMP/run3"
  printf 'points 512\nnoise 20 3\nline 8000.35 3000 60 6\nseries s####.spk 8000 0 1000\n' \
    >"$TMP/run3.desc"
  "$MKSPEC" "$TMP/run3.desc" "$TMP/run3" >/dev/null || fail "synthesis: mkspec failed"
  (cd "$TMP/run3" && XDG_CONFIG_HOME="$TMP/xdg-empty" exec "$TORVE") >"$TMP/out3" 2>"$TMP/err3" &
  APP_PID=$!
  WID=$(find_window)
  if [ -z "$WID" ]; then
    fail "synthesis: no window appeared"
    cat "$TMP/err3"
  else
    xdotool windowfocus --sync "$WID" 2>/dev/null || xdotool mousemove --window "$WID" 400 400
    xdotool key --delay 30 Return u 5 Return
    xdotool type --delay 30 "1000.0"
    xdotool key --delay 30 Return 1 Return
    xdotool type --delay 30 "0.000501"
    xdotool key --delay 30 Return 9 Return
    sleep 1.5
    if [ -n "$SHOT" ]; then
      # The running count moves on while the synthesis works.
      import -window "$WID" "$TMP/run3a.png" 2>/dev/null
      sleep 0.8
      import -window "$WID" "$TMP/run3b.png" 2>/dev/null
      if cmp -s "$TMP/run3a.png" "$TMP/run3b.png"; then
        fail "synthesis: the window did not change during the run"
      fi
    fi
    close_and_wait "$WID" synthesis
    [ -e "$TMP/run3/syntspec_torve.out" ] &&
      fail "synthesis: the run went on to its file although the window was closed during it"
  fi
else
  echo "note: $MKSPEC missing: the synthesis run is not tested"
fi

if [ "$FAILS" != 0 ]; then
  echo "$FAILS check(s) failed"
  exit 1
fi
echo "x11 window checks passed"
exit 0
