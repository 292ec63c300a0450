#include "io/FileHandle.h"

#include "io/FileManager.h"

#include <cstring>

namespace vesk::tyr3::io
{
FileHandle::~FileHandle()
{
    close();
}

bool FileHandle::open(const std::string& name, u32 creation, u32 access, u32 flags)
{
    close();
    if (FileManager* manager = fileManager()) stream = manager->open(name, creation, access, flags);
    return stream != nullptr;
}

void FileHandle::close()
{
    if (stream) stream->release();
    stream = nullptr;
}

u32 FileHandle::read(void* buffer, u32 size)
{
    return stream ? stream->read(buffer, size) : 0;
}
u32 FileHandle::write(const void* buffer, u32 size)
{
    return stream ? stream->write(buffer, size) : 0;
}
u32 FileHandle::bytesLeft()
{
    return stream ? stream->bytesLeft() : 0;
}
u32 FileHandle::getSize()
{
    return stream ? stream->getSize() : 0;
}

u32 FileHandle::writeText(const std::ostringstream& text)
{
    std::string s = text.str();
    return write(s.data(), u32(s.size()));
}

bool FileHandle::readU32(u32* value)
{
    return stream && streamReadU32(stream, value) == 4;
}
bool FileHandle::readU8(u8* value)
{
    return stream && streamReadU8(stream, value) == 1;
}
bool FileHandle::writeU32(u32 value)
{
    return stream && streamWriteU32(stream, value) == 4;
}

bool FileHandle::writeString(const std::string& text)
{
    return stream && write(text.data(), u32(text.size())) == text.size();
}

bool FileHandle::readLine(std::string& line, char delimiter)
{
    if (!stream) return false;
    std::string text;
    char c;
    while (text.size() < MaxLineLength && stream->read(&c, 1) == 1 && c != delimiter)
        text.push_back(c);
    if (text.empty()) return false;
    line.assign(text.c_str());
    return true;
}
} // namespace vesk::tyr3::io
