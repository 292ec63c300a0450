#!/usr/bin/env bash
# The processor seconds of each test of a build folder against its wall seconds: each test runs
# on its own through CTest (its own environment), under /usr/bin/time, which counts every
# program it started and waited for (the programs an end-to-end case starts too). The machine
# may be shared: compare processor seconds, not wall seconds.
# Usage: scripts/test-cpu-seconds.sh <build folder> <tests at once> [CTest -R regex]
# Prints "<cpu s> <wall s> <cores kept busy> <test>" sorted by cpu, then the sums and the load;
# a test that failed is marked "FAILED" and its output follows on the error output.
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
  if /usr/bin/time -f '%e %U %S' -o "$file.time" \
       ctest --test-dir "$build" --output-on-failure -R "^${escaped}\$" >"$file.log" 2>&1; then
    status=""
  else
    status=" FAILED"
    cp "$file.log" "$out/failed-$(basename "$file").log"
  fi
  # The last line (a failed command's status comes first).
  read -r wall user sys < <(tail -n 1 "$file.time")
  awk -v w="$wall" -v u="$user" -v s="$sys" -v n="$name" -v st="$status" \
    'BEGIN { c = u + s; printf "%8.1f %7.1f %5.2f %s%s\n", c, w, (w > 0 ? c / w : 0), n, st }'
}
export -f measure
export build

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
xargs -a "$out/names" -d '\n' -P "$parallel" -I{} bash -c 'measure "$1" "$2"' _ {} "$out" >"$out/lines"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "     cpu    wall cores test"
sort -rn "$out/lines"
awk '{ c += $1; w += $2 } END { printf "sum: %.1f cpu s, %.1f wall s over %d tests\n", c, w, NR }' "$out/lines"
# What the failed tests printed.
for log in "$out"/failed-*.log; do
  [[ -f $log ]] && cat "$log" >&2
done
echo "load average before: $load_before, after: $load_after"
