#!/bin/sh
# Compiles the committed GUI sources (*.guitext) into the files beside them with kv_guic:
# tests/data/gui/source into tests/data/gui/menu, data/Menu/source into data/Menu. Run it
# after changing a source; a test keeps each compiled file equal to a fresh compile.
#   scripts/compile-gui-files.sh [build folder]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target kv_guic
for pair in "tests/data/gui/source tests/data/gui/menu" "data/Menu/source data/Menu"; do
  set -- $pair
  [ -d "$1" ] || continue
  find "$1" -name '*.guitext' | sort | xargs -r "$build/tools/guic/kv_guic" "$2"
done
