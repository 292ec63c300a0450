#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

# The top-level folders stack as layers: no two include each other.
scripts/check-layers.py

# Lets ccache reuse compiles that use the precompiled standard-library header.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Paths under the source root are hashed relative to it, so a clone in another folder
# reuses these compiles.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
command -v ccache >/dev/null && ccache -z >/dev/null

jobs=$(nproc)
start=$(date +%s)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
cmake --build build-test -j "$jobs"
built=$(date +%s)
echo "build took $((built - start)) s"
if command -v ccache >/dev/null; then
  ccache -s | grep -E '^ *(Hits|Misses):' | sed 's/^ */ccache /' || true
fi

# In CI the optimised program (the build ./run.sh makes) builds too, warnings as errors; its
# output is shown only when it fails, and a failure ends the run here.
if [ -n "${CI:-}" ] && [ "${CI}" != "false" ]; then
  release_start=$(date +%s)
  mkdir -p build-release
  if ! { cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF \
           -DKV_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-Werror &&
         cmake --build build-release -j "$jobs" --target KV2031; } >build-release/output.log 2>&1; then
    cat build-release/output.log
    echo "the optimised build failed"
    exit 1
  fi
  echo "optimised build took $(( $(date +%s) - release_start )) s"
fi

# The sanitizer and video options of the run are set by run-tests.sh.
scripts/run-tests.sh build-test "$jobs"
