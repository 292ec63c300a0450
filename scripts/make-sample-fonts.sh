#!/usr/bin/env bash
# Builds the font generator (tools/fontgen, over FreeType) and writes the sample fonts the
# program uses into data/Font/: KV2031.font (screen and default GUI font) and
# DejaVuSans14.dif, and the menus' fonts KvMenu11.dif, KvMenu14.dif and KvMenu18.dif, each
# with its .tga texture, rendered from the DejaVu fonts of Debian.
# Run from the source root; the files it writes are kept in the repository.
set -euo pipefail

fonts=/usr/share/fonts/truetype/dejavu
need=()
dpkg-query -W -f='${Status}' libfreetype-dev 2>/dev/null | grep -q "install ok installed" || need+=(libfreetype-dev)
[ -f "$fonts/DejaVuSans.ttf" ] || need+=(fonts-dejavu-core)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

build=build-fontgen
cmake -S tools/fontgen -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
mkdir -p data/Font
"$build/kv_fontgen" font "$fonts/DejaVuSansMono.ttf" 12 data/Font KV2031
"$build/kv_fontgen" dif "$fonts/DejaVuSans.ttf" 14 data/Font DejaVuSans14
for size in 11 14 18; do
  face=DejaVuSans.ttf
  [ "$size" -gt 11 ] && face=DejaVuSans-Bold.ttf
  "$build/kv_fontgen" dif "$fonts/$face" "$size" data/Font "KvMenu$size"
done
echo "make-sample-fonts: wrote data/Font"
