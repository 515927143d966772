#!/usr/bin/env bash
# A person plays the default map the build wrote: the game runs on its own X server, and keys and
# mouse moves reach its window as from a keyboard and mouse. The pawn flies forward into the east
# wall and stops there, turns and slides north along it, rises above the ledge, moves over it and
# settles onto its top; then "exit" typed into the in-game console ends the run with 0. Where the
# pawn is comes from the cheat manager's "LogLoc" line ("BugItGo X Y Z Pitch Yaw Roll"), asked for
# on the console between the moves.
#
# The room: walls' inner faces at +-500, player start (0,-300,100) facing +X, the ledge over
# x -300..300, y 300..500 with its top at z 120. The pawn is a sphere of radius 35.
# Every wait polls with a generous limit: the sanitizer build runs many times slower.
set -u
GAME="$1"
WORK="$(mktemp -d)"
XVFB_PID=""
GAME_PID=""
cleanup() {
  [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
OUT="$WORK/output"
LOG="$WORK/data/Fencewatch/Saved/Logs/Fencewatch.log"

fail() {
  echo "FAIL: $*"
  echo "--- positions:"
  grep -h "BugItGo " "$LOG" 2>/dev/null
  echo "--- game output (end):"
  tail -n 40 "$OUT" 2>/dev/null
  echo "--- game log (end):"
  tail -n 20 "$LOG" 2>/dev/null
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null && command -v gdb >/dev/null; then
    echo "--- where the game's threads are:"
    timeout 60 gdb -p "$GAME_PID" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^(#|Thread)"
  fi
  exit 1
}

command -v Xvfb >/dev/null && command -v xdotool >/dev/null || fail "Xvfb and xdotool are needed"

# The server picks a free display and writes its number once it accepts clients.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>"$WORK/xvfb.err" & echo "$!")
read -r XVFB_PID <&3
read -r -t 30 DISPLAY_NUMBER <&3 || fail "Xvfb did not start: $(cat "$WORK/xvfb.err")"
export DISPLAY=":$DISPLAY_NUMBER"

# With a display, the platform layer's window system connects to the desktop bus, whose library
# keeps a block for the life of the process; the leak checker of a sanitizer build is told so.
echo "leak:libdbus-1.so" >"$WORK/leaks.supp"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$WORK/leaks.supp"
# A session bus of the desktop the test runs under (or one started on demand) has no part in the
# run: the game gets none, and a runtime folder of its own.
mkdir -m 700 "$WORK/runtime"
XDG_RUNTIME_DIR="$WORK/runtime" DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/runtime/no-bus" \
  XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" SDL_AUDIODRIVER=dummy "$GAME" >"$OUT" 2>&1 &
GAME_PID=$!

WINDOW=""
for _ in $(seq 900); do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before it was asked to"
  WINDOW="$(xdotool search --onlyvisible --name Fencewatch 2>/dev/null | head -n 1)"
  [ -n "$WINDOW" ] && break
  sleep 0.1
done
[ -n "$WINDOW" ] || fail "no game window"
# There is no window manager to activate the window; focusing it directs the keyboard to it.
xdotool windowfocus --sync "$WINDOW"

hold() { # key seconds
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Asks for the pawn's place and sets X Y Z YAW from the answer in the game's log. Enter runs the typed line and
# closes the console again. The first request also waits for the map to be playing.
X=0 Y=0 Z=0 YAW=0
places() {
  local Count
  Count="$(grep -c "BugItGo " "$LOG" 2>/dev/null)"
  echo "${Count:-0}"
}
where() {
  local Before After Line
  Before="$(places)"
  for _ in $(seq 5); do
    xdotool key grave
    sleep 0.3
    xdotool type --delay 30 LogLoc
    xdotool key Return
    for _ in $(seq 100); do
      After="$(places)"
      [ "$After" -gt "$Before" ] && break 2
      sleep 0.1
    done
  done
  [ "$After" -gt "$Before" ] || fail "LogLoc typed into the console gave no place"
  Line="$(grep "BugItGo " "$LOG" | tail -n 1 | sed 's/.*BugItGo //')"
  read -r X Y Z _ YAW _ <<<"$Line"
}

# Comparisons of the logged numbers.
is() { awk "BEGIN { exit !($1) }"; }

where
is "$X > -1 && $X < 1 && $Y > -301 && $Y < -299 && $Z > 99 && $Z < 101" ||
  fail "did not start at the player start (0,-300,100): $X $Y $Z"

# Forward until the east wall stops the pawn.
for _ in $(seq 20); do
  hold w 0.5
  where
  is "$X > 455" && break
done
WALL_X="$X"
is "$WALL_X > 455 && $WALL_X < 466" || fail "the pawn did not reach the east wall: X $WALL_X"
hold w 1
where
is "$X > $WALL_X - 1 && $X < $WALL_X + 1" || fail "the wall did not block the pawn: X $WALL_X then $X"

# Turn right (towards +Y) by about 45 degrees, in small moves as a hand makes them.
for _ in $(seq 16); do
  xdotool mousemove_relative -- 40 0
  sleep 0.05
done
where
is "$YAW > 20 && $YAW < 80" || fail "the mouse did not turn the pawn: yaw $YAW"
# Forward again: along the wall up to the north-east corner, above the ledge's side of the room.
for _ in $(seq 20); do
  PREVIOUS_Y="$Y"
  hold w 0.3
  where
  is "$Y > $PREVIOUS_Y + 10" || fail "the pawn did not slide along the wall: Y $PREVIOUS_Y then $Y"
  is "$X > $WALL_X - 1 && $X < $WALL_X + 1" || fail "the pawn left the wall while sliding: X $WALL_X then $X"
  is "$Y > 400" && break
done
is "$Y > 400" || fail "the pawn did not slide up to the north wall: Y $Y"

# Rise above the ledge's top (so that moving over it does not run into its side) but stay below
# the walls' top at 300.
# A slow frame may carry it further than a short press would: it comes down again in that case.
for _ in $(seq 40); do
  if is "$Z > 250"; then hold c 0.05; else hold e 0.1; fi
  where
  is "$Z > 170 && $Z < 250" && break
done
is "$Z > 170 && $Z < 260" || fail "the pawn did not rise above the ledge and below the walls' top: Z $Z"

# Strafe right: at this yaw that leads west and north, along the north wall over the ledge.
for _ in $(seq 30); do
  hold d 0.15
  where
  is "$X < 250" && break
done
is "$X > -300 && $X < 300 && $Y > 300 && $Y < 500" || fail "the pawn is not over the ledge: $X $Y"

# Down until the ledge's top holds the pawn.
for _ in $(seq 20); do
  hold c 0.5
  PREVIOUS_Z="$Z"
  where
  is "$Z > $PREVIOUS_Z - 0.5" && break
done
is "$Z > 154 && $Z < 160" || fail "the pawn does not rest on the ledge (top 120, radius 35): Z $Z"
hold c 0.5
where
is "$Z > 154 && $Z < 160 && $X > -300 && $X < 300 && $Y > 300 && $Y < 500" ||
  fail "the pawn did not stay on the ledge: $X $Y $Z"

xdotool key grave
sleep 0.3
xdotool type --delay 30 exit
xdotool key Return
for _ in $(seq 600); do
  kill -0 "$GAME_PID" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end on the console's exit"
wait "$GAME_PID"
RC=$?
GAME_PID=""
[ "$RC" -eq 0 ] || fail "exit code $RC"
exit 0
