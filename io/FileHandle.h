// FileHandle: the one-pointer owner of a stream that most of the program holds instead of
// a stream. It opens files through the process-wide file manager and reads and writes raw
// bytes, little-endian 32- and 8-bit values, lines and text.
//
//   FileHandle f;
//   if (!f.open("Settings/Profile.con", OpenExisting, Read, 0)) return false;
//   std::string line;
//   while (f.readLine(line, '\n')) ...
//
// Every operation but open, isOpen and close needs an open handle; on a closed handle they
// answer 0 or false.
#pragma once

#include "io/Stream.h"

#include <sstream>
#include <string>

namespace vesk::tyr3::io
{
class FileHandle
{
public:
    // Longest line readLine returns in one piece; the rest of a longer line comes next.
    static constexpr u32 MaxLineLength = 1u << 20;

    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Releases any stream held, then opens through the file manager.
    bool open(const std::string& name, u32 creation, u32 access, u32 flags);
    bool isOpen() const { return stream != nullptr; }
    void close();

    u32 read(void* buffer, u32 size);
    u32 write(const void* buffer, u32 size);
    u32 bytesLeft();
    u32 getSize();
    // The text gathered in the string stream, without a terminator; bytes written.
    u32 writeText(const std::ostringstream& text);
    bool readU32(u32* value);
    bool readU8(u8* value);
    // Reads up to the delimiter (consumed, not stored); nothing else is removed. False,
    // with line unchanged, when no byte was stored: an empty line looks like the end. A zero
    // byte ends the stored text.
    bool readLine(std::string& line, char delimiter);
    bool writeU32(u32 value);
    // The characters only, no count.
    bool writeString(const std::string& text);

    // The stream held (no reference added), or null.
    Stream* getStream() const { return stream; }

private:
    Stream* stream = nullptr;
};
} // namespace vesk::tyr3::io
