#include "gui/classes/ValueData.h"

#include "gui/classes/FocusNodes.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(IntData, "vesk::quil::IntData", Data, quilCreate<IntData>)
QUIL_IMPLEMENT_CLASS(StringData, "vesk::quil::StringData", Data, quilCreate<StringData>)
QUIL_IMPLEMENT_CLASS(StringRefData, "vesk::quil::StringRefData", Data, quilCreate<StringRefData>)
QUIL_IMPLEMENT_CLASS(WstringData, "vesk::quil::WstringData", Data, quilCreate<WstringData>)
QUIL_IMPLEMENT_CLASS(PlayerInputIndexData, "vesk::quil::PlayerInputIndexData", Data,
                     quilCreate<PlayerInputIndexData>)
QUIL_IMPLEMENT_CLASS(FocusLockedData, "vesk::quil::FocusLockedData", Data, quilCreate<FocusLockedData>)

namespace
{
constexpr int IntCacheSize = 12;
constexpr double Int32Limit = 2147483647.0;

int copyFixedText(char* buffer, int size, const char* text, int n)
{
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text, std::size_t(n));
    buffer[n] = 0;
    return n;
}
} // namespace

float quilTextToFloat(const char* text)
{
    return text ? float(std::atof(text)) : 0.0f;
}

int quilFormatFixed(char* buffer, int size, float value, int decimals)
{
    if (!buffer || size <= 0) return 0;
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    if (std::isnan(value)) return copyFixedText(buffer, size, "nan", 3);
    if (std::isinf(value))
        return value < 0 ? copyFixedText(buffer, size, "-inf", 4) : copyFixedText(buffer, size, "inf", 3);
    char text[QuilFixedTextSize];
    int n = 0;
    // The float's exact value: every step below is exact in double.
    double v = value;
    if (v < 0.0)
    {
        text[n++] = '-';
        v = -v;
    }
    double whole = std::trunc(v);
    double fraction = v - whole;
    if (whole > Int32Limit)
    {
        whole = Int32Limit;
        fraction = 0.0;
    }
    n += std::snprintf(text + n, sizeof text - std::size_t(n), "%d", int(whole));
    text[n++] = '.';
    for (int i = 0; i < decimals; ++i)
    {
        fraction *= 10.0;
        int digit = int(fraction);
        if (digit > 9) digit = 9;
        text[n++] = char('0' + digit);
        fraction -= digit;
    }
    return copyFixedText(buffer, size, text, n);
}

int quilFormatInt(char* buffer, int size, int value)
{
    if (!buffer || size <= 0) return 0;
    int n = std::snprintf(buffer, std::size_t(size), "%i", value);
    return n < size ? n : size - 1;
}

namespace
{
int clampToInt(double v)
{
    if (v > Int32Limit) return 2147483647;
    if (v < -Int32Limit - 1.0) return -2147483647 - 1;
    return int(v);
}
} // namespace

int quilRoundToInt(float value)
{
    if (std::isnan(value)) return 0;
    return clampToInt(value >= 0.0f ? std::trunc(double(value) + 0.5) : std::trunc(double(value) - 0.5));
}

int quilTruncateToInt(float value)
{
    return std::isnan(value) ? 0 : clampToInt(std::trunc(double(value)));
}

char16_t quilTextChar(const char* text, int i)
{
    // Only the first i characters are looked at: callers read a text character by character.
    if (!text || i < 0 || strnlen(text, std::size_t(i)) < std::size_t(i)) return 0;
    return char16_t(static_cast<unsigned char>(text[i]));
}

char16_t quilTextChar(const char16_t* text, int i)
{
    if (!text || i < 0) return 0;
    for (int k = 0; k < i; ++k)
        if (!text[k]) return 0;
    return text[i];
}

char16_t boolDataChar(bool flag, int i)
{
    const char* text = flag ? "true" : "false";
    return quilTextChar(text, i);
}

// Text caches

IntTextCache::~IntTextCache()
{
    quilFree(buffer);
}

char16_t IntTextCache::charAt(int value, int i)
{
    if (!buffer)
    {
        buffer = static_cast<char*>(quilAlloc(IntCacheSize));
        if (!buffer) return 0;
    }
    else if (value == lastFormatted)
        return quilTextChar(buffer, i);
    lastFormatted = value;
    quilFormatInt(buffer, IntCacheSize, value);
    return quilTextChar(buffer, i);
}

FloatTextCache::~FloatTextCache()
{
    quilFree(buffer);
}

char16_t FloatTextCache::charAt(float value, int i)
{
    if (!buffer)
    {
        buffer = static_cast<char*>(quilAlloc(QuilFixedTextSize));
        if (!buffer) return 0;
    }
    else if (value == lastFormatted)
        return quilTextChar(buffer, i);
    lastFormatted = value;
    quilFormatFixed(buffer, QuilFixedTextSize, value, 9);
    return quilTextChar(buffer, i);
}

// IntData

bool IntData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->intProperty(&value, "Value <do not edit>");
}

bool IntData::setFloat(System*, float f)
{
    value = quilRoundToInt(f);
    return true;
}

bool IntData::setString(System* owner, const char* s)
{
    return setFloat(owner, quilTextToFloat(s));
}

float IntData::getFloat(System*)
{
    return float(value);
}

char16_t IntData::getChar(System*, int i)
{
    return text.charAt(value, i);
}

// IntRefData

IntRefData::IntRefData(int* target, const char* name) : Data(name), target(target ? target : &ownValue) {}

bool IntRefData::setFloat(System*, float f)
{
    *target = quilRoundToInt(f);
    return true;
}

bool IntRefData::setString(System* owner, const char* s)
{
    return setFloat(owner, quilTextToFloat(s));
}

float IntRefData::getFloat(System*)
{
    return float(*target);
}

char16_t IntRefData::getChar(System*, int i)
{
    return text.charAt(*target, i);
}

// StringData

StringData::StringData(const char* initial, const char* name) : Data(name), text(quilCopyString(initial)) {}

StringData::~StringData()
{
    quilFreeAndNull(&text);
}

bool StringData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->stringProperty(&text, "String <do not edit>");
}

bool StringData::setFloat(System* owner, float f)
{
    char buffer[QuilFixedTextSize];
    quilFormatFixed(buffer, sizeof buffer, f, 7);
    return setString(owner, buffer);
}

bool StringData::setString(System*, const char* s)
{
    quilReplaceString(&text, s);
    return true;
}

float StringData::getFloat(System*)
{
    return quilTextToFloat(text);
}

char16_t StringData::getChar(System*, int i)
{
    return quilTextChar(text, i);
}

// StringRefData

StringRefData::StringRefData(char** slot, const char* name) : Data(name), target(slot ? slot : &ownText) {}

StringRefData::~StringRefData()
{
    quilFreeAndNull(&ownText);
}

bool StringRefData::setFloat(System* owner, float f)
{
    char buffer[QuilFixedTextSize];
    quilFormatFixed(buffer, sizeof buffer, f, 7);
    return setString(owner, buffer);
}

bool StringRefData::setString(System*, const char* s)
{
    quilReplaceString(target, s);
    return true;
}

float StringRefData::getFloat(System*)
{
    return quilTextToFloat(*target);
}

char16_t StringRefData::getChar(System*, int i)
{
    return quilTextChar(*target, i);
}

// WstringData

WstringData::WstringData(const char16_t* initial, const char* name)
    : Data(name), text(initial && initial[0] ? quilCopyWideString(initial) : nullptr)
{
}

WstringData::~WstringData()
{
    quilFreeAndNull(&text);
}

bool WstringData::describe(System* owner, Stream* s)
{
    return Data::describe(owner, s) && s->wstringProperty(&text, "Wstring <do not edit>");
}

bool WstringData::setFloat(System* owner, float f)
{
    char buffer[QuilFixedTextSize];
    quilFormatFixed(buffer, sizeof buffer, f, 7);
    return setString(owner, buffer);
}

bool WstringData::setString(System*, const char* s)
{
    quilFreeAndNull(&text);
    if (!s) return true;
    std::size_t n = std::strlen(s);
    text = static_cast<char16_t*>(quilAlloc((n + 1) * sizeof(char16_t)));
    if (!text) return true;
    for (std::size_t i = 0; i <= n; ++i)
        text[i] = char16_t(static_cast<unsigned char>(s[i]));
    return true;
}

bool WstringData::setWideString(System*, const char16_t* s)
{
    quilFreeAndNull(&text);
    text = quilCopyWideString(s);
    return true;
}

float WstringData::getFloat(System*)
{
    if (!text) return 0.0f;
    char narrow[64];
    int n = 0;
    for (; n < 63 && (text[n] & 0xFF) != 0; ++n)
        narrow[n] = char(text[n] & 0xFF);
    narrow[n] = 0;
    return quilTextToFloat(narrow);
}

char16_t WstringData::getChar(System*, int i)
{
    return quilTextChar(text, i);
}

// PlayerInputIndexData

float PlayerInputIndexData::getFloatAt(System* owner, int index)
{
    const DynamicIndexPointer* numbering = dynamicIndexPointer(owner);
    if (index < 0 || index > 3 || !numbering) return 0.0f;
    for (int j = 0; j < DynamicIndexPointer::SlotCount; ++j)
        if (numbering->indexOrder[j] == index + 1) return float(j);
    return 0.0f;
}

int PlayerInputIndexData::getCount(System*)
{
    return DynamicIndexPointer::SlotCount;
}

char16_t PlayerInputIndexData::getCharAt(System*, int, int)
{
    return 0;
}

// FocusLockedData

float FocusLockedData::getFloat(System* owner)
{
    return owner ? float(owner->getLockCount()) : 0.0f;
}

char16_t FocusLockedData::getChar(System* owner, int i)
{
    return boolDataChar(owner && owner->getLockCount() != 0, i);
}
} // namespace vesk::quil
