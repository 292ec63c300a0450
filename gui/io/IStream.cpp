/*
 * Turns raw bytes into typed values for GUI loading. A typed read fetches its bytes through
 * readAll, which calls read on the outermost stream of the chain and fails on a short count;
 * strings, handle names and enums are built from those smaller reads. The base versions of read,
 * skip, seek and bytesLeft deliver nothing or fail, so a stream with real data overrides them, as
 * MemoryIStream does over its own copy. Lists and object records get the outermost stream too, so
 * nested reads take the same path.
 */
#include "gui/io/IStream.h"

#include "foundation/ByteOrder.h"
#include "gui/core/ObjectList.h"
#include "gui/core/System.h"

#include <cstring>

namespace vesk::quil
{
using vesk::tyr3::readLE16;
using vesk::tyr3::readLE32;

QUIL_IMPLEMENT_CLASS(IStream, "vesk::quil::IStream", RuntimeObject, nullptr)

IStream* IStream::outermost()
{
    // Follows the links until a stream links to itself: with A linked to B and B to itself, both
    // answer B.
    IStream* s = this;
    // A chain is short; the bound only guards against a broken one.
    for (int i = 0; i < 64 && s->link != s; ++i)
        s = s->link;
    return s;
}

bool IStream::readAll(void* buffer, u32 count)
{
    // A short read counts as failure, but the bytes it did deliver stay consumed; nothing seeks
    // back.
    return outermost()->read(buffer, count) == count;
}

bool IStream::defaultAnswer()
{
    return false;
}

bool IStream::ubyteProperty(u8* field, const char*)
{
    return readAll(field, 1);
}

bool IStream::byteProperty(i8* field, const char*)
{
    u8 b;
    if (!readAll(&b, 1)) return false;
    *field = i8(b);
    return true;
}

bool IStream::ushortProperty(u16* field, const char*)
{
    // The bytes land in a local buffer first, so a failed read leaves the field as it was.
    u8 b[2];
    if (!readAll(b, 2)) return false;
    *field = readLE16(b);
    return true;
}

bool IStream::shortProperty(i16* field, const char*)
{
    u8 b[2];
    if (!readAll(b, 2)) return false;
    *field = i16(readLE16(b));
    return true;
}

bool IStream::ulongProperty(u32* field, const char*)
{
    u8 b[4];
    if (!readAll(b, 4)) return false;
    *field = readLE32(b);
    return true;
}

bool IStream::longProperty(i32* field, const char*)
{
    u8 b[4];
    if (!readAll(b, 4)) return false;
    *field = i32(readLE32(b));
    return true;
}

bool IStream::floatProperty(float* field, const char*)
{
    u8 b[4];
    if (!readAll(b, 4)) return false;
    u32 bits = readLE32(b);
    // The bit pattern is copied, not converted: 0x3F800000 becomes 1.0.
    std::memcpy(field, &bits, 4);
    return true;
}

bool IStream::boolProperty(bool* field, const char* name)
{
    *field = false;
    u8 b = 0;
    if (!ubyteProperty(&b, name)) return false;
    *field = b != 0;
    return true;
}

bool IStream::intProperty(int* field, const char* name)
{
    i32 v = 0;
    if (!longProperty(&v, name)) return false;
    *field = v;
    return true;
}

bool IStream::stringProperty(char** field, const char*)
{
    // The old text goes first, and the field is assigned again only after the whole new text has
    // been read. A stored length of 0 therefore succeeds without allocating.
    quilFreeAndNull(field);
    int length = 0;
    if (!intProperty(&length, "Int")) return false;
    if (length == 0) return true;
    // The length comes from the file: it must fit what is left before anything is made.
    u64 bytes = u64(u32(length));
    // The count is widened to 64 bits for the comparison. Since the base bytesLeft answers 0, a
    // non-empty string needs an outermost stream that overrides it.
    if (length < 0 || bytes > outermost()->bytesLeft()) return false;
    char* text = static_cast<char*>(quilAlloc(std::size_t(bytes) + 1));
    if (!text) return false;
    if (!readAll(text, u32(bytes)))
    {
        quilFree(text);
        return false;
    }
    // The file holds no terminator: "abc" is stored as the length 3 and three bytes, and takes
    // four bytes here.
    text[bytes] = 0;
    *field = text;
    return true;
}

bool IStream::wstringProperty(char16_t** field, const char*)
{
    quilFreeAndNull(field);
    int length = 0;
    if (!intProperty(&length, "Int")) return false;
    if (length == 0) return true;
    u64 units = u64(u32(length));
    // The length counts 16-bit units, so twice as many bytes must remain; in 64 bits the doubling
    // cannot overflow.
    if (length < 0 || 2 * units > outermost()->bytesLeft()) return false;
    char16_t* text = static_cast<char16_t*>(quilAlloc(std::size_t(2 * (units + 1))));
    if (!text) return false;
    for (u64 i = 0; i < units; ++i)
    {
        u8 b[2];
        if (!readAll(b, 2))
        {
            quilFree(text);
            return false;
        }
        text[i] = char16_t(readLE16(b));
    }
    text[units] = 0;
    *field = text;
    return true;
}

bool IStream::wcharProperty(char16_t* field, const char* name)
{
    // Stored as a full four-byte integer, of which the low 16 bits are kept: 0x00010041 gives
    // 0x0041.
    int v = 0;
    if (!intProperty(&v, name)) return false;
    *field = char16_t(u32(v) & 0xFFFF);
    return true;
}

bool IStream::readHandleName(char (&buffer)[256])
{
    u8 n = 0;
    if (!ubyteProperty(&n, "Ubyte")) return false;
    if (n && !readAll(buffer, n)) return false;
    // The length byte is at most 255, so the terminator fits in the last of the 256 places.
    buffer[n] = 0;
    return true;
}

bool IStream::pictureProperty(System* owner, Picture** field, const char*)
{
    char name[256];
    // The name is consumed even without an owner, which keeps the stream in step; the result of
    // the lookup does not affect the return value.
    if (!readHandleName(name)) return false;
    *field = owner ? owner->findPicture(name) : nullptr;
    return true;
}

bool IStream::fontProperty(System* owner, Font** field, const char*)
{
    char name[256];
    if (!readHandleName(name)) return false;
    *field = owner ? owner->findFont(name) : nullptr;
    return true;
}

bool IStream::soundProperty(System* owner, Sound** field, const char*)
{
    char name[256];
    if (!readHandleName(name)) return false;
    *field = owner ? owner->findSound(name) : nullptr;
    return true;
}

bool IStream::listProperty(System* owner, ObjectList* field, const char*)
{
    return field && field->loadList(owner, outermost());
}

bool IStream::enumProperty(int* field, EnumValueAt, EnumNameOf, const char* name)
{
    return intProperty(field, name);
}

bool IStream::objectProperty(System* owner, Object** field, const char*, const ClassInfo*)
{
    return Object::readRecord(owner, field, outermost());
}

u32 IStream::bytesLeft()
{
    return 0;
}

bool IStream::skip(u32)
{
    return false;
}

u32 IStream::read(void*, u32)
{
    return 0;
}

u32 IStream::tell()
{
    return 0;
}

bool IStream::seek(u32)
{
    return false;
}

bool IStream::readStaticString(System*, char* buffer, int max, const char*)
{
    u8 n = 0;
    if (!readAll(&n, 1)) return false;
    if (n > 0)
    {
        // Leaves room for the terminator: a 64-byte buffer takes up to 63 characters. On refusal
        // the length byte has already been consumed.
        if (int(n) > max - 1) return false;
        if (!readAll(buffer, n)) return false;
    }
    if (max > 0) buffer[n] = 0;
    return true;
}

// Relies on data being declared before size: a failed allocation gives size 0, and later reads
// return 0 bytes.
MemoryIStream::MemoryIStream(const void* bytes, u32 size)
    : data(static_cast<u8*>(quilAlloc(size ? size : 1))), size(data ? size : 0)
{
    if (data && size) std::memcpy(data, bytes, size);
}

MemoryIStream::~MemoryIStream()
{
    quilFree(data);
}

u32 MemoryIStream::bytesLeft()
{
    return size - position;
}

bool MemoryIStream::skip(u32 count)
{
    // Position stays at or below size, so this subtraction cannot wrap, whereas position + count
    // could.
    if (count > size - position) return false;
    position += count;
    return true;
}

u32 MemoryIStream::read(void* buffer, u32 count)
{
    // Cut at the end: with 10 bytes and position 8, asking for 4 returns 2.
    u32 n = count < size - position ? count : size - position;
    if (n) std::memcpy(buffer, data + position, n);
    position += n;
    return n;
}

u32 MemoryIStream::tell()
{
    return position;
}

bool MemoryIStream::seek(u32 newPosition)
{
    if (newPosition > size) return false;
    position = newPosition;
    return true;
}
} // namespace vesk::quil
