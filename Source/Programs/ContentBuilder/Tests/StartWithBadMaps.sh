#!/usr/bin/env bash
# Start-up maps that cannot be loaded: the run names the map and why, and never crashes.
# - A missing or damaged default map: the package error and "could not be found. Exiting." name
#   it, and the run ends by request with 0.
# - A map named on the command line that does not exist: the package error and the question
#   naming it (answered OK when nobody is there to see it), then the default map plays on.
# The game reads its content beside its executable, so the default-map cases run a copy of the
# game's folder (the executable hard-linked where it can be) whose content holds the broken map.
set -u
GAME="$1"
GAME_DIR="$(cd "$(dirname "$GAME")/../.." && pwd)"
BUILD_ROOT="$(dirname "$GAME_DIR")"
WORK="$(mktemp -d -p "$BUILD_ROOT" badmaps.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
FAILED=0
fail() {
  echo "FAIL ($CASE): $*"
  cat "$WORK/output" 2>/dev/null
  FAILED=1
}

# Runs Executable with the remaining arguments under fresh user folders; leaves its output and
# log in $WORK, its exit code in RC, and whether it was still running after Seconds in RUNNING.
run_game() { # seconds executable args...
  local Seconds="$1" Pid
  shift
  rm -rf "$WORK/data" "$WORK/config"
  XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$@" >"$WORK/output" 2>&1 &
  Pid=$!
  RUNNING=1
  for _ in $(seq $((Seconds * 10))); do
    kill -0 "$Pid" 2>/dev/null || { RUNNING=0; break; }
    sleep 0.1
  done
  kill -INT "$Pid" 2>/dev/null
  wait "$Pid"
  RC=$?
  cat "$WORK/data/Fencewatch/Saved/Logs/Fencewatch.log" >>"$WORK/output" 2>/dev/null
}

# A copy of the game's folder whose default map is made by Breaker (a command run on the map).
COPY="$WORK/root"
mkdir -p "$COPY/Fencewatch/Binaries/Win64" "$COPY/Fencewatch/Content/Maps"
ln "$GAME" "$COPY/Fencewatch/Binaries/Win64/Fencewatch" 2>/dev/null || cp "$GAME" "$COPY/Fencewatch/Binaries/Win64/Fencewatch"
ln -s "$BUILD_ROOT/Engine" "$COPY/Engine"
ln -s "$(readlink -f "$GAME_DIR/Config")" "$COPY/Fencewatch/Config"
cp "$GAME_DIR/Fencewatch.uproject" "$COPY/Fencewatch/"
MAP="$COPY/Fencewatch/Content/Maps/Room.umap"

for CASE in missing truncated garbage; do
  rm -f "$MAP"
  case "$CASE" in
    truncated) head -c 300 "$GAME_DIR/Content/Maps/Room.umap" >"$MAP" ;;
    garbage) head -c 4096 /dev/urandom >"$MAP" ;;
  esac
  run_game 60 "$COPY/Fencewatch/Binaries/Win64/Fencewatch"
  [ "$RUNNING" -eq 0 ] || fail "the run went on without its default map"
  [ "$RC" -eq 0 ] || fail "exit code $RC"
  grep -q "Failed to load package '/Game/Maps/Room'" "$WORK/output" || fail "no package error naming the map"
  grep -q "'/Game/Maps/Room' could not be found. Exiting." "$WORK/output" || fail "no message naming the map"
done

CASE="command-line map"
# Long enough for start-up and both loads; a failed default map ends the run well within it.
run_game 5 "$GAME" /Game/Maps/Nowhere
[ "$RUNNING" -eq 1 ] || fail "the run ended instead of playing the default map"
[ "$RC" -eq 0 ] || fail "exit code $RC"
grep -q "Failed to load package '/Game/Maps/Nowhere'" "$WORK/output" || fail "no package error naming the map"
grep -q "'/Game/Maps/Nowhere' could not be found. Would you like to load the default map instead?" "$WORK/output" ||
  fail "no question naming the map"
grep -q -e "Failed to load package '/Game/Maps/Room'" -e "Exiting." "$WORK/output" && fail "the default map did not load"
exit "$FAILED"
