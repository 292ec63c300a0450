// The byte layouts of the search-map files, over any byte source or sink (the files go
// through SearchMapFiles.h). Integers are 32-bit little-endian.
//
// Grid file: log2BlocksX, log2BlocksZ, blockShift, cellShift, log2BitsPerCell (each must
// equal the reading grid's), sharedCount, sharedCount fill words, then per table entry an
// int32 shared index, or -1 followed by the block's words.
// Strategic cell file: cellsX, cellsZ, then 16-byte cell records row by row: the link word,
// the eight offset bytes, the flag byte (visit marks stored clear) and three zero bytes.
//
// Readers check everything against the grid or map they fill and change nothing unless the
// whole file was good. Main thread only.
#pragma once

#include "ai/pathfinding/StrategicMap.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Bytes read, fewer at the end.
    virtual u32 read(void* buffer, u32 size) = 0;
};

class ByteSink
{
public:
    virtual ~ByteSink() = default;
    // Bytes written.
    virtual u32 write(const void* buffer, u32 size) = 0;
};

// More shared blocks than a grid file may name.
constexpr u32 MaxSharedBlocks = 256;

// what names the file in log lines.
bool readGridFrom(SearchGrid& grid, ByteSource& in, const std::string& what);
// Compacts the grid first. False when a write came up short.
bool writeGridTo(SearchGrid& grid, ByteSink& out);
// The records of a cellsX by cellsZ map into cells, only when the whole file was read.
bool readStrategicCellsFrom(ByteSource& in, i32 cellsX, i32 cellsZ, std::vector<StrategicCell>& cells,
                            const std::string& what);
bool writeStrategicCellsTo(ByteSink& out, i32 cellsX, i32 cellsZ, const std::vector<StrategicCell>& cells);
} // namespace vesk::tyr3::ai
