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
# The sanitizer tree: the unit tests, the fuzz targets and the end-to-end cases that cover the
# network and the file paths.
# Its output is shown only when it fails, and its warnings.
mkdir -p build-test
if ! { cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF \
         -DKV_TEST_SET=sanitized -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" &&
       cmake --build build-test -j "$jobs"; } >build-test/output.log 2>&1; then
  cat build-test/output.log
  echo "the sanitizer build failed"
  exit 1
fi
grep -E -A5 'warning:' build-test/output.log || true
built=$(date +%s)
echo "build took $((built - start)) s"

# The optimised tree (the build ./run.sh makes) with the end-to-end program: the play-throughs
# run on it. Its output is shown only when it fails (in CI warnings are errors there too), and
# a failure ends the run here.
mkdir -p build-release
if ! { cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=ON \
         -DKV_BUILD_BENCH=OFF -DKV_TEST_SET=play-through &&
       cmake --build build-release -j "$jobs" --target KV2031 test_e2e; } >build-release/output.log 2>&1; then
  cat build-release/output.log
  echo "the optimised build failed"
  exit 1
fi
# A warning fails CI; elsewhere it is shown.
grep -E -A5 'warning:' build-release/output.log || true
echo "optimised build took $(( $(date +%s) - built )) s"
if command -v ccache >/dev/null; then
  ccache -s | grep -E '^ *(Hits|Misses):' | sed 's/^ */ccache /' || true
fi

# The sanitizer and video options of the run are set by run-tests.sh.
scripts/run-tests.sh build-test,build-release "$jobs"
