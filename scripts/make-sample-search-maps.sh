#!/usr/bin/env bash
# Writes the sample level's search maps (data/Kv2031/Levels/Sample/Pathfinding/) by hosting the
# level headless as an AI level and running its CreateSearchMaps.con once the level stands.
# Run from the source root; the files it writes are kept in the repository.
# Usage: scripts/make-sample-search-maps.sh [build folder holding KV2031, default: build]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [ ! -x "$build/KV2031" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target KV2031 >/dev/null
fi
root=$PWD
# The level is hosted from a copy of the data, made an AI level whatever its Init.con says;
# only the maps it writes into its per-user folder (the install copy is only read) come back.
work="$root/$build/search-maps"
rm -rf "$work"
mkdir -p "$work/home/Settings"
cp -r data "$work/data"
rm -rf "$work/data/Kv2031/Levels/Sample/Pathfinding"
printf '\ngame.isAiLevel 1\n' >>"$work/data/Kv2031/Levels/Sample/Init.con"
{
  cat data/Settings/Default.con
  printf '\nDebug.runScriptAfterFrames 3 Kv2031/Levels/Sample/CreateSearchMaps.con\n'
} >"$work/home/Settings/Default.con"
# A port of its own, so that a running server is not disturbed.
printf 'game.setServerIP 127.0.0.1\ngame.setServerPort 14599\n' >"$work/home/Settings/ServerSettings.con"
start=$(date +%s%N)
(cd "$work/data" && KV2031_HOME="$work/home" SDL_VIDEODRIVER=offscreen "$root/$build/KV2031" +restart 1 +dedicated 1)
echo "make-sample-search-maps: the program ran $(( ($(date +%s%N) - start) / 1000000 )) ms"
if [ ! -d "$work/home/Kv2031/Levels/Sample/Pathfinding" ]; then
  echo "make-sample-search-maps: no maps were written; see $work/home/Logs" >&2
  exit 1
fi
rm -rf data/Kv2031/Levels/Sample/Pathfinding
cp -r "$work/home/Kv2031/Levels/Sample/Pathfinding" data/Kv2031/Levels/Sample/Pathfinding
# The grey images of the grids are for looking at, not for the game: they stay in $work.
rm -f data/Kv2031/Levels/Sample/Pathfinding/*8Bit.raw
ls -l data/Kv2031/Levels/Sample/Pathfinding/
echo "make-sample-search-maps: wrote data/Kv2031/Levels/Sample/Pathfinding"
