#!/usr/bin/env bash
# Folds what fuzz runs found into the kept corpora: tests/fuzz/corpus/<kind>/ takes only the
# inputs that add coverage (libFuzzer's merge), so the kept corpus stays small.
#   scripts/merge-fuzz-corpus.sh [build folder] [kind ...]   (default build-test, every kind)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
shift || true
# kind, the fuzz project's folder and its target: the targets run from tests/fuzz/corpus/<kind>.
targets="
flat targets fuzz_flat_archive
zip targets fuzz_zip_archive
collision collision fuzz_collision_mesh
terrain collision fuzz_terrain_shadow_bits
lightmap_samples collision fuzz_lightmap_samples
mesh meshes fuzz_standard_mesh
tree trees fuzz_tree_mesh
animation animation fuzz_animation_file
net net fuzz_net_packet
net_server net fuzz_net_server
messages messages fuzz_net_messages
shader_source shaders fuzz_shader_assembler
shader_program shaders fuzz_shader_program
console console fuzz_console_script
remote_console console fuzz_remote_console
terrain_maps maps fuzz_terrain_maps
lightmap_palette maps fuzz_lightmap_palette
gui gui fuzz_gui_file
ghosts ghosts fuzz_ghost_section
server_record plugins fuzz_server_record
list_reply plugins fuzz_list_reply
host_query plugins fuzz_host_query
key_map plugins fuzz_key_map
plugin_settings plugins fuzz_plugin_settings
lan_reply plugins fuzz_lan_reply
lexicon lexicon fuzz_lexicon_table
aimesh aimesh fuzz_ai_mesh
searchmaps searchmaps fuzz_search_map_files
server_cache servercache fuzz_server_cache
editor_level_files editor fuzz_editor_level_files
server_requests server fuzz_server_requests
"
wanted=" $* "
while read -r kind dir name; do
  [ -n "$kind" ] || continue
  if [ $# -gt 0 ] && [[ "$wanted" != *" $kind "* ]]; then continue; fi
  target="$build/tests/fuzz/$dir/$name"
  found="$build/tests/fuzz/corpus_${kind}"
  if [ ! -x "$target" ]; then
    echo "merge-fuzz-corpus: $target is not built" >&2
    exit 1
  fi
  mkdir -p "$found"
  "$target" -merge=1 -close_fd_mask=2 "tests/fuzz/corpus/${kind}" "$found"
done <<<"$targets"
