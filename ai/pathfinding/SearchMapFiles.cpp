/*
 * Maps grids and strategic maps to files on disk and back. The grid and map functions build a path
 * from directory, name and suffix, open it through one of two helpers that log a failed open, and
 * wrap the handle in a small adapter so that the format code streams bytes without knowing about
 * files. A strategic map takes two files, and both directions handle the cells before the Info
 * grid. The image and raw byte writers skip the adapters and write to the handle directly.
 */
#include "ai/pathfinding/SearchMapFiles.h"

#include "ai/pathfinding/SearchMapFormat.h"
#include "foundation/Log.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"

namespace vesk::tyr3::ai
{
namespace
{
// Borrows the handle, so the FileHandle must outlive the adapter; callers declare the handle
// first.
struct FileSource final : ByteSource
{
    explicit FileSource(io::FileHandle& f) : file(f) {}
    u32 read(void* buffer, u32 size) override { return file.read(buffer, size); }
    io::FileHandle& file;
};

struct FileSink final : ByteSink
{
    explicit FileSink(io::FileHandle& f) : file(f) {}
    u32 write(const void* buffer, u32 size) override { return file.write(buffer, size); }
    io::FileHandle& file;
};

// The maps the program makes go into the per-user copy of their folder; readers take that copy
// first.
bool openForWriting(io::FileHandle& file, const std::string& path)
{
    if (file.open(io::perUserPath(path), io::CreateAlways, io::Write, 0)) return true;
    KV_LOG_ERROR << "Search map file " << path << " could not be opened for writing";
    return false;
}

// Logs at info level where the writing helper logs an error: with OpenExisting, a file that was
// never written also ends up here.
bool openForReading(io::FileHandle& file, const std::string& path)
{
    if (file.open(io::perUserReadPath(path), io::OpenExisting, io::Read, 0)) return true;
    KV_LOG_AT(LogInfo) << "Search map file " << path << " could not be opened";
    return false;
}
} // namespace

bool writeSearchGrid(SearchGrid& grid, const std::string& directory)
{
    const std::string path = directory + grid.getName() + ".raw";
    io::FileHandle file;
    if (!openForWriting(file, path)) return false;
    FileSink sink(file);
    if (writeGridTo(grid, sink)) return true;
    KV_LOG_ERROR << "Search map file " << path << " could not be written whole";
    return false;
}

bool readSearchGrid(SearchGrid& grid, const std::string& directory)
{
    const std::string path = directory + grid.getName() + ".raw";
    io::FileHandle file;
    if (!openForReading(file, path)) return false;
    FileSource source(file);
    return readGridFrom(grid, source, path);
}

bool writeStrategicMapFiles(StrategicMap& map, const std::string& directory)
{
    const std::string path = directory + map.getName() + ".raw";
    {
        // The inner scope destroys the cells file's handle before the Info grid's file is opened.
        io::FileHandle file;
        if (!openForWriting(file, path)) return false;
        FileSink sink(file);
        if (!writeStrategicCellsTo(sink, map.getCellsX(), map.getCellsZ(), map.getCells()))
        {
            KV_LOG_ERROR << "Search map file " << path << " could not be written whole";
            return false;
        }
    }
    return writeSearchGrid(map.getInfo(), directory);
}

bool readStrategicMapFiles(StrategicMap& map, const std::string& directory)
{
    const std::string path = directory + map.getName() + ".raw";
    // The cells wait here until the Info grid has been read too. setCells runs after the last
    // check that can return false, so a bad Info file leaves the map's old cells in place.
    std::vector<StrategicCell> cells;
    {
        io::FileHandle file;
        if (!openForReading(file, path)) return false;
        FileSource source(file);
        if (!readStrategicCellsFrom(source, map.getCellsX(), map.getCellsZ(), cells, path)) return false;
    }
    if (!readSearchGrid(map.getInfo(), directory)) return false;
    map.setCells(std::move(cells));
    return true;
}

bool writeGridImage(const SearchGrid& grid, const std::string& directory)
{
    const std::string path = directory + grid.getName() + "8Bit.raw";
    io::FileHandle file;
    if (!openForWriting(file, path)) return false;
    const i32 width = grid.getCellsX();
    const i32 height = grid.getCellsZ();
    const u32 maxValue = (1u << grid.getBitsPerCell()) - 1;
    // Spreads the values over the grey range: 1 bit a cell gives 255 / 1 = 255, 2 bits give 255 /
    // 3 = 85 and so the greys 0, 85, 170 and 255. Above 8 bits the factor is 0.
    const u32 scale = grid.getBitsPerCell() <= 8 ? 255 / maxValue : 0;
    // grid.get takes map positions, not cell numbers: with a shift of 3, column 5 is read at x =
    // 40.
    const i32 shift = grid.getCellShift();
    std::vector<u8> row(static_cast<size_t>(width), 0);
    bool ok = true;
    for (i32 z = 0; z < height; ++z)
    {
        for (i32 x = 0; x < width; ++x)
            row[size_t(x)] = u8(grid.get({x << shift, 0, z << shift}) * scale);
        // After one short row ok stays false, and the && keeps later rows from being written.
        ok = ok && file.write(row.data(), u32(row.size())) == row.size();
    }
    if (!ok) KV_LOG_ERROR << "Search map image " << path << " could not be written whole";
    return ok;
}

bool writeBytesFile(const std::string& path, const std::vector<u8>& bytes)
{
    io::FileHandle file;
    if (!openForWriting(file, path)) return false;
    if (file.write(bytes.data(), u32(bytes.size())) == bytes.size()) return true;
    KV_LOG_ERROR << "File " << path << " could not be written whole";
    return false;
}
} // namespace vesk::tyr3::ai
