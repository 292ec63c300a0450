#include "foundation/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vesk::tyr3
{
namespace
{
bool isFloatDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of the stream form of a number at first; null when it is incomplete ("-",
// ".", "1e", "1e+").
const char* scanFloatText(const char* first, const char* last)
{
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-')) ++p;
    bool digits = false;
    while (p != last && isFloatDigit(*p))
    {
        ++p;
        digits = true;
    }
    if (p != last && *p == '.')
    {
        ++p;
        while (p != last && isFloatDigit(*p))
        {
            ++p;
            digits = true;
        }
    }
    if (!digits) return nullptr;
    if (p != last && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p != last && (*p == '+' || *p == '-')) ++p;
        if (p == last || !isFloatDigit(*p)) return nullptr;
        while (p != last && isFloatDigit(*p))
            ++p;
    }
    return p;
}

// A whole number of at most seven digits (sign allowed), its value exact in either type;
// null for every other text.
template <class F> const char* parseSmallWholeNumber(const char* first, const char* last, F& value)
{
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '+' || *p == '-')) ++p;
    const char* digits = p;
    u32 v = 0;
    for (; p != last && isFloatDigit(*p) && p - digits < 8; ++p)
        v = v * 10 + u32(*p - '0');
    const std::ptrdiff_t count = p - digits;
    if (count == 0 || count > 7) return nullptr;
    if (p != last && (*p == '.' || *p == 'e' || *p == 'E' || isFloatDigit(*p))) return nullptr;
    value = negative ? -F(v) : F(v);
    return p;
}

template <class F> const char* parseFloating(const char* first, const char* last, F& value)
{
    if (const char* end = parseSmallWholeNumber(first, last, value)) return end;
    const char* end = scanFloatText(first, last);
    if (!end) return nullptr;
    // from_chars takes no '+'; the rest of the form is its own.
    const char* start = *first == '+' ? first + 1 : first;
    F v{};
    auto [next, ec] = std::from_chars(start, end, v, std::chars_format::general);
    if (ec != std::errc() || next != end) return nullptr;
    value = v;
    return end;
}
} // namespace

std::size_t formatFloatText(char* buffer, f64 value)
{
    if (value == 0.0) value = 0.0; // a negative zero reads "0" in scripts and answers
    // Whole numbers of up to six digits are their integer's digits in this form.
    if (value > -1e6 && value < 1e6 && value == f64(i32(value)))
        return std::size_t(std::to_chars(buffer, buffer + FloatTextCapacity, i32(value)).ptr - buffer);
    auto [end, ec] = std::to_chars(buffer, buffer + FloatTextCapacity, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::size_t(end - buffer) : 0;
}

void appendFloatText(std::string& out, f64 value)
{
    char buffer[FloatTextCapacity];
    out.append(buffer, formatFloatText(buffer, value));
}

std::string floatText(f64 value)
{
    char buffer[FloatTextCapacity];
    return std::string(buffer, formatFloatText(buffer, value));
}

std::string floatTextWideExponent(f64 value)
{
    std::string text = floatText(value);
    const std::size_t e = text.find('e');
    if (e == std::string::npos || e + 2 > text.size()) return text;
    const std::size_t digits = text.size() - (e + 2); // after the exponent's sign
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
    return text;
}

f32 roundToThousandths(f32 value)
{
    const f64 r = std::round(f64(value) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0f : f32(r);
}

void appendFixedFloatText(std::string& out, f64 value, int decimals)
{
    // The longest double in fixed form: sign, 309 digits, point and the decimals.
    decimals = decimals < 0 ? 0 : (decimals > 17 ? 17 : decimals);
    char buffer[FloatTextCapacity + 340];
    const auto [last, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return;
    const char* end = last;
    // A value that rounds to zero is written without its sign ("-0.0004" as "0.000").
    const char* start = buffer;
    if (*start == '-' && std::all_of(start + 1, end, [](char c) { return c == '0' || c == '.'; })) ++start;
    out.append(start, std::size_t(end - start));
}

const char* parseFloatText(const char* first, const char* last, f32& value)
{
    return parseFloating(first, last, value);
}

const char* parseFloatText(const char* first, const char* last, f64& value)
{
    return parseFloating(first, last, value);
}
} // namespace vesk::tyr3
