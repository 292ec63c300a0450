/*
 * Converts the random values and curves of the effect templates to and from their script text, and
 * compares them so that script writers can leave out defaults. The readers reset their target
 * first and then walk the text with a TextCursor, keeping what was read before the text breaks
 * off. The writers produce the form the readers take. Small wrappers at the end of the unnamed
 * namespace give these functions the shape the console type registry needs, and one call enters
 * all three types.
 */
#include "game/effects/EffectDistributions.h"

#include "console/ConsoleTypes.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "world/TemplateScriptText.h"

#include <cctype>

namespace vesk::tyr3::world
{
namespace
{
// The position in this table is the kind: the writer looks a name up by kind and the reader stores
// the position of the matching name, so the order has to follow the CRD_ values.
constexpr const char* TypeNames[] = {"CRD_NONE", "CRD_UNIFORM", "CRD_EXPONENTIAL", "CRD_NORMAL"};

// A reader over a text in the manner of a C++ stream: each number skips blanks first.
struct TextCursor
{
    const char* at;
    const char* end;

    void skipBlanks()
    {
        while (at < end && std::isspace(static_cast<unsigned char>(*at)))
            ++at;
    }
    bool readFloat(float& value)
    {
        skipBlanks();
        const char* next = parseFloatText(at, end, value);
        if (!next) return false;
        at = next;
        return true;
    }
    bool readInt(i32& value)
    {
        skipBlanks();
        const char* p = at;
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
        i64 n = 0;
        while (p < end && std::isdigit(static_cast<unsigned char>(*p)))
        {
            n = n * 10 + (*p++ - '0');
            // Checked after each digit, so n never outgrows 64 bits. 2147483647 is accepted and
            // 2147483648 refused, with either sign; a refused number leaves value as it was.
            if (n > 0x7FFFFFFF) return false;
        }
        value = i32(negative ? -n : n);
        at = p;
        return true;
    }
    // One separator: the next character that is not blank.
    bool readSeparator()
    {
        // Which character it is does not matter: "50/0.2" and "50:0.2" read the same.
        skipBlanks();
        if (at == end) return false;
        ++at;
        return true;
    }
    // The next character as it is, blanks included.
    bool nextIs(char c)
    {
        if (at == end || *at != c) return false;
        ++at;
        return true;
    }
};

void appendPoint(std::string& out, u32 index)
{
    // An empty text marks the first point, so out may hold nothing but the curve.
    if (!out.empty()) out += '|';
    out += std::to_string(index);
}

bool isSet(const OverTimeVec4Distribution& curve, u32 index)
{
    // One channel with a key is enough. curveText() then writes all four values at that index, and
    // reading them back makes it a key in every channel.
    for (const OverTimeDistribution& c : curve.channels)
        if (c.isKey(index)) return true;
    return false;
}

// A point index from a script: 0..100, else the point is left out.
bool checkedIndex(i32 index)
{
    // Tested while still signed, since -1 cast to u32 would become a huge index.
    if (index >= 0 && index < i32(OverTimeDistribution::SampleCount)) return true;
    KV_LOG_ERROR << "Curve point " << index << " lies outside 0..100; the point is ignored";
    return false;
}

void writeRandom(const RandomDistribution& d, std::string& text)
{
    text = randomDistributionText(d);
}

template <class Curve> void writeCurve(const Curve& curve, std::string& text)
{
    text = curveText(curve);
}

// readCurve() is overloaded; this template gives the registry one plain function per curve type.
template <class Curve> bool readCurveType(const std::string& text, Curve& curve)
{
    return readCurve(text, curve);
}
} // namespace

float drawDistribution(const RandomDistribution& d, RandomGenerator& generator)
{
    return d.draw(generator);
}

bool sameDistribution(const RandomDistribution& a, const RandomDistribution& b)
{
    return a.kind == b.kind && a.first == b.first && a.second == b.second && a.randomSign == b.randomSign;
}

bool hasSetPoints(const OverTimeDistribution& curve)
{
    for (u32 word : curve.setPoints)
        if (word) return true;
    return false;
}

bool hasSetPoints(const OverTimeVec4Distribution& curve)
{
    for (const OverTimeDistribution& c : curve.channels)
        if (hasSetPoints(c)) return true;
    return false;
}

std::string randomDistributionText(const RandomDistribution& d)
{
    std::string text = TypeNames[d.kind <= 3 ? d.kind : 0];
    text += '/';
    appendFloatText(text, d.first);
    text += '/';
    appendFloatText(text, d.second);
    text += d.randomSign ? "/1" : "/0";
    return text;
}

bool readRandomDistribution(const std::string& text, RandomDistribution& d)
{
    // The old value is gone from here on, even when the read fails.
    d = RandomDistribution(CRD_NONE, 1.0f, 0.0f, false);
    const std::size_t slash = text.find('/');
    const std::size_t wordEnd = slash == std::string::npos ? text.size() : slash;
    if (wordEnd > MaxDistributionTypeWord)
    {
        KV_LOG_ERROR << "Distribution type longer than " << MaxDistributionTypeWord
                     << " characters: " << text;
        return false;
    }
    std::string word;
    io::readConsoleWord(text.substr(0, wordEnd), word);
    // An unknown word leaves CRD_NONE, but the numbers are still read: "CRD_FOO/2/3/1" gives
    // CRD_NONE with 2, 3 and the random sign on.
    for (u32 kind = 0; kind < 4; ++kind)
        if (word == TypeNames[kind]) d.kind = kind;
    if (slash == std::string::npos) return true;
    TextCursor in{text.data() + slash + 1, text.data() + text.size()};
    // A text that stops early is still a success. "CRD_UNIFORM/2" sets the first parameter to 2
    // and leaves the second at 0 and the sign off.
    if (!in.readFloat(d.first) || !in.readSeparator() || !in.readFloat(d.second) || !in.readSeparator())
        return true;
    i32 sign = 0;
    if (in.readInt(sign)) d.randomSign = sign != 0;
    return true;
}

std::string curveText(const OverTimeDistribution& curve)
{
    std::string out;
    for (u32 i = 0; i < OverTimeDistribution::SampleCount; ++i)
    {
        if (!curve.isKey(i)) continue;
        appendPoint(out, i);
        out += '/';
        appendFloatText(out, curve.samples[i]);
    }
    return out;
}

std::string curveText(const OverTimeVec4Distribution& curve)
{
    std::string out;
    for (u32 i = 0; i < OverTimeDistribution::SampleCount; ++i)
    {
        if (!isSet(curve, i)) continue;
        appendPoint(out, i);
        for (const OverTimeDistribution& c : curve.channels)
        {
            out += '/';
            appendFloatText(out, c.samples[i]);
        }
    }
    return out;
}

bool readCurve(const std::string& text, OverTimeDistribution& curve)
{
    curve = OverTimeDistribution(1.0f);
    TextCursor in{text.data(), text.data() + text.size()};
    bool any = false;
    do
    {
        i32 index = 0;
        float value = 0.0f;
        if (!in.readInt(index) || !in.readSeparator() || !in.readFloat(value)) break;
        // Set before the index check, so "200/1" alone counts as read although the curve stays at
        // 1 everywhere.
        any = true;
        if (checkedIndex(index)) curve.setKey(u32(index), value);
    } while (in.nextIs('|'));
    return any;
}

bool readCurve(const std::string& text, OverTimeVec4Distribution& curve)
{
    curve = OverTimeVec4Distribution();
    TextCursor in{text.data(), text.data() + text.size()};
    bool any = false;
    do
    {
        i32 index = 0;
        float v[4] = {};
        if (!in.readInt(index) || !in.readSeparator()) break;
        bool complete = true;
        // No separator is read after the fourth value, which leaves the "|" for nextIs(). The
        // values are collected first, so a point cut short sets no channel.
        for (int c = 0; c < 4 && complete; ++c)
            complete = in.readFloat(v[c]) && (c == 3 || in.readSeparator());
        if (!complete) break;
        any = true;
        // In a do loop continue goes to the condition, so the "|" is still consumed and the next
        // point is read.
        if (!checkedIndex(index)) continue;
        for (int c = 0; c < 4; ++c)
            curve.channels[c].setKey(u32(index), v[c]);
    } while (in.nextIs('|'));
    return any;
}

void appendDistributionLine(std::string& text, const char* command, const RandomDistribution& value,
                            const RandomDistribution& byDefault)
{
    if (!sameDistribution(value, byDefault)) appendTextLine(text, command, randomDistributionText(value));
}

void appendCurveLine(std::string& text, const char* command, const OverTimeDistribution& curve)
{
    if (hasSetPoints(curve)) appendTextLine(text, command, curveText(curve));
}

void appendSwitchLine(std::string& text, const char* command, bool on)
{
    if (on) appendFlagLine(text, command);
}

void registerDistributionConsoleTypes()
{
    // The static is initialised on the first call only; later calls register nothing.
    static const bool done = []
    {
        io::registerConsoleType<RandomDistribution, &readRandomDistribution, &writeRandom>(
            "RandomDistribution");
        io::registerConsoleType<OverTimeDistribution, &readCurveType<OverTimeDistribution>,
                                &writeCurve<OverTimeDistribution>>("OverTimeDistribution");
        io::registerConsoleType<OverTimeVec4Distribution, &readCurveType<OverTimeVec4Distribution>,
                                &writeCurve<OverTimeVec4Distribution>>("OverTimeVec4Distribution");
        return true;
    }();
    (void)done;
}
} // namespace vesk::tyr3::world
