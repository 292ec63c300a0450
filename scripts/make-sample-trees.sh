#!/usr/bin/env bash
# Builds the sample-tree generator (tools/treegen, over the engine's own TreeMesh file
# writer) and writes the sample trees and their textures into data/TreeMesh/. Run from the
# source root; the files it writes are kept in the repository. A level places them with
#   GeometryTemplate.create TreeMesh Pine
#   GeometryTemplate.file Samples/Pine          (TreeMesh/Samples/Pine.tm; also Samples/Birch)
# and the game start-up sets treeRenderer.billboardPath TreeMesh/Billboards.
set -euo pipefail

build=build-treegen
cmake -S tools/treegen -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
"$build/kv_treegen" data/TreeMesh
echo "make-sample-trees: wrote data/TreeMesh/Samples"
