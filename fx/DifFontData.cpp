/*
 * Reads a font description in ".dif" text and serves glyph metrics and kerning for the current
 * screen width. The constructors feed parse, which fills the glyph and kerning tables and then
 * calls setResolution to choose a level. Each level change rebuilds the active glyphs from the
 * unscaled ones, so rounding does not pile up over several changes. getGlyph looks only at the
 * active table, while kerning is kept as read.
 */
#include "fx/DifFontData.h"

#include "fx/GuiFontFiles.h"
#include "fx/GuiFontManager.h"

#include "foundation/StringHelpers.h"
#include "io/FileManager.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vesk::tyr3::fx
{
namespace
{
// Reads the words and numbers of a ".dif" text; any value that cannot be read ends it.
class DifTextReader
{
public:
    explicit DifTextReader(std::string text) : text(std::move(text)) {}

    void skipBlanks()
    {
        while (position < text.size() && std::isspace(u8(text[position])))
            ++position;
    }
    bool word(std::string& out)
    {
        skipBlanks();
        const size_t start = position;
        while (position < text.size() && !std::isspace(u8(text[position])))
            ++position;
        out.assign(text, start, position - start);
        return !out.empty();
    }
    // On failure out is left alone and position moves past blanks only.
    bool unsignedValue(u32& out)
    {
        skipBlanks();
        // The digit check matters because strtoull would accept a minus sign and wrap the value
        // round to a large one.
        if (position >= text.size() || !std::isdigit(u8(text[position]))) return false;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str() + position, &end, 10);
        // This also catches numbers too long for 64 bits, for which strtoull returns its largest
        // value.
        if (value > 0xFFFFFFFFull) return false;
        position = size_t(end - text.c_str());
        out = u32(value);
        return true;
    }
    bool u16Value(u16& out)
    {
        u32 value = 0;
        if (!unsignedValue(value) || value > 0xFFFF) return false;
        out = u16(value);
        return true;
    }
    bool signedValue(i32& out)
    {
        skipBlanks();
        if (position >= text.size()) return false;
        const char* start = text.c_str() + position;
        char* end = nullptr;
        const long long value = std::strtoll(start, &end, 10);
        // end equal to start means no digits were found. The accepted range is symmetric, so
        // -2147483648 is refused as well.
        if (end == start || value > 0x7FFFFFFFll || value < -0x7FFFFFFFll) return false;
        position = size_t(end - text.c_str());
        out = i32(value);
        return true;
    }
    bool floatValue(float& out)
    {
        skipBlanks();
        if (position >= text.size()) return false;
        const char* start = text.c_str() + position;
        char* end = nullptr;
        const float value = std::strtof(start, &end);
        if (end == start) return false;
        position = size_t(end - text.c_str());
        out = value;
        return true;
    }
    // Blanks, then the rest of the line (without its line end); false when longer than max.
    bool restOfLine(std::string& out, size_t max)
    {
        // Line ends are not skipped here, unlike in skipBlanks, so an empty rest of line gives an
        // empty string and does not take in the following line.
        while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
            ++position;
        const size_t start = position;
        while (position < text.size() && text[position] != '\n' && text[position] != '\r')
            ++position;
        if (position - start > max) return false;
        out.assign(text, start, position - start);
        return true;
    }

private:
    // An owned copy, so c_str() ends in a zero byte that stops the strto functions at the end of
    // the text.
    std::string text;
    size_t position = 0;
};

struct DifLevelFactors
{
    i32 width;
    float q; // 0: glyphs copied unchanged
};
// A level is the row index plus one, so 800 is level 2. For 640, 1024, 1152 and 1280 q is 800 /
// width, for instance 800 / 1024 = 0.78125, which cancels the scale set by setResolution; 1920 and
// 2048 use the same q as 1152.
constexpr DifLevelFactors difLevels[8] = {{640, 1.25f},       {800, 0.0f},       {1024, 0.78125f},
                                          {1152, 0.6944444f}, {1280, 0.625f},    {1600, 0.0f},
                                          {1920, 0.6944444f}, {2048, 0.6944444f}};
} // namespace

// Read only while the active glyphs are rebuilt, so a changed entry shows after the next
// setResolution that rebuilds.
std::array<float, 4> DifFontData::fontRatios{0.95f, 1.25f, 1.5f, 1.5f};

// Gives the index into fontRatios, or -1 for widths without a ratio. The widths in difLevels with
// a non-zero q all have an entry here; a new row with a non-zero q needs a case too, or
// rebuildActive would index with -1.
int DifFontData::fontRatioEntry(i32 screenWidth)
{
    switch (screenWidth)
    {
    case 640:
        return 0;
    case 1024:
        return 1;
    case 1152:
    case 1920:
    case 2048:
        return 2;
    case 1280:
        return 3;
    default:
        return -1;
    }
}

// Halves go up: 2.5 gives 3 and 2.4 gives 2. fmod keeps the sign of its argument, so a negative
// fraction never reaches 0.5 and negative values go down: -1.2 gives -2.
float snapDifMetric(float value)
{
    const float below = std::floor(value);
    return std::fmod(value, 1.0f) >= 0.5f ? below + 1.0f : below;
}

DifFontData::DifFontData(const std::string& fontName)
    : baseName(vesk::tyr3::getBaseName(getFileName(fontName)))
{
    const std::string language = guiFontLanguage();
    MemoryFileIStream file("font/" + language + "/" + baseName + ".dif");
    // The file without a language directory serves when the language has none of its own or an
    // empty one.
    if (file.bytesLeft() == 0) file = MemoryFileIStream("font/" + baseName + ".dif");
    parse(reinterpret_cast<const char*>(file.bytes().data()), file.bytesLeft());
}

DifFontData::DifFontData(const std::string& fontName, const char* text, u32 size)
    : baseName(vesk::tyr3::getBaseName(getFileName(fontName)))
{
    parse(text, size);
}

void DifFontData::parse(const char* text, u32 size)
{
    // With size 0 the text pointer is not touched, so it may be null.
    DifTextReader in(size ? std::string(text, size) : std::string());
    std::string word;
    // Words other than the three section names are skipped. A value that cannot be read ends the
    // whole parse, but what was stored before it stays.
    while (in.word(word))
    {
        if (word == "header")
        {
            std::string faceLine;
            if (!in.unsignedValue(version) || !in.restOfLine(faceLine, 32)) break;
            face += faceLine;
            if (!in.unsignedValue(sizeA)) break;
            // Texts of version 1 and below carry a single size, which then serves for both.
            if (version > 1)
            {
                if (!in.unsignedValue(sizeB)) break;
            }
            else
            {
                sizeB = sizeA;
            }
            if (!in.floatValue(lineHeight)) break;
        }
        else if (word == "kerning")
        {
            u32 count = 0;
            if (!in.unsignedValue(count)) break;
            bool ok = true;
            for (u32 i = 0; i < count && ok; ++i)
            {
                u16 first = 0, second = 0;
                float amount = 0.0f;
                ok = in.u16Value(first) && in.u16Value(second) && in.floatValue(amount);
                if (ok) addKerning(first, second, amount);
            }
            if (!ok) break;
        }
        else if (word == "glyphs")
        {
            u32 count = 0;
            if (!in.unsignedValue(count)) break;
            bool ok = true;
            // The count is only an upper bound on the passes: if it promises more glyphs than the
            // text holds, the first failed read ends the loop.
            for (u32 i = 0; i < count && ok; ++i)
            {
                DifGlyph g;
                i32 offset = 0;
                u32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                ok = in.u16Value(g.code) && in.floatValue(g.lead) && in.floatValue(g.width) &&
                     in.floatValue(g.trail) && in.signedValue(offset) && in.unsignedValue(x0) &&
                     in.unsignedValue(y0) && in.unsignedValue(x1) && in.unsignedValue(y1);
                if (!ok) break;
                g.verticalOffset = float(offset);
                g.x0 = u16(x0);
                g.y0 = u16(y0);
                g.x1 = u16(x1);
                g.y1 = u16(y1);
                // Subtracted as signed numbers, so y1 below y0 gives a negative height, not a huge
                // one. With y0 = 10 and y1 = 34 the height is 24.
                g.height = float(i32(g.y1) - i32(g.y0));
                glyphs.emplace(g.code, g); // a code already present keeps its first glyph
            }
            if (!ok) break;
        }
    }
    level = 0;
    // Reached after a broken or empty text too, so level is always 1 to 8 once construction ends;
    // rebuildActive relies on that for its table index. Forced, so the first build takes place
    // regardless of the level.
    setResolution(800, true);
}

i32 DifFontData::setResolution(i32 screenWidth, bool force)
{
    // A width missing from the table falls back to the 800 row: 1366 gives level 2 and scale 1.
    i32 newLevel = 2;
    i32 width = 800;
    for (i32 i = 0; i < 8; ++i)
        if (difLevels[i].width == screenWidth)
        {
            newLevel = i + 1;
            width = screenWidth;
        }
    if (!force && newLevel == level) return level;
    // 0.00125 is 1 / 800, so 1024 gives a scale of 1.28.
    scale = float(width) * 0.00125f;
    level = newLevel;
    rebuildActive();
    return level;
}

void DifFontData::rebuildActive()
{
    // Pointers handed out by getGlyph refer into this table and must not be kept across a rebuild.
    active.clear();
    ++rebuilds;
    const DifLevelFactors& factors = difLevels[level - 1];
    for (const auto& [code, glyph] : glyphs)
    {
        DifGlyph g = glyph;
        if (factors.q != 0.0f)
        {
            const float ratio = fontRatios[std::size_t(fontRatioEntry(factors.width))];
            // At 1024 the ratio is 1.25 and q is 0.78125: a width of 10 becomes 12.5, snaps to 13
            // and is stored as 10.15625, which times the scale of 1.28 is 13 again. The glyph's
            // x0, y0, x1 and y1 are left unscaled.
            auto rescale = [&](float v) { return snapDifMetric(v * ratio) * factors.q; };
            g.lead = rescale(g.lead);
            g.width = rescale(g.width);
            g.trail = rescale(g.trail);
            g.verticalOffset = rescale(g.verticalOffset);
            const float height = rescale(g.height);
            // A height that snaps to 0 keeps its unscaled value.
            if (height != 0.0f) g.height = height;
        }
        active.emplace(code, g);
    }
}

const DifGlyph* DifFontData::getGlyph(u32 code) const
{
    // Tested before the narrowing, which would otherwise let 0x10041 find the glyph of 0x41.
    if (code > 0xFFFF) return nullptr;
    auto found = active.find(u16(code));
    return found == active.end() ? nullptr : &found->second;
}

float DifFontData::getKerning(u16 first, u16 second) const
{
    // A pair without an entry counts as no kerning. The order of the two codes matters to the
    // callers, as addKerning builds its key the same way.
    auto found = kerning.find(kerningKey(first, second));
    return found == kerning.end() ? 0.0f : found->second;
}

void DifFontData::addKerning(u16 first, u16 second, float amount)
{
    // emplace does not overwrite, so a pair listed twice keeps its first amount.
    kerning.emplace(kerningKey(first, second), amount);
}
} // namespace vesk::tyr3::fx
