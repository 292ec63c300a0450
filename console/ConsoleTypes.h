// Console value conversions. Every type name that a console member carries as a result
// or argument type ("int", "std::string", "Vec3", "world::IObject*", an enumeration) has
// one reader that turns an argument text into a value and one writer that turns a value
// into the result text. The scalar and vector types are built in; the subsystems that own
// enumerations and interface pointers add theirs at start-up:
//
//   bool readKitType(const std::string& text, KitType& value);   // false: not convertible
//   void writeKitType(const KitType& value, std::string& text);
//   registerConsoleType<KitType, &readKitType, &writeKitType>("KitType");
//
// Each entry remembers the C++ type it converts, and the console bindings check it, so
// that a type name given to a member of another C++ type is refused instead of misread.
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>

namespace vesk::tyr3::io
{
using ConsoleReadFn = bool (*)(const std::string& text, void* value);
using ConsoleWriteFn = void (*)(const void* value, std::string& text);

struct ConsoleType
{
    std::string name;
    const std::type_info* type = nullptr;
    // Converts the text into *value; on failure *value is the type's zero value.
    ConsoleReadFn read = nullptr;
    ConsoleWriteFn write = nullptr;
    // As read, but a number must stand alone: "0x1" or "3rd" do not read (members that
    // demand exact arguments). The same as read for the types that are not numbers.
    ConsoleReadFn readExact = nullptr;
    // The size of the value when the readers depend on the text alone and the value may be
    // copied byte for byte (the built-in numbers and vectors): a text's value is then kept
    // beside the text (ConsoleValueCache). 0: read every time.
    u8 cachedSize = 0;
    // Whether both readers give back every value the writer wrote (int, uint, bool).
    bool writtenTextReads = false;
    // Whether the writer writes the value's decimal digits as the int writer does (int).
    bool writesDecimalInt = false;
};

// The int writer: the decimal digits.
void writeConsoleInt(const i32& value, std::string& text);

// A text's value as a converter read it, kept beside the text (a script variable's value, a
// word of a script line run again) so that reading it again is a copy of its bytes. Whoever
// changes the text clears it.
struct ConsoleValueCache
{
    static constexpr std::size_t MaxBytes = 16;

    const ConsoleType* type = nullptr; // null: nothing kept
    bool readsLoose = false;           // the value of type->read
    bool readsExact = false;           // the value of type->readExact
    // The text is the value's own decimal digits: type is int and the text what its writer
    // writes (conditions then take the number without reading the text).
    bool decimal = false;
    // With decimal: the text itself is not written yet (writePendingText writes it), so that
    // an int that goes from a member's result through variables into the next call's
    // argument is never written and read back.
    bool textPending = false;
    alignas(8) unsigned char bytes[MaxBytes]; // the first type->cachedSize of them

    void clear()
    {
        type = nullptr;
        decimal = textPending = false;
    }
    bool holds(const ConsoleType* t, bool exact) const
    {
        return type == t && (exact ? readsExact : readsLoose);
    }
    // The value read by t's reader (the exact one when exact), for a type with a cached size.
    void keepRead(const ConsoleType* t, bool exact, const void* value)
    {
        type = t;
        // A number the exact reader takes reads the same loosely.
        readsLoose = true;
        readsExact = exact || t->readExact == t->read;
        decimal = textPending = false;
        std::memcpy(bytes, value, t->cachedSize);
    }
    // The value t's writer wrote the text from, for a type whose written texts read back.
    void keepWritten(const ConsoleType* t, const void* value)
    {
        type = t;
        readsLoose = readsExact = true;
        decimal = t->writesDecimalInt;
        textPending = false;
        std::memcpy(bytes, value, t->cachedSize);
    }
    // Writes the pending text into text (the text this cache belongs to).
    void writePendingText(std::string& text)
    {
        if (!textPending) return;
        writeConsoleInt(*decimalInt(), text);
        textPending = false;
    }
    // The size of text, which this cache belongs to, with a pending text counted as written.
    std::size_t textSize(const std::string& text) const
    {
        if (!textPending) return text.size();
        const i32 v = *decimalInt();
        u32 magnitude = v < 0 ? 0u - u32(v) : u32(v);
        std::size_t digits = v < 0 ? 2 : 1;
        while (magnitude >= 10)
        {
            magnitude /= 10;
            ++digits;
        }
        return digits;
    }
    // The kept value into a value of type's.
    void copyTo(void* value) const { std::memcpy(value, bytes, type->cachedSize); }
    // The int the text is the decimal digits of, when it is one.
    const i32* decimalInt() const { return decimal ? reinterpret_cast<const i32*>(bytes) : nullptr; }
};

// Keeps the int in cache when text is that int's decimal digits as the int writer writes them
// ("-12", not "012" or "+12"); clears it otherwise.
void cacheDecimalInt(const std::string& text, ConsoleValueCache& cache);
// The conversion of "int".
const ConsoleType* consoleIntType();

// Adds a type name; false (and a log line) when the name has a conversion already.
bool registerConsoleTypeRaw(const std::string& name, const std::type_info& type, ConsoleReadFn read,
                            ConsoleWriteFn write);
// The conversion of a type name (compared exactly), or null. Entries never move.
const ConsoleType* findConsoleType(const std::string& name);

namespace detail
{
template <class T, bool (*Read)(const std::string&, T&)> bool readThunk(const std::string& text, void* value)
{
    T& v = *static_cast<T*>(value);
    if (Read(text, v)) return true;
    v = T{};
    return false;
}
template <class T, void (*Write)(const T&, std::string&)>
void writeThunk(const void* value, std::string& text)
{
    Write(*static_cast<const T*>(value), text);
}
} // namespace detail

template <class T, bool (*Read)(const std::string&, T&), void (*Write)(const T&, std::string&)>
bool registerConsoleType(const std::string& name)
{
    return registerConsoleTypeRaw(name, typeid(T), &detail::readThunk<T, Read>,
                                  &detail::writeThunk<T, Write>);
}

// The built-in readers and writers, for code that converts console texts itself.
// Readers skip leading white space and ignore what follows the value, like stream
// extraction; they answer false for text that holds no value.
bool readConsoleBool(const std::string& text, bool& value); // only 0 and 1
bool readConsoleInt(const std::string& text, i32& value);
bool readConsoleUint(const std::string& text, u32& value); // "-1" wraps to 4294967295
bool readConsoleFloat(const std::string& text, f32& value);
bool readConsoleDouble(const std::string& text, f64& value);
bool readConsoleChar(const std::string& text, u8& value);          // first non-blank character
bool readConsoleWord(const std::string& text, std::string& value); // first word; empty text gives ""
// The number readers that take nothing but blanks after the number.
bool readConsoleBoolExact(const std::string& text, bool& value);
bool readConsoleIntExact(const std::string& text, i32& value);
bool readConsoleUintExact(const std::string& text, u32& value);
bool readConsoleFloatExact(const std::string& text, f32& value);
bool readConsoleDoubleExact(const std::string& text, f64& value);
// Six significant digits, no trailing zeros ("1.5", "1e+06").
std::string formatConsoleDouble(f64 value);

// Whether a name (of a template, a mesh, a type) may be written into a console line as one
// word and into a file name: letters, digits and "_-.+#!()[],@" only, no "..", and not a
// variable or constant name ("v_", "c_"). Anything else could break the line apart, start
// another command or leave the folder it names.
bool isSafeConsoleWord(std::string_view name);
} // namespace vesk::tyr3::io
