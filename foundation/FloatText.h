// Float texts in the C locale, without streams or the C library's locale: the one place
// where the program writes and reads floats as text for consoles and files.
//
//   char buffer[FloatTextCapacity];
//   std::size_t n = formatFloatText(buffer, 1.5);   // "1.5", as printf "%g" writes it
//   float v; const char* end = parseFloatText(text, textEnd, v);   // null: no number
//
// Writing: six significant digits with trailing zeros dropped, as printf "%g" in the C
// locale ("1.5", "1e+06", "1e-05", "inf", "nan"), except that zero never carries a sign
// ("0", not "-0"); the fixed form writes as "%f" does, a value that rounds to zero again
// without its sign. Reading: the number form of a C++ stream in the classic locale:
// optional sign, digits with an optional point, an optional exponent; at least one digit.
#pragma once

#include "foundation/Types.h"

#include <cstddef>
#include <string>

namespace vesk::tyr3
{
// Room for any text formatFloatText writes.
constexpr std::size_t FloatTextCapacity = 32;

// Writes value as printf "%g" does (zero unsigned) into buffer (not terminated); answers
// the length.
std::size_t formatFloatText(char* buffer, f64 value);
// Appends that text to out.
void appendFloatText(std::string& out, f64 value);
std::string floatText(f64 value);
// floatText with the exponent widened to at least three digits ("1e-005", "2.5e+010"), the
// form that saved scripts of the original tools carry.
std::string floatTextWideExponent(f64 value);
// Appends value as printf "%f" writes it in the C locale: six decimals (or the given
// number, as "%.2f"), no exponent ("2.000000", "-0.500000", "inf"); what rounds to zero
// has no sign ("0.000000" for -0.0000001).
void appendFixedFloatText(std::string& out, f64 value, int decimals = 6);

// value rounded to the nearest thousandth, halves away from zero (-1.23456 gives -1.235,
// -0.0005 gives -0.001), so that a value written again does not drift; zero is +0.
f32 roundToThousandths(f32 value);

// Reads a number in the stream form from [first, last) (no leading blanks) into value;
// answers the end of the number, or null when no complete number starts at first or it
// does not fit the type (value untouched then).
const char* parseFloatText(const char* first, const char* last, f32& value);
const char* parseFloatText(const char* first, const char* last, f64& value);
} // namespace vesk::tyr3
