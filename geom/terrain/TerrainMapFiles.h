// The bytes of a level's terrain map files turned into the maps the terrain keeps, apart from
// reading the files (so that the same code serves the loaders and their fuzz target).
//
// Height file (name + ".raw"): n x n samples, n a power of two from 1 to 2048, row by row;
// 16-bit little-endian when the file holds 2 n² bytes, else 8-bit high bytes (n² bytes) with
// the low bytes from a second file ("_d.raw") of exactly n² bytes when there is one.
//
// Material map (name + ".raw"): side x side bytes, side even and at most 8192, one material
// in the low four bits of each; kept two to a byte, the first of a pair in the high half.
//
//   i32 side = 0; std::vector<u16> samples;
//   if (decodeHeightFile(bytes.data(), bytes.size(), nullptr, 0, side, samples)) ...
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <vector>

namespace vesk::tyr3::geom
{
constexpr i32 MaxHeightFileSide = 2048;
constexpr i32 MaxMaterialMapSide = 8192;

// The side n and bytes per sample of a height file of the given size; false when no map has
// that size (the one-byte size is tried before the two-byte size).
bool heightFileSide(u64 size, i32& n, i32& bytesPerSample);
// The samples of a height file; low (lowSize bytes) counts only for an 8-bit file of exactly
// as many samples. False, with samples untouched, when the size fits no map.
bool decodeHeightFile(const u8* bytes, std::size_t size, const u8* low, std::size_t lowSize, i32& side,
                      std::vector<u16>& samples);

// True when a material map of side x side fits a file of fileSize bytes.
bool materialMapFits(i32 side, u64 fileSize);
// Packs one row of side materials (side even) into side / 2 bytes.
void packMaterialRow(const u8* row, i32 side, u8* packed);
} // namespace vesk::tyr3::geom
