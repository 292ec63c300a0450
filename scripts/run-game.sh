#!/usr/bin/env bash
# Runs the KV2031 program given, in the current folder, with the options after it, and returns
# once the game has really ended: a relaunch (leaving a game, another video mode) starts the
# program again in a new process once the old one has gone, and that one is waited for too.
# The programs run in a process group of their own, which Ctrl+C, a hang-up and TERM reach.
#
#   scripts/run-game.sh ../build/KV2031 +restart 1 +hostServer 1
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: run-game.sh PROGRAM [OPTIONS...]" >&2
  exit 2
fi
program=$1
shift

set -m
"$program" "$@" &
group=$!
set +m
trap 'kill -INT -- "-$group" 2>/dev/null' INT
trap 'kill -TERM -- "-$group" 2>/dev/null' TERM HUP

# The first program's exit status (a wait cut short by a signal is waited again, while the
# program is still this shell's job: once reaped, its number may be another process's).
wait "$group"
status=$?
while [ -n "$(jobs -pr)" ]; do
  wait "$group"
  status=$?
done

# Whether a process of the group still runs (one that has ended but is not yet reaped counts
# as gone).
group_runs() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    { line=$(<"$stat"); } 2>/dev/null || continue
    # Fields after the command name, which may hold blanks: state, parent, group, ...
    read -r -a fields <<<"${line##*) }"
    [ "${fields[2]:-}" = "$group" ] && [ "${fields[0]}" != Z ] && return 0
  done
  return 1
}
while group_runs; do
  sleep 0.2
done
exit "$status"
