// KvTextNode: the text of a data painted by a style, plain (one unit lower than the frame)
// or outlined (the text, and eight copies one pixel around it in black behind it). The
// painted glyph quads are kept in a quad output cache of the node's own and laid out again
// only when the text changes, or after reset or describe; the cache is drawn every frame.
// Without a renderer the cache has no room and the text is painted directly every frame.
#pragma once

#include "gui/classes/ColorEffects.h"
#include "gui/core/Node.h"

#include "fx/QuadOutputCache.h"

#include <string>

namespace vesk::quil
{
class Data;
class Style;

class KvTextNode : public Node
{
    QUIL_CLASS(KvTextNode)

    KvTextNode();
    ~KvTextNode() override;

    // "String", "Style", "Type"; a clean node becomes dirty (loads and saves repaint).
    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    void reset() override;

    bool isDirty() const { return dirty; }

    Data* string = nullptr;
    Style* style = nullptr;
    // Its value truncated: 0 plain, anything else outlined.
    Data* type = nullptr;

private:
    void makeDirty();
    void paintOnce(System* owner, int type, Frame* frame, const ClipRect* clip, EffectChain* chain);
    // The cache has slots once a renderer gave it some.
    bool cacheUsable() const;

    ColorEffect outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    tyr3::fx::QuadOutputCache cache;
    bool dirty = true;
    int paintedLength = 0;
    // The text of the last capture: a change at the same length repaints too.
    std::u16string paintedText;
};
} // namespace vesk::quil
