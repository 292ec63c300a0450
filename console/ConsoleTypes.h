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
};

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
