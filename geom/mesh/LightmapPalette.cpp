/*
 * Extracts 256 colour triples from the leading bytes of a palette file and logs files that are
 * longer than needed.
 */
#include "geom/mesh/LightmapPalette.h"

#include "foundation/Log.h"

#include <algorithm>

namespace vesk::tyr3::geom
{
namespace
{
constexpr std::size_t RiffEntriesStart = 24;
} // namespace

bool decodeLightmapPalette(PaletteFileKind kind, const u8* bytes, std::size_t size, std::vector<u8>& rgb)
{
    if (size < paletteFileBytes(kind)) return false;
    rgb.resize(768);
    if (kind == PaletteFileKind::Act)
    {
        std::copy_n(bytes, 768, rgb.begin());
        return true;
    }
    // Copies three of every four bytes, leaving out the flags: entry 2 comes from bytes 32 to 34
    // and lands in rgb 6 to 8.
    for (std::size_t i = 0; i < 256; ++i)
        std::copy_n(bytes + RiffEntriesStart + i * 4, 3, rgb.begin() + std::ptrdiff_t(i * 3));
    return true;
}
void notePaletteFileLength(const std::string& file, u64 size, PaletteFileKind kind)
{
    const u32 expected = paletteFileBytes(kind);
    if (size > expected)
        KV_LOG_AT(LogLog) << "Palette " << file << " holds " << size << " bytes, its palette " << expected
                          << ": the rest is ignored";
}
} // namespace vesk::tyr3::geom
