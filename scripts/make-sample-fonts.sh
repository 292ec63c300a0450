#!/usr/bin/env bash
# Builds the font generator (tools/fontgen, over FreeType) and writes the sample fonts the
# program uses into data/Font/: KV2031.font (screen and default GUI font) and
# DejaVuSans14.dif, and the nine menu fonts ("standard6.dif", "Trebuchet MS8.dif",
# "Trebuchet MS11.dif", "Trebuchet MS14.dif", "Trebuchet MS18.dif" and the " - Latin" variants
# of all but the 8-pixel one, which add the Latin-1 letters), each with its .tga texture,
# rendered from the DejaVu fonts of Debian.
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
menu_font() { # <ttf> <pixels> <name> [latin]
  "$build/kv_fontgen" dif "$fonts/$1" "$2" data/Font "$3" ${4:-}
}
menu_font DejaVuSans.ttf 9 "standard6"
menu_font DejaVuSans.ttf 9 "standard6 - Latin" latin
menu_font DejaVuSans.ttf 8 "Trebuchet MS8"
for size in 11 14 18; do
  face=DejaVuSans.ttf
  [ "$size" -gt 11 ] && face=DejaVuSans-Bold.ttf
  menu_font "$face" "$size" "Trebuchet MS$size"
  menu_font "$face" "$size" "Trebuchet MS$size - Latin" latin
done
echo "make-sample-fonts: wrote data/Font"
