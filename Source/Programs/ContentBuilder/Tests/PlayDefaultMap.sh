#!/usr/bin/env bash
# The game started with no arguments plays the default map the build wrote: it keeps running until
# asked to stop (a start-up map that cannot be loaded ends the run at once, with its name and the
# reason) and then exits with 0. The user folders are a temporary folder's, so the run writes its
# log there and leaves the user's alone.
set -u
GAME="$1"
USER_DIR="$(mktemp -d)"
trap 'rm -rf "$USER_DIR"' EXIT
OUT="$USER_DIR/output"

XDG_DATA_HOME="$USER_DIR/data" XDG_CONFIG_HOME="$USER_DIR/config" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$GAME" >"$OUT" 2>&1 &
PID=$!
# Long enough for start-up and the map load; a failed map load exits well within it.
for _ in $(seq 30); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
FAILED=0
if ! kill -0 "$PID" 2>/dev/null; then
  echo "FAIL: the game ended before it was asked to"
  FAILED=1
fi
kill -INT "$PID" 2>/dev/null
wait "$PID"
RC=$?
LOG="$USER_DIR/data/Fencewatch/Saved/Logs/Fencewatch.log"
if grep -q -e "could not be found" -e "Failed to load" "$OUT" "$LOG" 2>/dev/null; then
  echo "FAIL: the default map did not load"
  FAILED=1
fi
if [ ! -s "$LOG" ]; then
  echo "FAIL: no log at $LOG"
  FAILED=1
fi
if [ "$RC" -ne 0 ]; then
  echo "FAIL: exit code $RC"
  FAILED=1
fi
if [ "$FAILED" -ne 0 ]; then
  cat "$OUT"
  exit 1
fi
