/*
 * Copies a whole file into a memory stream and serves reads, skips and seeks from the copy. The
 * file and the copy have separate lifetimes: after close the copy can still be read, but getSize,
 * which asks the file, gives 0.
 */
#include "sound/SoundFileLoader.h"

#include "foundation/Log.h"
#include "io/FileManager.h"
#include "io/MemoryStream.h"

namespace vesk::tyr3::sound
{
SoundFileLoader::SoundFileLoader() : memory(io::createMemoryStream())
{
    if (!memory) KV_LOG_ERROR << "sound file loader: no memory stream class";
}

SoundFileLoader::SoundFileLoader(io::MemoryStream* m) : memory(m) {}

SoundFileLoader::~SoundFileLoader()
{
    if (file) file->release();
    if (memory) memory->release();
}

bool SoundFileLoader::open(std::string fileName)
{
    io::FileManager* files = io::fileManager();
    // A failed open is passed on as null, so openStream still releases the previous file before it
    // reports false.
    return openStream(files ? files->open(fileName, io::OpenExisting, io::Read, 0) : nullptr, fileName);
}

bool SoundFileLoader::openStream(io::Stream* stream, const std::string& fileName)
{
    if (file) file->release();
    file = stream;
    if (!file || !memory) return false;
    const u32 size = file->getSize();
    memory->clear();
    memory->setSize(size);
    // Reading the size back shows whether the memory stream could really grow to hold the file.
    if (memory->getSize() != size)
    {
        KV_LOG_AT(LogWarning) << "cannot hold " << fileName << " in memory (" << size << " bytes)";
        memory->clear();
        return false;
    }
    // An empty file skips the read and still opens successfully, with an empty copy.
    const u32 got = size ? file->read(memory->getBuffer(), size) : 0;
    if (got < size) memory->setSize(got); // a file that shrank under us: keep what was read
    memory->seek(0, 0);
    return true;
}

u32 SoundFileLoader::read(void* buffer, u32 count)
{
    return memory ? memory->read(buffer, count) : 0;
}

bool SoundFileLoader::close()
{
    if (file) file->release();
    file = nullptr;
    return true;
}

bool SoundFileLoader::skip(u32 count)
{
    if (!memory) return false;
    const u32 left = bytesLeft();
    // With 10 bytes left, skip(25) moves 10 and returns false.
    memory->seek(1, i32(count < left ? count : left));
    return count <= left;
}

u32 SoundFileLoader::getSize()
{
    return file ? file->getSize() : 0;
}

u32 SoundFileLoader::getPosition()
{
    return memory ? memory->getPosition() : 0;
}

bool SoundFileLoader::seek(u32 position)
{
    // A position equal to the size is allowed and means the end of the copy.
    if (!memory || position > memory->getSize()) return false;
    return memory->seek(0, i32(position));
}

u32 SoundFileLoader::bytesLeft()
{
    return memory ? memory->getSize() - memory->getPosition() : 0;
}
} // namespace vesk::tyr3::sound
