#!/usr/bin/env bash
# Installs what is missing, builds optimised and starts KV2031 on the bundled data.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

# Lets ccache reuse compiles that use the precompiled standard-library header.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Paths under the source root are hashed relative to it, so a clone in another folder
# reuses these compiles.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
command -v ccache >/dev/null && ccache -z >/dev/null

# The build's lines are shown only when it fails, and its warnings.
mkdir -p build
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF &&
       cmake --build build -j "$(nproc)"; } >build/output.log 2>&1; then
  cat build/output.log
  echo "run.sh: the build failed" >&2
  exit 1
fi
grep -E -A5 'warning:' build/output.log || true

exe=build/KV2031
if [ ! -x "$exe" ]; then
  echo "run.sh: the KV2031 program is not built yet" >&2
  exit 1
fi

# Without a display the program runs headless.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
fi
# "./run.sh --sample-level": the sample level from its free camera. A per-user settings
# folder of its own holds the shipped start-up settings and the line that runs the level's
# show script after the first frame.
if [ "${1:-}" = "--sample-level" ]; then
  shift
  export KV2031_HOME="$PWD/build/sample-level-home"
  mkdir -p "$KV2031_HOME/Settings"
  { cat data/Settings/Default.con; printf '\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n'; } \
    >"$KV2031_HOME/Settings/Default.con"
fi
cd data
# The prompt comes back when the game ends, also after the program has started itself again.
exec ../scripts/run-game.sh "../$exe" +restart 1 "$@"
