// The light-map palette files of a level ("ObjectLightmaps/Palette.pal" or "Palette.act")
// turned into 256 red, green, blue triples, apart from reading the files (so that the same
// code serves the loader and its fuzz target).
//
// ".pal": a RIFF palette; its 256 entries (red, green, blue, flags) start at byte 24.
// ".act": the 256 triples as they stand.
//
//   std::vector<u8> rgb(768, 0);
//   if (!decodeLightmapPalette(PaletteFileKind::Riff, bytes.data(), got, rgb)) log("cut short");
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
enum class PaletteFileKind
{
    Riff, // ".pal"
    Act,  // ".act"
};

// The bytes a palette file of the kind must hold.
constexpr u32 paletteFileBytes(PaletteFileKind kind)
{
    return kind == PaletteFileKind::Riff ? 1048u : 768u;
}

// The 768 bytes of triples from a file's first bytes; false, with rgb untouched, when the
// file is cut short.
bool decodeLightmapPalette(PaletteFileKind kind, const u8* bytes, std::size_t size, std::vector<u8>& rgb);

// One log line naming a palette file longer than its kind holds (its first bytes are taken,
// the rest ignored); nothing for a file of the right length or a short one, which its reader
// reports as cut.
void notePaletteFileLength(const std::string& file, u64 size, PaletteFileKind kind);
} // namespace vesk::tyr3::geom
