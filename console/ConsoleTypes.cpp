#include "console/ConsoleTypes.h"

#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/MathTypes.h"
#include "foundation/StringHelpers.h"

#include <charconv>
#include <deque>
#include <limits>
#include <type_traits>
#include <unordered_map>

namespace vesk::tyr3::io
{
namespace
{
const char* skipBlanks(const char* p, const char* end)
{
    while (p != end && isAsciiBlank(*p))
        ++p;
    return p;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Sign and magnitude of a decimal integer; false when no digit follows or the magnitude
// does not fit in 64 bits. stop: where the number ends.
bool readMagnitude(const std::string& text, bool& negative, u64& magnitude, const char*& stop)
{
    const char* p = skipBlanks(text.data(), text.data() + text.size());
    const char* end = text.data() + text.size();
    negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p == end || !isDigit(*p)) return false;
    auto [next, ec] = std::from_chars(p, end, magnitude);
    stop = next;
    return ec == std::errc();
}

template <class F> bool readFloating(const std::string& text, F& value, const char*& stop)
{
    const char* end = text.data() + text.size();
    const char* p = skipBlanks(text.data(), end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // A digit must come first (or a point and a digit): no "inf", "nan" or hex.
    bool digitFirst = p != end && (isDigit(*p) || (*p == '.' && p + 1 != end && isDigit(p[1])));
    if (!digitFirst) return false;
    F v{};
    auto [next, ec] = std::from_chars(p, end, v, std::chars_format::general);
    stop = next;
    if (ec != std::errc()) return false;
    value = negative ? -v : v;
    return true;
}

// True when nothing but blanks follows stop in the text.
bool onlyBlanksAfter(const std::string& text, const char* stop)
{
    const char* end = text.data() + text.size();
    return skipBlanks(stop, end) == end;
}

bool readBool(const std::string& text, bool& value, const char*& stop)
{
    bool negative;
    u64 magnitude;
    if (!readMagnitude(text, negative, magnitude, stop) || magnitude > 1 || (negative && magnitude != 0))
        return false;
    value = magnitude == 1;
    return true;
}

bool readInt(const std::string& text, i32& value, const char*& stop)
{
    bool negative;
    u64 magnitude;
    if (!readMagnitude(text, negative, magnitude, stop)) return false;
    u64 limit = negative ? u64(std::numeric_limits<i32>::max()) + 1 : u64(std::numeric_limits<i32>::max());
    if (magnitude > limit) return false;
    value = negative ? i32(-i64(magnitude)) : i32(magnitude);
    return true;
}

bool readUint(const std::string& text, u32& value, const char*& stop)
{
    bool negative;
    u64 magnitude;
    if (!readMagnitude(text, negative, magnitude, stop) || magnitude > std::numeric_limits<u32>::max())
        return false;
    value = negative ? u32(0u - u32(magnitude)) : u32(magnitude);
    return true;
}

// A reader that ignores what follows the value, and one that takes only blanks after it.
template <class T, bool (*Read)(const std::string&, T&, const char*&)>
bool readLoose(const std::string& text, T& value)
{
    const char* stop = nullptr;
    return Read(text, value, stop);
}
template <class T, bool (*Read)(const std::string&, T&, const char*&)>
bool readExact(const std::string& text, T& value)
{
    const char* stop = nullptr;
    T read{};
    if (!Read(text, read, stop) || !onlyBlanksAfter(text, stop)) return false;
    value = read;
    return true;
}

struct TypeTable
{
    std::unordered_map<std::string, ConsoleType*> byName;
    std::deque<ConsoleType> entries; // stable addresses
};

void writeBool(const bool& v, std::string& text)
{
    text = v ? "1" : "0";
}
// Into the text's own storage, without a string made in between.
template <class I> void writeInteger(I v, std::string& text)
{
    char digits[16];
    text.clear();
    text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}
} // namespace

void writeConsoleInt(const i32& v, std::string& text)
{
    writeInteger(v, text);
}

namespace
{
void writeUint(const u32& v, std::string& text)
{
    writeInteger(v, text);
}
void writeFloat(const f32& v, std::string& text)
{
    text = formatConsoleDouble(v);
}
void writeDouble(const f64& v, std::string& text)
{
    text = formatConsoleDouble(v);
}
void writeChar(const u8& v, std::string& text)
{
    text.assign(1, char(v));
}
void writeString(const std::string& v, std::string& text)
{
    text = v;
}

template <class V> bool readVector(const std::string& text, V& value)
{
    return Math::fromString(text, value);
}
template <class V> void writeVector(const V& value, std::string& text)
{
    text.clear();
    Math::appendText(text, value);
}
bool readPos2(const std::string& text, Pos2& value)
{
    return Math::fromString(text, static_cast<Vec2&>(value));
}
bool readPos3(const std::string& text, Pos3& value)
{
    return Math::fromString(text, static_cast<Vec3&>(value));
}
void writePos2(const Pos2& value, std::string& text)
{
    writeVector(static_cast<const Vec2&>(value), text);
}
void writePos3(const Pos3& value, std::string& text)
{
    writeVector(static_cast<const Vec3&>(value), text);
}

TypeTable& storage()
{
    static TypeTable* t = new TypeTable; // lives until the process ends
    return *t;
}

ConsoleType* addType(const std::string& name, const std::type_info& type, ConsoleReadFn read,
                     ConsoleWriteFn write, ConsoleReadFn readExact = nullptr)
{
    TypeTable& t = storage();
    if (name.empty() || !read || !write)
    {
        KV_LOG_AT(LogWarning) << "console type \"" << name << "\" refused: name or conversion missing";
        return nullptr;
    }
    if (t.byName.count(name))
    {
        KV_LOG_AT(LogWarning) << "console type \"" << name << "\" has a conversion already";
        return nullptr;
    }
    ConsoleType& entry = t.entries.emplace_back();
    entry.name = name;
    entry.type = &type;
    entry.read = read;
    entry.write = write;
    entry.readExact = readExact ? readExact : read;
    t.byName.emplace(name, &entry);
    return &entry;
}

// The built-in readers read the text alone; writtenTextReads: their writer's texts read back.
template <class T, bool (*Read)(const std::string&, T&), void (*Write)(const T&, std::string&),
          bool (*ReadExact)(const std::string&, T&) = nullptr>
ConsoleType* addBuiltin(const char* name, bool writtenTextReads = false)
{
    ConsoleReadFn exact = nullptr;
    if constexpr (ReadExact != nullptr) exact = &detail::readThunk<T, ReadExact>;
    ConsoleType* entry =
        addType(name, typeid(T), &detail::readThunk<T, Read>, &detail::writeThunk<T, Write>, exact);
    if (!entry) return nullptr;
    if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= ConsoleValueCache::MaxBytes)
    {
        entry->cachedSize = u8(sizeof(T));
        entry->writtenTextReads = writtenTextReads;
    }
    return entry;
}

void registerBuiltins()
{
    addBuiltin<bool, &readConsoleBool, &writeBool, &readConsoleBoolExact>("bool", true);
    if (ConsoleType* integer =
            addBuiltin<i32, &readConsoleInt, &writeConsoleInt, &readConsoleIntExact>("int", true))
        integer->writesDecimalInt = true;
    for (const char* name : {"uint", "unsigned int", "unsigned", "U32", "tyr3::uint"})
        addBuiltin<u32, &readConsoleUint, &writeUint, &readConsoleUintExact>(name, true);
    addBuiltin<u8, &readConsoleChar, &writeChar>("U8");
    addBuiltin<f32, &readConsoleFloat, &writeFloat, &readConsoleFloatExact>("float");
    addBuiltin<f64, &readConsoleDouble, &writeDouble, &readConsoleDoubleExact>("double");
    addBuiltin<std::string, &readConsoleWord, &writeString>("std::string");

    addBuiltin<Vec2, &readVector<Vec2>, &writeVector<Vec2>>("Vec2");
    addBuiltin<Vec2, &readVector<Vec2>, &writeVector<Vec2>>("Math::Vec2");
    addBuiltin<Vec2, &readVector<Vec2>, &writeVector<Vec2>>("tyr3::Vec2");
    for (const char* name : {"Pos2", "Math::Pos2", "tyr3::Pos2"})
        addBuiltin<Pos2, &readPos2, &writePos2>(name);
    for (const char* name : {"Vec3", "Math::Vec3", "tyr3::Vec3"})
        addBuiltin<Vec3, &readVector<Vec3>, &writeVector<Vec3>>(name);
    for (const char* name : {"Pos3", "Math::Pos3", "tyr3::Pos3"})
        addBuiltin<Pos3, &readPos3, &writePos3>(name);
    for (const char* name : {"Vec4", "Math::Vec4", "tyr3::Vec4"})
        addBuiltin<Vec4, &readVector<Vec4>, &writeVector<Vec4>>(name);
    // "BaseVector2<uint>" and "BaseVector3<uint>" join here once an unsigned vector type exists.
}

TypeTable& table()
{
    static bool builtins = (registerBuiltins(), true);
    (void)builtins;
    return storage();
}
} // namespace

bool registerConsoleTypeRaw(const std::string& name, const std::type_info& type, ConsoleReadFn read,
                            ConsoleWriteFn write)
{
    table();
    return addType(name, type, read, write) != nullptr;
}

const ConsoleType* consoleIntType()
{
    static const ConsoleType* const type = findConsoleType("int");
    return type;
}

void cacheDecimalInt(const std::string& text, ConsoleValueCache& cache)
{
    cache.clear();
    const char* first = text.data();
    const char* last = first + text.size();
    // At most "-2147483648"; a leading zero only in "0".
    if (text.empty() || text.size() > 11) return;
    const char* digits = first + (*first == '-' ? 1 : 0);
    if (digits == last || *digits < '0' || *digits > '9' || (*digits == '0' && last - digits > 1)) return;
    if (*digits == '0' && digits != first) return; // "-0"
    i32 value = 0;
    auto [next, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || next != last) return;
    if (const ConsoleType* type = consoleIntType()) cache.keepWritten(type, &value);
}

const ConsoleType* findConsoleType(const std::string& name)
{
    TypeTable& t = table();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second;
}

bool readConsoleBool(const std::string& text, bool& value)
{
    return readLoose<bool, &readBool>(text, value);
}
bool readConsoleInt(const std::string& text, i32& value)
{
    return readLoose<i32, &readInt>(text, value);
}
bool readConsoleUint(const std::string& text, u32& value)
{
    return readLoose<u32, &readUint>(text, value);
}
bool readConsoleFloat(const std::string& text, f32& value)
{
    return readLoose<f32, &readFloating<f32>>(text, value);
}
bool readConsoleDouble(const std::string& text, f64& value)
{
    return readLoose<f64, &readFloating<f64>>(text, value);
}

bool readConsoleBoolExact(const std::string& text, bool& value)
{
    return readExact<bool, &readBool>(text, value);
}
bool readConsoleIntExact(const std::string& text, i32& value)
{
    return readExact<i32, &readInt>(text, value);
}
bool readConsoleUintExact(const std::string& text, u32& value)
{
    return readExact<u32, &readUint>(text, value);
}
bool readConsoleFloatExact(const std::string& text, f32& value)
{
    return readExact<f32, &readFloating<f32>>(text, value);
}
bool readConsoleDoubleExact(const std::string& text, f64& value)
{
    return readExact<f64, &readFloating<f64>>(text, value);
}

bool readConsoleChar(const std::string& text, u8& value)
{
    const char* p = skipBlanks(text.data(), text.data() + text.size());
    if (p == text.data() + text.size()) return false;
    value = u8(*p);
    return true;
}

bool readConsoleWord(const std::string& text, std::string& value)
{
    const char* end = text.data() + text.size();
    const char* p = skipBlanks(text.data(), end);
    const char* q = p;
    while (q != end && !isAsciiBlank(*q))
        ++q;
    value.assign(p, q);
    return true;
}

std::string formatConsoleDouble(f64 value)
{
    return floatText(value);
}
bool isSafeConsoleWord(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name.find("..") != std::string_view::npos) return false;
    if (name.size() >= 2 && name[1] == '_' && (toLowerAscii(name[0]) == 'v' || toLowerAscii(name[0]) == 'c'))
        return false;
    for (char c : name)
    {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && std::string_view("_-.+#!()[],@").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}
} // namespace vesk::tyr3::io
