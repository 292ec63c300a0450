// The GUI's font files and file streams. A text font description (".font") is a list of
// whitespace-separated keywords naming a texture and, per character code, the glyph's pixel
// rectangle in it:
//
//   Texture = Font/KV2031.tga
//   CharacterHeight = 16
//   Version = 1
//   0x41 32 0 12          # code, x, y, width in texture pixels
//
// MemoryFileIStream holds a whole file in memory for the font readers and the GUI's file
// readers; FileOStream writes a file through the file manager.
#pragma once

#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::fx
{
class GuiTexture;

// One glyph of a text font: texture coordinate of its top-left corner and its size in
// texture coordinates.
struct TextFontGlyph
{
    float leftU = 0.0f, topV = 0.0f, uSize = 0.0f, vSize = 0.0f;
};

// What a text font description gives. The texture is owned by whoever takes it.
struct TextFontDescription
{
    GuiTexture* texture = nullptr;
    float height = 0.0f;
    TextFontGlyph glyphs[256];
    float uPerPixel = 0.0f, vPerPixel = 0.0f;
};

// Parses a description; false (nothing kept, the texture destroyed) on a "Version" other
// than 1, a texture that cannot be loaded, a glyph line before the texture or a token
// longer than 255 bytes. The texture is created by name with no folder.
bool parseTextFontDescription(const u8* data, u32 size, TextFontDescription& out);

// A whole file read into memory at construction (empty when it cannot be opened).
class MemoryFileIStream
{
public:
    // Files larger than this are not read (a font or GUI file is far smaller).
    static constexpr u32 MaxFileSize = 64u << 20;

    explicit MemoryFileIStream(const std::string& path);
    bool isOpen() const { return opened; }
    u32 bytesLeft() const { return u32(data.size()) - position; }
    // False when fewer than count bytes are left (the position then moves to the end).
    bool skip(u32 count);
    // Bytes read, never past the end.
    u32 read(void* buffer, u32 count);
    u32 tell() const { return position; }
    // False (position unchanged) beyond the end.
    bool seek(u32 absolutePosition);
    const std::vector<u8>& bytes() const { return data; }

private:
    std::vector<u8> data;
    u32 position = 0;
    bool opened = false;
};

// A file written through the file manager (created anew).
class FileOStream
{
public:
    explicit FileOStream(const std::string& path);
    ~FileOStream();
    FileOStream(const FileOStream&) = delete;
    FileOStream& operator=(const FileOStream&) = delete;

    bool isOpen() const { return stream != nullptr; }
    u32 write(const void* data, u32 count);
    bool seek(u32 absolutePosition);

private:
    io::Stream* stream = nullptr;
};

// The GUI backend's text sink: takes the text and discards it.
class DiscardingTextStream
{
public:
    u32 write(const void*, u32 count) { return count; }
};
} // namespace vesk::tyr3::fx
