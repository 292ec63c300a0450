// Bars and scales drawn from data: a picture filled to a share of its frame (or of a length
// of its own), one picture drawn twice in two colours, a scale sliding behind a window whose
// length it publishes, and an untextured gauge. Values are read at every paint, so a bar
// follows its data at once. KvColorData holds a colour for the colour fill, the gauge and the
// crosshair.
//
//   KvPictureFillNode {Picture "bar_bg.tga", Fill picture "bar.tga", Data health, Maximum value max}
//
// The fill and scroll nodes are effect nodes without an "Effect" property: they paint and
// update as plain nodes. The gauge lists no "Next node".
#pragma once

#include "gui/classes/EffectNodes.h"
#include "gui/core/Data.h"

namespace vesk::quil
{
class KvColorData : public Data
{
    QUIL_CLASS(KvColorData)

    KvColorData() = default;
    ~KvColorData() override;

    // Also resets the current colour to the stored one.
    bool describe(System* owner, Stream* s) override;

    // "Red", "Green", "Blue", "Alpha".
    float stored[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // What the colour fill and the gauge paint with.
    float current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class KvPictureFillNode : public EffectNode
{
    QUIL_CLASS(KvPictureFillNode)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Picture* picture = nullptr;
    Picture* fillPicture = nullptr;
    Data* data = nullptr;
    Data* maximum = nullptr;
    bool horizontal = true;
    bool fillOrder = true;
};

// The fill length is "Size" (not the frame's) over the maximum times the value.
class KvVariablePictureFillNode : public EffectNode
{
    QUIL_CLASS(KvVariablePictureFillNode)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Picture* picture = nullptr;
    Picture* fillPicture = nullptr;
    Data* data = nullptr;
    Data* maximum = nullptr;
    int size = 0;
    bool horizontal = true;
    bool fillOrder = true;
};

class KvColorFillNode : public EffectNode
{
    QUIL_CLASS(KvColorFillNode)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    KvColorData* getColor() const { return static_cast<KvColorData*>(color); }
    KvColorData* getFillColor() const { return static_cast<KvColorData*>(fillColor); }

    Picture* picture = nullptr;
    Data* data = nullptr;
    Data* maximum = nullptr;
    bool horizontal = true;
    bool fillOrder = true;
    Data* color = nullptr;
    Data* fillColor = nullptr;
};

// Slides "Scroll picture" up by the value; while "Maintain value" is above 0 the window's
// length follows the distance between the two and is written into "Var size".
class KvScrollPictureNode : public EffectNode
{
    QUIL_CLASS(KvScrollPictureNode)

    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Picture* scrollPicture = nullptr;
    Data* data = nullptr;
    Data* maximum = nullptr;
    int yOffset = 0;
    int size = 0;
    Data* varSize = nullptr;
    Data* maintainValue = nullptr;
    bool fromBottom = false;
};

// An untextured bar on an untextured background inset by 2 on every side; vertical bars grow
// up from the inner bottom edge.
class KvGaugeNode : public Node
{
    QUIL_CLASS(KvGaugeNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    KvColorData* getColor() const { return static_cast<KvColorData*>(color); }
    KvColorData* getBackgroundColor() const { return static_cast<KvColorData*>(backgroundColor); }

    Data* color = nullptr;
    Data* backgroundColor = nullptr;
    Data* data = nullptr;
    Data* maximum = nullptr;
    bool horizontal = true;
};

// The fill frame of a picture fill: the share value / max of the length (the frame's width
// less 4, or its height, or a length of the node's own).
Frame fillFrame(const Frame& f, float value, float max, bool horizontal, bool fillOrder);
} // namespace vesk::quil
