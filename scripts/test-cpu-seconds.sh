#!/usr/bin/env bash
# The processor seconds of each test of a build folder against its wall seconds, and the cores
# it keeps busy: each test runs on its own through CTest (its own environment), under
# scripts/busy-cores.py, which counts every program it started and waited for (the programs an
# end-to-end case starts too). The machine may be shared: "cores" (processor over wall seconds)
# shrinks with the load beside the test, "wanted" (the time its threads ran or were ready to
# run, over wall seconds) holds whatever else runs, so tests can be measured several at once.
# Usage: scripts/test-cpu-seconds.sh <build folder> <tests at once> [CTest -R regex]
# Prints "<cpu s> <wall s> <cores> <wanted> <test>" sorted by cpu, then the sums and the load;
# a test that failed is marked "FAILED" and its output follows on the error output. The
# wanted cores of the tests that passed go to <build folder>/test-cores.txt ("<cores> <test>",
# sorted by test): tests/test-cores.txt, which CTest's jobs count by (tests/CMakeLists.txt),
# takes the lines of the tests measured.
set -euo pipefail
build=$1
parallel=${2:-1}
regex=${3:-.}

export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The test names (a first CTest run also discovers the end-to-end cases).
ctest --test-dir "$build" -N -R "$regex" | sed -nE 's/^ *Test +#[0-9]+: (.+)$/\1/p' >"$out/names"

measure() {
  local name=$1 out=$2 file
  file=$out/$(printf '%s' "$name" | md5sum | cut -c1-16)
  local escaped
  escaped=$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')
  if "$busy" "$file.busy" ctest --test-dir "$build" --output-on-failure -R "^${escaped}\$" >"$file.log" 2>&1; then
    status=""
  else
    status=" FAILED"
    cp "$file.log" "$out/failed-$(basename "$file").log"
  fi
  read -r cpu wall cores wanted <"$file.busy"
  printf '%8.1f %7.1f %5.2f %6.2f %s%s\n' "$cpu" "$wall" "$cores" "$wanted" "$name" "$status"
}
export -f measure
export build
busy=$(cd "$(dirname "$0")" && pwd)/busy-cores.py
export busy

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
xargs -a "$out/names" -d '\n' -P "$parallel" -I{} bash -c 'measure "$1" "$2"' _ {} "$out" >"$out/lines"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "     cpu    wall cores wanted test"
sort -rn "$out/lines"
awk '{ c += $1; w += $2 } END { printf "sum: %.1f cpu s, %.1f wall s over %d tests\n", c, w, NR }' "$out/lines"
awk '$NF != "FAILED" { print $4, $5 }' "$out/lines" | sort -k2 >"$build/test-cores.txt"
# What the failed tests printed.
for log in "$out"/failed-*.log; do
  [[ -f $log ]] && cat "$log" >&2
done
echo "load average before: $load_before, after: $load_after"
