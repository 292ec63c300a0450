/*
 * Paints the text of a data through a style and keeps the glyph quads for later frames. paint
 * reads the text, compares it with the last captured one and, when dirty, runs paintOnce between
 * beginCapture and endCapture; drawAll then shows the kept quads. makeDirty empties the cache and
 * marks the node for a new capture. When the cache has no slots, paintOnce paints directly.
 */
#include "ui/nodes/KvTextNode.h"

#include "gui/classes/ValueData.h"
#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Stream.h"
#include "gui/core/Style.h"
#include "gui/core/System.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvTextNode, "vesk::quil::KvTextNode", Node, quilCreate<KvTextNode>)

namespace
{
constexpr int TextCacheVertices = 5400;
constexpr int TextCacheBlocks = 1;
constexpr float OutlineTextDepth = -0.33f;
constexpr float OutlineDepth = -0.55f;
// Reading stops here should a data never end its text.
constexpr std::size_t MaxTextNodeLength = 1u << 16;
} // namespace

KvTextNode::KvTextNode()
{
    cache.init(TextCacheVertices, TextCacheBlocks);
}

KvTextNode::~KvTextNode() = default;

bool KvTextNode::describe(System* owner, Stream* s)
{
    bool ok = Node::describe(owner, s) && s->dataProperty(owner, &string, "String") &&
              s->styleProperty(owner, &style, "Style") && s->dataProperty(owner, &type, "Type");
    if (!dirty) makeDirty();
    return ok;
}

void KvTextNode::reset()
{
    if (!dirty) makeDirty();
}

void KvTextNode::makeDirty()
{
    cache.recycleAll();
    dirty = true;
}

bool KvTextNode::cacheUsable() const
{
    return !cache.freeSlots().empty() || !cache.filledSlots().empty();
}

void KvTextNode::paintOnce(System* owner, int kind, Frame* frame, const ClipRect* clip, EffectChain* chain)
{
    // paintText takes the frame by pointer, so it is moved in place and put back from this copy on
    // both paths; the caller finds it unchanged.
    const Frame entry = *frame;
    if (kind == 0)
    {
        frame->y = entry.y + 1.0f;
        paintText(style, owner, string, 0, frame, clip, chain);
        *frame = entry;
        return;
    }
    frame->depth = OutlineTextDepth;
    paintText(style, owner, string, 0, frame, clip, chain);
    Style* used = style ? style : owner->getDefaultStyle();
    float scale = owner->getFontPixelScale(used ? used->getFont() : nullptr);
    // One pixel in frame units: at a font scale of 2 pixels per unit d is 0.5. A scale of zero or
    // less falls back to one unit.
    const float d = scale > 0.0f ? 1.0f / scale : 1.0f;
    static const float offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    frame->depth = OutlineDepth;
    for (const auto& offset : offsets)
    {
        // A chain of its own holds only the black colour, so the caller's effects act on the text
        // but not on its outline.
        EffectChain black;
        black.effect = &outlineColor;
        frame->x = entry.x + offset[0] * d;
        frame->y = entry.y + offset[1] * d;
        paintText(style, owner, string, 0, frame, clip, &black);
    }
    *frame = entry;
}

void KvTextNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                       EffectChain* chain)
{
    if (!string || !type) return;
    std::u16string text;
    for (char16_t c; text.size() < MaxTextNodeLength && (c = string->getChar(owner, int(text.size()))) != 0;)
        text.push_back(c);
    if (text.empty())
    {
        // The zero length makes a returning text count as changed, even the one captured before:
        // three characters, then none, then the same three compares 3 with 0.
        paintedLength = 0;
        return;
    }
    if (!dirty && (int(text.size()) != paintedLength || text != paintedText)) makeDirty();
    const int kind = quilTruncateToInt(type->getFloat(owner));
    if (!cacheUsable())
    {
        // Nothing to keep the quads in: paint them straight away.
        paintOnce(owner, kind, frame, clip, chain);
        return;
    }
    if (dirty)
    {
        paintedLength = int(text.size());
        paintedText = text;
        cache.beginCapture();
        paintOnce(owner, kind, frame, clip, chain);
        // A negative result leaves the node dirty, so the next paint captures again.
        if (cache.endCapture() >= 0) dirty = false;
    }
    cache.drawAll();
}
} // namespace vesk::quil
