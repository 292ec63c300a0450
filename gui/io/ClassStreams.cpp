#include "gui/io/ClassStreams.h"

#include "gui/core/System.h"

#include <cstring>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(ClassIStream, "vesk::quil::ClassIStream", IStream, nullptr)

namespace
{
const char* const FileHeader = "QuilFile 2.0";
}

FilterIStream::FilterIStream(IStream* inner, bool ownsInner) : inner(inner), ownsInner(ownsInner)
{
    if (inner) inner->setLink(this);
}

FilterIStream::~FilterIStream()
{
    if (!inner) return;
    if (ownsInner)
        inner->destroy();
    else
        inner->setLink(link == this ? inner : link);
}

bool FilterIStream::ubyteProperty(u8* field, const char* name)
{
    return inner && inner->ubyteProperty(field, name);
}
bool FilterIStream::byteProperty(i8* field, const char* name)
{
    return inner && inner->byteProperty(field, name);
}
bool FilterIStream::ushortProperty(u16* field, const char* name)
{
    return inner && inner->ushortProperty(field, name);
}
bool FilterIStream::shortProperty(i16* field, const char* name)
{
    return inner && inner->shortProperty(field, name);
}
bool FilterIStream::ulongProperty(u32* field, const char* name)
{
    return inner && inner->ulongProperty(field, name);
}
bool FilterIStream::longProperty(i32* field, const char* name)
{
    return inner && inner->longProperty(field, name);
}
bool FilterIStream::floatProperty(float* field, const char* name)
{
    return inner && inner->floatProperty(field, name);
}
bool FilterIStream::boolProperty(bool* field, const char* name)
{
    return inner && inner->boolProperty(field, name);
}
bool FilterIStream::intProperty(int* field, const char* name)
{
    return inner && inner->intProperty(field, name);
}
bool FilterIStream::stringProperty(char** field, const char* name)
{
    return inner && inner->stringProperty(field, name);
}
bool FilterIStream::wstringProperty(char16_t** field, const char* name)
{
    return inner && inner->wstringProperty(field, name);
}
bool FilterIStream::wcharProperty(char16_t* field, const char* name)
{
    return inner && inner->wcharProperty(field, name);
}
bool FilterIStream::pictureProperty(System* owner, Picture** field, const char* name)
{
    return inner && inner->pictureProperty(owner, field, name);
}
bool FilterIStream::fontProperty(System* owner, Font** field, const char* name)
{
    return inner && inner->fontProperty(owner, field, name);
}
bool FilterIStream::soundProperty(System* owner, Sound** field, const char* name)
{
    return inner && inner->soundProperty(owner, field, name);
}
bool FilterIStream::listProperty(System* owner, ObjectList* field, const char* name)
{
    return inner && inner->listProperty(owner, field, name);
}
bool FilterIStream::enumProperty(int* field, EnumValueAt valueAt, EnumNameOf nameOf, const char* name)
{
    return inner && inner->enumProperty(field, valueAt, nameOf, name);
}
bool FilterIStream::objectProperty(System* owner, Object** field, const char* name, const ClassInfo* required)
{
    return inner && inner->objectProperty(owner, field, name, required);
}
u32 FilterIStream::bytesLeft()
{
    return inner ? inner->bytesLeft() : 0;
}
bool FilterIStream::skip(u32 count)
{
    return inner && inner->skip(count);
}
u32 FilterIStream::read(void* buffer, u32 count)
{
    return inner ? inner->read(buffer, count) : 0;
}
u32 FilterIStream::tell()
{
    return inner ? inner->tell() : 0;
}
bool FilterIStream::seek(u32 position)
{
    return inner && inner->seek(position);
}
bool FilterIStream::readStaticString(System* owner, char* buffer, int max, const char* name)
{
    return inner && inner->readStaticString(owner, buffer, max, name);
}

bool ClassIStream::readHeader(System* owner)
{
    if (!inner) return false;
    char text[256];
    if (!inner->readStaticString(owner, text, sizeof text, "Static string")) return false;
    if (std::strcmp(text, FileHeader) != 0)
    {
        if (owner) owner->log("Quil: Error: Wrong file version(%s)\r\n", text);
        return false;
    }
    table.clear();
    for (;;)
    {
        if (!inner->readStaticString(owner, text, sizeof text, "Static string")) return false;
        if (!text[0]) break;
        if (int(table.size()) == TableSize)
        {
            if (owner) owner->log("Quil: Error: String table longer than %d strings\r\n", TableSize);
            return false;
        }
        table.emplace_back(text);
    }
    dataStart = inner->tell();
    return true;
}

u32 ClassIStream::tell()
{
    return inner ? inner->tell() - dataStart : 0;
}

bool ClassIStream::seek(u32 position)
{
    return inner && position <= 0xFFFFFFFFu - dataStart && inner->seek(position + dataStart);
}

bool ClassIStream::readStaticString(System* owner, char* buffer, int max, const char*)
{
    if (max > 0) buffer[0] = 0;
    u16 index = 0;
    if (!inner || !inner->ushortProperty(&index, "Ushort")) return false;
    if (index == 0) return true;
    if (index > table.size())
    {
        if (owner)
            owner->log("Quil: Error: String index %u beyond the table of %zu\r\n", index, table.size());
        return false;
    }
    const std::string& text = table[index - 1u];
    if (max < 1 || text.size() > std::size_t(max - 1))
    {
        if (owner)
            owner->log("Quil: Error: String \"%s\" longer than %d characters\r\n", text.c_str(), max - 1);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

FilterOStream::~FilterOStream()
{
    RuntimeObject::destroyObject(next);
}

bool FilterOStream::ubyteProperty(u8* field, const char* name)
{
    return next && next->ubyteProperty(field, name);
}
bool FilterOStream::byteProperty(i8* field, const char* name)
{
    return next && next->byteProperty(field, name);
}
bool FilterOStream::ushortProperty(u16* field, const char* name)
{
    return next && next->ushortProperty(field, name);
}
bool FilterOStream::shortProperty(i16* field, const char* name)
{
    return next && next->shortProperty(field, name);
}
bool FilterOStream::ulongProperty(u32* field, const char* name)
{
    return next && next->ulongProperty(field, name);
}
bool FilterOStream::longProperty(i32* field, const char* name)
{
    return next && next->longProperty(field, name);
}
bool FilterOStream::floatProperty(float* field, const char* name)
{
    return next && next->floatProperty(field, name);
}
bool FilterOStream::boolProperty(bool* field, const char* name)
{
    return next && next->boolProperty(field, name);
}
bool FilterOStream::intProperty(int* field, const char* name)
{
    return next && next->intProperty(field, name);
}
bool FilterOStream::stringProperty(char** field, const char* name)
{
    return next && next->stringProperty(field, name);
}
bool FilterOStream::wstringProperty(char16_t** field, const char* name)
{
    return next && next->wstringProperty(field, name);
}
bool FilterOStream::wcharProperty(char16_t* field, const char* name)
{
    return next && next->wcharProperty(field, name);
}
bool FilterOStream::pictureProperty(System* owner, Picture** field, const char* name)
{
    return next && next->pictureProperty(owner, field, name);
}
bool FilterOStream::fontProperty(System* owner, Font** field, const char* name)
{
    return next && next->fontProperty(owner, field, name);
}
bool FilterOStream::soundProperty(System* owner, Sound** field, const char* name)
{
    return next && next->soundProperty(owner, field, name);
}
// Lists and records are written through this stream, so that their static strings are the
// filter's own.
bool FilterOStream::listProperty(System* owner, ObjectList* field, const char* name)
{
    return OStream::listProperty(owner, field, name);
}
bool FilterOStream::enumProperty(int* field, EnumValueAt valueAt, EnumNameOf nameOf, const char* name)
{
    return next && next->enumProperty(field, valueAt, nameOf, name);
}
bool FilterOStream::objectProperty(System* owner, Object** field, const char* name, const ClassInfo* required)
{
    return OStream::objectProperty(owner, field, name, required);
}
u32 FilterOStream::write(const void* buffer, u32 count)
{
    return next ? next->write(buffer, count) : 0;
}
void FilterOStream::flush()
{
    if (next) next->flush();
}
u32 FilterOStream::tell()
{
    return next ? next->tell() : 0;
}
bool FilterOStream::seek(u32 position)
{
    return next && next->seek(position);
}
bool FilterOStream::writeStaticString(System* owner, const char* text, const char* name)
{
    return next && next->writeStaticString(owner, text, name);
}

ClassOStream::ClassOStream(OStream* target) : FilterOStream(nullptr), target(target), data(DataCapacity)
{
    next = &data;
}

ClassOStream::~ClassOStream()
{
    next = nullptr;
    RuntimeObject::destroyObject(target);
}

bool ClassOStream::writeStaticString(System* owner, const char* text, const char*)
{
    u16 index = 0;
    if (text && text[0])
    {
        std::size_t length = std::strlen(text);
        if (length > 255)
        {
            if (owner) owner->log("Quil: Error: String \"%.64s...\" longer than 255 characters\r\n", text);
            return false;
        }
        std::size_t at = 0;
        while (at < table.size() && table[at] != text)
            ++at;
        if (at == table.size())
        {
            if (int(table.size()) == TableSize)
            {
                if (owner) owner->log("Quil: Error: String table full at %d strings\r\n", TableSize);
                return false;
            }
            table.emplace_back(text);
        }
        index = u16(at + 1);
    }
    return next && next->ushortProperty(&index, "Ushort");
}

bool ClassOStream::finish(System* owner)
{
    u32 size = data.tell();
    next = target;
    if (!target || !target->writeStaticString(owner, FileHeader, "Static string")) return false;
    for (const std::string& text : table)
        if (!target->writeStaticString(owner, text.c_str(), "Static string")) return false;
    if (!target->writeStaticString(owner, "", "Static string")) return false;
    return target->write(data.data(), size) == size;
}
} // namespace vesk::quil
