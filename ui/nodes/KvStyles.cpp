/*
 * Lays text out glyph by glyph, either left-aligned with word wrap or centred line by line, and
 * hands each glyph to the effect chain as a quad. Both ways first read the whole text into a
 * string, then move a cursor along a baseline through placeKvGlyph. Left-aligned layout is one
 * template run with a painting or a measuring callback, so a style's textFits and paintData break
 * lines at the same places. The style classes pick one of the two ways and a Layout for it.
 */
#include "ui/nodes/KvStyles.h"

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Node.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvStyle, "vesk::quil::KvStyle", Style, quilCreate<KvStyle>)
QUIL_IMPLEMENT_CLASS(KvStyle2, "vesk::quil::KvStyle2", Style, quilCreate<KvStyle2>)
QUIL_IMPLEMENT_CLASS(KvLeftOutlineStyle, "vesk::quil::KvLeftOutlineStyle", Style,
                     quilCreate<KvLeftOutlineStyle>)
QUIL_IMPLEMENT_CLASS(KvCenterStyle, "vesk::quil::KvCenterStyle", Style, quilCreate<KvCenterStyle>)
QUIL_IMPLEMENT_CLASS(KvOutlineStyle, "vesk::quil::KvOutlineStyle", Style, quilCreate<KvOutlineStyle>)

namespace
{
// Reading stops here should a data never end its text.
constexpr std::size_t MaxStyledTextLength = 1u << 16;

// The element's text read once, front to back: look-ahead while laying out then reads no
// character twice (a locale string's line break is two reads in order).
std::u16string readStyledText(System* owner, Data* data, int index)
{
    std::u16string text;
    for (char16_t c;
         text.size() < MaxStyledTextLength && (c = data->getCharAt(owner, index, int(text.size()))) != 0;)
        text.push_back(c);
    return text;
}

bool breaksLine(char16_t c)
{
    return c == 32 || c == 13 || c == 10;
}
} // namespace

void setOutlineQuad(QuadRecord* quad)
{
    quad->blending = 0;
    quad->sourceBlend = BlendSourceAlpha;
    quad->destBlend = BlendOneMinusSourceAlpha;
    quad->alphaCompare = 6;
    quad->depthCompare = 2;
    quad->alphaReference = 0;
}

// Moves the cursor over one glyph and returns its box. With the cursor at 10, side spaces of 1 and
// a width of 8, an unsnapped box starts at 11 and the cursor ends at 20. The baseline is a copy,
// so a change snapToPixels makes to it ends with this glyph, while one to the cursor carries on.
Frame KvTextStyle::placeKvGlyph(System* owner, int character, float* cursor, float baseline, float depth,
                                const Layout& layout)
{
    GlyphInfo glyph;
    owner->getGlyph(character, font, &glyph);
    *cursor += glyph.leftSpace;
    float topLeft[2] = {*cursor, baseline - glyph.baselineOffset};
    if (layout.snap) snapToPixels(topLeft, &glyph, cursor, &baseline);
    *cursor += glyph.width + glyph.rightSpace;
    return {topLeft[0], topLeft[1], glyph.width, glyph.height, depth};
}

bool KvTextStyle::paintKvGlyph(System* owner, int character, int position, float* cursor, float baseline,
                               const Frame* frame, const ClipRect* clip, EffectChain* chain,
                               const Layout& layout)
{
    const Frame box = placeKvGlyph(owner, character, cursor, baseline, frame->depth, layout);
    QuadRecord quad(box, clip);
    if (layout.outline) setOutlineQuad(&quad);
    return EffectChain::paintGlyph(chain, owner, character, font, position, &quad);
}

// Calls glyphAt for each character that does not end a line; glyphAt must advance the cursor,
// since wrapping is judged by where it stands afterwards. Gives Whole when the text was used up,
// Cut when characters remained but no line to hold them, and Failed when glyphAt returned false.
template <typename GlyphAt>
KvTextStyle::LaidOut KvTextStyle::layOutLeftAligned(System* owner, const std::u16string& text,
                                                    const Frame& frame, const Layout& layout,
                                                    const GlyphAt& glyphAt)
{
    const float lineHeight = owner->getFontHeight(font);
    const float right = frame.x + frame.width;
    const float bottom = frame.y + frame.height;
    float cursor = frame.x;
    float baseline = frame.y + lineHeight;
    auto newLine = [&]
    {
        baseline += layout.lineStep * lineHeight;
        cursor = frame.x;
        // A baseline on the frame's bottom is already too low: with a height of 50, a line height
        // of 20 and a step of 1.5, the baselines are 20 and 50, and the second is refused.
        return baseline < bottom;
    };
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const bool last = i + 1 == text.size();
        if (c == 13 || c == 10)
        {
            // A carriage return and a line feed each step one line, so a pair steps two. Running
            // out of lines on the last character loses nothing and still counts as Whole.
            if (!newLine() && !last) return LaidOut::Cut;
            continue;
        }
        if (c == 32)
        {
            float end = cursor;
            for (std::size_t k = i + 1; k < text.size(); ++k)
            {
                end += getCharAdvance(owner, text[k]);
                if (breaksLine(text[k])) break;
            }
            // The line break swallows the space, so the new line starts with the word. With the
            // right edge at 100 and the cursor at 60, a look-ahead of 40 wraps and one of 39 does
            // not.
            if (!(end < right))
            {
                if (!newLine() && !last) return LaidOut::Cut;
                continue;
            }
        }
        if (!glyphAt(c, int(i), &cursor, baseline)) return LaidOut::Failed;
        // The glyph is placed before this test, so a word wider than the line continues on the
        // next one once the cursor reaches the edge.
        if (!(cursor < right) && !newLine() && !last) return LaidOut::Cut;
    }
    return LaidOut::Whole;
}

bool KvTextStyle::paintLeftAligned(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                   EffectChain* chain, const Layout& layout)
{
    if (!data) return false;
    if (layout.snap) prepare(owner);
    const std::u16string text = readStyledText(owner, data, index);
    // Text cut at the bottom counts as painted; only a glyph that failed to paint gives false.
    return layOutLeftAligned(owner, text, *frame, layout,
                             [&](char16_t c, int position, float* cursor, float baseline) {
                                 return paintKvGlyph(owner, c, position, cursor, baseline, frame, clip, chain,
                                                     layout);
                             }) != LaidOut::Failed;
}

bool KvTextStyle::fitsLeftAligned(System* owner, const std::u16string& text, const Frame& frame,
                                  const Layout& layout)
{
    if (layout.snap) prepare(owner);
    const float right = frame.x + frame.width;
    bool inside = true;
    const LaidOut laid =
        layOutLeftAligned(owner, text, frame, layout,
                          [&](char16_t c, int, float* cursor, float baseline)
                          {
                              const Frame box = placeKvGlyph(owner, c, cursor, baseline, frame.depth, layout);
                              // A word longer than the line runs past its end.
                              if (box.x + box.width > right + 0.5f) inside = false;
                              return true;
                          });
    return laid == LaidOut::Whole && inside;
}

// For styles without a measurement of their own: any text is taken to fit.
bool KvTextStyle::textFits(System*, const std::u16string&, const Frame&)
{
    return true;
}

// Measures each line before painting it, since its start depends on its full width. Lines below
// the frame's bottom are still sent to the chain along with the clip. Carriage returns are skipped
// here, and spaces break lines only with wrapAtSpaces.
bool KvTextStyle::paintCentred(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                               EffectChain* chain, const Layout& layout, bool wrapAtSpaces)
{
    if (!data) return false;
    if (layout.snap) prepare(owner);
    const std::u16string text = readStyledText(owner, data, index);
    const std::size_t n = text.size();
    const float lineHeight = owner->getFontHeight(font);
    float baseline = frame->y + lineHeight;
    // A continued line starts with the line feed or space that ended the last one; that
    // character adds nothing to the line's width.
    std::size_t first = 0, scanFrom = 0;
    for (;;)
    {
        float width = 0.0f;
        std::size_t end = scanFrom;
        for (; end < n && text[end] != 10; ++end)
        {
            const char16_t c = text[end];
            if (c == 13) continue;
            if (c != 32 || !wrapAtSpaces)
            {
                width += getCharAdvance(owner, c);
                continue;
            }
            float word = 0.0f;
            for (std::size_t k = end + 1; k < n && text[k] != 32 && text[k] != 10; ++k)
                word += getCharAdvance(owner, text[k]);
            // Breaks when the line with the next word would leave less than 1 pixel on the left:
            // in a frame 100 wide, 60 plus 39 leaves 0.5 and wraps, 60 plus 38 leaves 1 and stays.
            if (frame->x + 1.0f > frame->x + (frame->width - (width + word)) * 0.5f) break;
            width += getCharAdvance(owner, c);
        }
        float cursor = frame->x + (frame->width - width) * 0.5f;
        for (std::size_t i = first; i < end; ++i)
        {
            if (text[i] == 13 || text[i] == 10) continue;
            if (!paintKvGlyph(owner, text[i], int(i), &cursor, baseline, frame, clip, chain, layout))
                return false;
        }
        if (end >= n) return true;
        baseline += layout.lineStep * lineHeight;
        first = end;
        // Scanning from end itself would stop at the same space again whenever the word after it
        // is too wide, and the loop would never finish.
        scanFrom = end + 1;
    }
}

// Must use the same Layout as paintData, or the answer would describe other line breaks than those
// painted.
bool KvStyle::textFits(System* owner, const std::u16string& text, const Frame& frame)
{
    return fitsLeftAligned(owner, text, frame, Spaced);
}

bool KvStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                        EffectChain* chain)
{
    return paintLeftAligned(owner, data, index, frame, clip, chain, Spaced);
}

bool KvStyle2::textFits(System* owner, const std::u16string& text, const Frame& frame)
{
    return fitsLeftAligned(owner, text, frame, Close);
}

bool KvStyle2::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                         EffectChain* chain)
{
    return paintLeftAligned(owner, data, index, frame, clip, chain, Close);
}

bool KvLeftOutlineStyle::textFits(System* owner, const std::u16string& text, const Frame& frame)
{
    return fitsLeftAligned(owner, text, frame, Outlined);
}

bool KvLeftOutlineStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                                   EffectChain* chain)
{
    return paintLeftAligned(owner, data, index, frame, clip, chain, Outlined);
}

bool KvCenterStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                              EffectChain* chain)
{
    // With a step of 1.5, lines of height 20 have their baselines 30 apart.
    return paintCentred(owner, data, index, frame, clip, chain, {1.5f, true, false}, true);
}

bool KvOutlineStyle::paintData(System* owner, Data* data, int index, Frame* frame, const ClipRect* clip,
                               EffectChain* chain)
{
    // Spaces do not wrap here, so a line wider than the frame runs over both sides.
    return paintCentred(owner, data, index, frame, clip, chain, {1.5f, true, true}, false);
}
} // namespace vesk::quil
