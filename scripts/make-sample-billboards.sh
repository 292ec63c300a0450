#!/usr/bin/env bash
# Writes the billboard pictures of the sample level's trees (data/TreeMesh/Billboards/) with the
# program itself: it shows the level headless on the offscreen display, runs
# game.createBillboards, which photographs each tree template the level's objects use, and
# ends; the pictures it saved into its per-user folder (the install copy is only read) come
# back into data/. Run from the source root; the files it writes are kept in the repository.
# Usage: scripts/make-sample-billboards.sh [build folder holding KV2031, default: build]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
if [ ! -x "$build/KV2031" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target KV2031 >/dev/null
fi
root=$PWD
level=Kv2031/Levels/Sample
# The level is shown from a copy of the data without the old pictures; the program saves the
# new ones in its per-user folder.
work="$root/$build/billboards"
rm -rf "$work"
mkdir -p "$work/home/Settings"
cp -r data "$work/data"
rm -rf "$work/data/TreeMesh/Billboards"
cat >"$work/data/$level/MakeBillboards.con" <<'SCRIPT'
rem Shows the sample level, makes its trees' billboard pictures, then ends the program.
run Show.con
game.createBillboards
quit
SCRIPT
{
  cat data/Settings/Default.con
  printf '\nDebug.runScriptAfterFrames 2 %s/MakeBillboards.con\n' "$level"
} >"$work/home/Settings/Default.con"
start=$(date +%s%N)
(cd "$work/data" && env -u DISPLAY -u WAYLAND_DISPLAY KV2031_HOME="$work/home" SDL_VIDEODRIVER=offscreen \
  ALSOFT_DRIVERS=null "$root/$build/KV2031" +restart 1)
echo "make-sample-billboards: the program ran $(( ($(date +%s%N) - start) / 1000000 )) ms"
made=$(find "$work/home" -ipath '*TreeMesh/Billboards/*.tga' | sort)
if [ -z "$made" ]; then
  echo "make-sample-billboards: no pictures were written; see $work/home/Logs" >&2
  exit 1
fi
rm -rf data/TreeMesh/Billboards
mkdir -p data/TreeMesh/Billboards
for picture in $made; do
  cp "$picture" data/TreeMesh/Billboards/
done
ls -l data/TreeMesh/Billboards/
echo "make-sample-billboards: wrote data/TreeMesh/Billboards"
