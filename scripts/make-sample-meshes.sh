#!/usr/bin/env bash
# Builds the sample-mesh generator (tools/meshgen, over the engine's own StandardMesh file
# writer) and writes the sample meshes into data/StandardMesh/. Run from the source root;
# the files it writes are kept in the repository.
set -euo pipefail

build=build-meshgen
cmake -S tools/meshgen -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
"$build/kv_meshgen" data/StandardMesh
echo "make-sample-meshes: wrote data/StandardMesh/Samples and data/StandardMesh/Vehicles"
"$build/kv_meshgen" --level data/StandardMesh
echo "make-sample-meshes: wrote data/StandardMesh/Sample"
"$build/kv_meshgen" --ai-meshes data/AIMeshes
echo "make-sample-meshes: wrote data/AIMeshes/Sample"
