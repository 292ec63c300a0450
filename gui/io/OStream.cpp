/*
 * Writes typed values in the layout the input streams read back. Each one is laid out in a small
 * byte buffer and handed to writeAll, which calls the stream's own write and fails when fewer
 * bytes are accepted. The base write accepts nothing, so a usable stream overrides it;
 * MemoryOStream does so over a buffer that does not grow. Unlike the input side there is no chain
 * of links here: lists and object records are given this very stream.
 */
#include "gui/io/OStream.h"

#include "foundation/ByteOrder.h"
#include "gui/core/ObjectList.h"
#include "gui/core/System.h"

#include <cstring>

namespace vesk::quil
{
using vesk::tyr3::writeLE16;
using vesk::tyr3::writeLE32;

QUIL_IMPLEMENT_CLASS(OStream, "vesk::quil::OStream", RuntimeObject, nullptr)

bool OStream::writeAll(const void* buffer, u32 count)
{
    // Bytes accepted before a short write stay in the stream; a caller that gets false has partial
    // output behind it.
    return write(buffer, count) == count;
}

bool OStream::defaultAnswer()
{
    return false;
}

bool OStream::ubyteProperty(u8* field, const char*)
{
    return writeAll(field, 1);
}

bool OStream::byteProperty(i8* field, const char*)
{
    u8 b = u8(*field);
    return writeAll(&b, 1);
}

bool OStream::ushortProperty(u16* field, const char*)
{
    u8 b[2];
    // Low byte first whatever the host order: 0x1234 goes out as 34 12.
    writeLE16(b, *field);
    return writeAll(b, 2);
}

bool OStream::shortProperty(i16* field, const char*)
{
    u8 b[2];
    writeLE16(b, u16(*field));
    return writeAll(b, 2);
}

bool OStream::ulongProperty(u32* field, const char*)
{
    u8 b[4];
    writeLE32(b, *field);
    return writeAll(b, 4);
}

bool OStream::longProperty(i32* field, const char*)
{
    u8 b[4];
    writeLE32(b, u32(*field));
    return writeAll(b, 4);
}

bool OStream::floatProperty(float* field, const char*)
{
    u32 bits;
    std::memcpy(&bits, field, 4);
    u8 b[4];
    writeLE32(b, bits);
    return writeAll(b, 4);
}

bool OStream::boolProperty(bool* field, const char* name)
{
    // Any true value becomes exactly 1.
    u8 b = *field ? 1 : 0;
    return ubyteProperty(&b, name);
}

bool OStream::intProperty(int* field, const char* name)
{
    i32 v = *field;
    return longProperty(&v, name);
}

bool OStream::stringProperty(char** field, const char*)
{
    // A null string and an empty one are both stored as length 0, so the difference is not kept in
    // the file.
    std::size_t length = *field ? std::strlen(*field) : 0;
    // The length is stored as a signed int and the reader refuses negative ones, hence this limit.
    if (length > 0x7FFFFFFF) return false;
    int n = int(length);
    if (!intProperty(&n, "Int")) return false;
    return n == 0 || writeAll(*field, u32(n));
}

bool OStream::wstringProperty(char16_t** field, const char*)
{
    std::size_t length = quilWideLength(*field);
    // The limit counts 16-bit units; at most 2147483646 bytes follow, so the byte count still fits
    // a signed int.
    if (length > 0x3FFFFFFF) return false;
    int n = int(length);
    if (!intProperty(&n, "Int")) return false;
    for (int i = 0; i < n; ++i)
    {
        u8 b[2];
        writeLE16(b, (*field)[i]);
        if (!writeAll(b, 2)) return false;
    }
    return true;
}

bool OStream::wcharProperty(char16_t* field, const char* name)
{
    // Widened to a four-byte integer, matching the input side.
    int v = int(*field);
    return intProperty(&v, name);
}

bool OStream::writeHandleName(const char* name)
{
    std::size_t length = name ? std::strlen(name) : 0;
    // The length byte and the bytes written agree even for a long name: 300 characters give 44,
    // followed by the first 44 bytes.
    u8 n = u8(length % 256);
    if (!ubyteProperty(&n, "Ubyte")) return false;
    return n == 0 || writeAll(name, n);
}

bool OStream::pictureProperty(System* owner, Picture** field, const char*)
{
    // Without an owner or a picture the name is empty, stored as a single zero byte.
    return writeHandleName(owner && *field ? owner->getPictureName(*field) : nullptr);
}

bool OStream::fontProperty(System* owner, Font** field, const char*)
{
    return writeHandleName(owner && *field ? owner->getFontName(*field) : nullptr);
}

bool OStream::soundProperty(System* owner, Sound** field, const char*)
{
    return writeHandleName(owner && *field ? owner->getSoundName(*field) : nullptr);
}

bool OStream::listProperty(System* owner, ObjectList* field, const char*)
{
    // A null list is a failure, not an empty list.
    return field && field->saveList(owner, this);
}

bool OStream::enumProperty(int* field, EnumValueAt, EnumNameOf, const char* name)
{
    return intProperty(field, name);
}

bool OStream::objectProperty(System* owner, Object** field, const char*, const ClassInfo*)
{
    return Object::writeRecord(owner, field, this);
}

u32 OStream::write(const void*, u32)
{
    return 0;
}

void OStream::flush() {}

u32 OStream::tell()
{
    return 0;
}

bool OStream::seek(u32)
{
    return false;
}

bool OStream::writeStaticString(System*, const char* text, const char*)
{
    std::size_t length = text ? std::strlen(text) : 0;
    u8 n = u8(length % 256);
    if (!writeAll(&n, 1)) return false;
    return n == 0 || writeAll(text, n);
}

// Needs buffer declared before capacity, since capacity is set from the result of the allocation.
// If that fails, capacity is 0 and each non-empty write comes up short.
MemoryOStream::MemoryOStream(u32 capacity)
    : buffer(static_cast<u8*>(quilAlloc(capacity ? capacity : 1))), capacity(buffer ? capacity : 0)
{
}

MemoryOStream::~MemoryOStream()
{
    quilFree(buffer);
}

u32 MemoryOStream::write(const void* bytes, u32 count)
{
    // Position does not pass capacity, so the difference cannot wrap. With capacity 16 and
    // position 14, writing 4 bytes stores 2 and returns 2, which writeAll reports as failure.
    u32 n = count < capacity - position ? count : capacity - position;
    if (n) std::memcpy(buffer + position, bytes, n);
    position += n;
    return n;
}

u32 MemoryOStream::tell()
{
    return position;
}

bool MemoryOStream::seek(u32 newPosition)
{
    if (newPosition >= capacity) return false;
    position = newPosition;
    return true;
}
} // namespace vesk::quil
