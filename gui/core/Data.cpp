#include "gui/core/Data.h"

#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Data, "vesk::quil::Data", Object, quilCreate<Data>)

Data::Data(const char* name) : name(name) {}

bool Data::setFloatAt(System* owner, int, float value)
{
    setFloat(owner, value);
    return true;
}

bool Data::setWideStringAt(System* owner, int, const char16_t* text)
{
    setWideString(owner, text);
    return true;
}

bool Data::setStringAt(System* owner, int, const char* text)
{
    setString(owner, text);
    return true;
}

bool Data::setFloat(System*, float)
{
    return true;
}

bool Data::setWideString(System* owner, const char16_t* text)
{
    constexpr int BufferSize = 512;
    char buffer[BufferSize];
    int n = 0;
    if (text)
        for (; text[n]; ++n)
        {
            if (n == BufferSize - 1)
            {
                if (owner) owner->log("Quil: Warning: Data::set, string is longer than buffer\r\n");
                break;
            }
            buffer[n] = char(text[n] & 0xFF);
        }
    buffer[n] = 0;
    setString(owner, buffer);
    return true;
}

bool Data::setString(System*, const char*)
{
    return true;
}

float Data::getFloatAt(System* owner, int)
{
    return getFloat(owner);
}

float Data::getFloat(System*)
{
    return 0.0f;
}

char16_t Data::getCharAt(System* owner, int, int charIndex)
{
    return getChar(owner, charIndex);
}

char16_t Data::getChar(System*, int)
{
    return 0;
}

int Data::getCount(System*)
{
    return 1;
}

Data* Data::getElement(int index)
{
    return index == 0 ? this : nullptr;
}

namespace
{
// The text into the buffer, one character at a time, always terminated.
template <class Char> int copyText(Data* data, System* owner, Char* buffer, int size)
{
    if (size < 1) return 0;
    for (int i = 0; i < size; ++i)
    {
        char16_t c = data->getChar(owner, i);
        buffer[i] = Char(sizeof(Char) == 1 ? c & 0xFF : c);
        if (c == 0) return i;
    }
    buffer[size - 1] = 0;
    return size;
}
} // namespace

int Data::getString(System* owner, char* buffer, int size)
{
    return copyText(this, owner, buffer, size);
}

int Data::getWideString(System* owner, char16_t* buffer, int size)
{
    return copyText(this, owner, buffer, size);
}

int Data::getStringLength(System* owner)
{
    int n = 0;
    while (getChar(owner, n) != 0)
        ++n;
    return n;
}
} // namespace vesk::quil
