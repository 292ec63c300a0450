#!/usr/bin/env bash
# Runs every test of a build folder with CTest. The tests that fail run once more, one at a
# time and in the same shuffled order. Then the ten slowest tests with their times (all of them
# in <build folder>/test-seconds.txt, the file tests/test-seconds.txt orders the run by), the
# GoogleTest cases that failed, those that passed only the second time in a block of their
# own ("Passed only on a second try:"), and last the count, which names those too.
# Usage: scripts/run-tests.sh <build folder>[,<build folder>...] <cores> [more CTest options,
# e.g. -R <regex>]. CTest's jobs are tenths of a core (tests/CMakeLists.txt): it runs ten times
# as many as the cores given. Several build folders run as one CTest run (./test.sh runs the
# sanitizer tree and the optimised tree so), from build-all-tests/.
set -euo pipefail
build=$1
jobs=$(($2 * 10))
shift 2
start=$(date +%s)

if [[ $build == *,* ]]; then
  IFS=, read -r -a trees <<<"$build"
  build=build-all-tests
  mkdir -p "$build"
  for tree in "${trees[@]}"; do
    echo "subdirs(\"$(cd "$tree" && pwd)\")"
  done >"$build/CTestTestfile.cmake"
fi

# intercept_tls_get_addr=0: the leak checker's guess at the size of a dynamic TLS block
# (here the graphics driver's compiler library) can read a stray header and end the run with
# "Tracer caught signal 11"; dynamic TLS holds none of our pointers.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

# One order for the run and for its second try, so that a failure that depends on the order
# of the cases comes back; each test program prints it as its seed, and
# GTEST_RANDOM_SEED=<seed> repeats it.
export GTEST_RANDOM_SEED=${GTEST_RANDOM_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}

temp=$build/Testing/Temporary

# The tests of CTest's last log that did not pass, one line each:
# <test> <seed> <GoogleTest case>, "-" for a seed not printed (cases in their own order) and
# for a case that could not be told (the program failed after its cases, or before them).
failed_cases() {
  awk '
    function finish(    i) {
      if (name == "" || passed) return
      if (running != "") cases[++count] = running
      if (seed == "") seed = "-"
      if (count == 0) print name "\t" seed "\t-"
      for (i = 1; i <= count; ++i)
        print name "\t" seed "\t" program "." cases[i]
    }
    /^[0-9]+\/[0-9]+ Testing: / {
      finish()
      name = substr($0, index($0, "Testing: ") + 9)
      program = name
      sub(/\..*/, "", program)
      seed = ""; running = ""; count = 0; passed = 0; split("", seen)
      next
    }
    /^Note: Randomizing tests. orders with a seed of / { seed = $9 }
    /^\[ RUN      \] / { running = $4 }
    /^\[       OK \] |^\[  SKIPPED \] / { running = "" }
    /^\[  FAILED  \] .*\([0-9]+ ms\)$/ {
      running = ""
      c = $4
      sub(/,$/, "", c)
      if (!(c in seen)) { seen[c] = 1; cases[++count] = c }
    }
    /^Test Passed\.$/ { passed = 1 }
    END { finish() }
  ' "$temp/LastTest.log"
}

# A line of failed_cases for people: the case, the test it ran in and the seed of its order.
described() {
  if [[ $3 == - ]]; then
    echo -n "$1"
  elif [[ $3 == "$1" ]]; then
    echo -n "$3"
  else
    echo -n "$3 (in $1"
    [[ $2 == - ]] || echo -n ", seed $2"
    echo -n ")"
  fi
  echo
}

# The count of a CTest run's output: "<tests> <failed>".
counts() {
  sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\2 \1/p' "$1"
}

status=0
first=$build/ctest-first.log
second=$build/ctest-second.log
rm -f "$second"
if ! ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" | tee "$first"; then
  status=1
fi
# Every test's own output of the first run (CTest's log, which the second try replaces).
cp -f "$temp/LastTest.log" "$build/ctest-first-output.log" 2>/dev/null || true
if ((status)); then
  failed_cases >"$build/ctest-first-failed.txt"
  # LeakSanitizer's exit check can crash on a loaded machine ("Tracer caught signal 11")
  # after a test passed; a real fault fails again when the failed tests run once more, one
  # at a time, with the cases in the same order.
  echo "Running the failed tests again, one at a time"
  if ctest --test-dir "$build" --output-on-failure --rerun-failed "$@" | tee "$second"; then
    status=0
    : >"$build/ctest-second-failed.txt"
  else
    failed_cases >"$build/ctest-second-failed.txt"
  fi
fi
echo "tests took $(($(date +%s) - start)) s"

# Where the time went: the seconds of each test of the first run, whole seconds rounded up,
# sorted by name (CTest's lines "<i>/<n> Test #<k>: <test> ....   Passed   <s> sec"), and the
# ten slowest.
times=$(sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$first")
awk '{ s = int($1); if (s < $1) ++s; print s, $2 }' <<<"$times" | sort -k2 >"$build/test-seconds.txt"
echo "the ten slowest tests:"
sort -rn <<<"$times" | awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'

read -r total failed < <(counts "$first") || true
second_try=()
if [[ -f $second ]]; then
  read -r _ again < <(counts "$second") || true
  failed=${again:-$failed}
  # What failed twice, by case.
  while IFS=$'\t' read -r test seed case; do
    echo "failed: $(described "$test" "$seed" "$case")"
  done <"$build/ctest-second-failed.txt"
  # What failed once and then passed: never hidden, a block of its own just before the count.
  while IFS=$'\t' read -r test seed case; do
    if ! cut -f1 "$build/ctest-second-failed.txt" | grep -qxF -- "$test"; then
      second_try+=("$(described "$test" "$seed" "$case")")
    fi
  done <"$build/ctest-first-failed.txt"
  if ((${#second_try[@]})); then
    echo "Passed only on a second try (each a fault to find, not a pass):"
    printf '  %s\n' "${second_try[@]}"
  fi
fi
echo -n "$((${total:-0} - ${failed:-0})) passed, ${failed:-0} failed"
case ${#second_try[@]} in
  0) echo ;;
  1) echo "; 1 case passed only on a second try" ;;
  *) echo "; ${#second_try[@]} cases passed only on a second try" ;;
esac
exit $status
