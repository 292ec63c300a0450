#!/usr/bin/env bash
# Folds what fuzz runs found into the kept corpora: tests/fuzz/corpus/<kind>/ takes only the
# inputs that add coverage (libFuzzer's merge), so the kept corpus stays small.
#   scripts/merge-fuzz-corpus.sh [build folder]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
for kind in flat zip; do
  target="$build/tests/fuzz/targets/fuzz_${kind}_archive"
  found="$build/tests/fuzz/corpus_${kind}"
  if [ ! -x "$target" ]; then
    echo "merge-fuzz-corpus: $target is not built" >&2
    exit 1
  fi
  mkdir -p "$found"
  "$target" -merge=1 "tests/fuzz/corpus/${kind}" "$found"
done
