/*
 * Draws bars and scales by laying quads over a frame and showing the share value / max of them. A
 * paint checks the pointers it will use, takes its divisor from usableMaximum and leaves without
 * drawing when that is 0, so the later divisions never meet a zero. The fill nodes draw the whole
 * frame twice, the second time through a clip; the scroll node moves its picture behind a window,
 * and the gauge sizes its bar directly.
 */
#include "ui/nodes/KvFillNodes.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "ui/nodes/KvQuads.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvColorData, "vesk::quil::KvColorData", Data, quilCreate<KvColorData>)
QUIL_IMPLEMENT_CLASS(KvPictureFillNode, "vesk::quil::KvPictureFillNode", EffectNode,
                     quilCreate<KvPictureFillNode>)
QUIL_IMPLEMENT_CLASS(KvVariablePictureFillNode, "vesk::quil::KvVariablePictureFillNode", EffectNode,
                     quilCreate<KvVariablePictureFillNode>)
QUIL_IMPLEMENT_CLASS(KvColorFillNode, "vesk::quil::KvColorFillNode", EffectNode, quilCreate<KvColorFillNode>)
QUIL_IMPLEMENT_CLASS(KvScrollPictureNode, "vesk::quil::KvScrollPictureNode", EffectNode,
                     quilCreate<KvScrollPictureNode>)
QUIL_IMPLEMENT_CLASS(KvGaugeNode, "vesk::quil::KvGaugeNode", Node, quilCreate<KvGaugeNode>)

namespace
{
// The maximum's value when the fill can be drawn (above 0), else 0.
float usableMaximum(System* owner, Data* maximum)
{
    // A missing maximum counts as 0, so the paints leave it out of their null checks. Anything not
    // above 0, NaN included, becomes a plain 0 they can compare with ==.
    const float max = maximum ? maximum->getFloat(owner) : 0.0f;
    return max > 0.0f ? max : 0.0f;
}

// The background over the frame, then the fill picture over the same corners clipped to the
// fill frame (so it is cut, not stretched).
void paintFill(System* owner, Picture* picture, Picture* fillPicture, const Frame& f, const Frame& fill,
               const ClipRect* clip, EffectChain* chain)
{
    paintFrameQuad(owner, picture, f, clip, chain);
    const ClipRect fillClip = clipOf(fill);
    paintFrameQuad(owner, fillPicture, f, &fillClip, chain);
}
} // namespace

// Needs a max other than 0. Horizontally, a width of 104 and a value of 25 out of 50 give (104 -
// 4) / 50 * 25 = 50, and fillOrder plays no part. The value is not clamped: above max the result
// can be longer than f, but the callers use it as a clip over a quad of f's own size.
Frame fillFrame(const Frame& f, float value, float max, bool horizontal, bool fillOrder)
{
    Frame fill = f;
    if (horizontal)
    {
        fill.width = (f.width - 4.0f) / max * value;
        return fill;
    }
    fill.height = f.height / max * value;
    // Holds the bottom edge so the fill grows upwards: y 10, height 100 and a fill of 40 give y
    // 70, ending at 110 as the frame does.
    if (fillOrder) fill.y = f.y + f.height - fill.height;
    return fill;
}

// KvColorData

KvColorData::~KvColorData() = default;

bool KvColorData::describe(System* owner, Stream* s)
{
    if (!Data::describe(owner, s) || !describeColor(s, stored)) return false;
    // Runs after both steps above succeeded: a failed describe leaves current as it was, a
    // successful one discards a colour set at run time.
    for (int i = 0; i < 4; ++i)
        current[i] = stored[i];
    return true;
}

// KvPictureFillNode

bool KvPictureFillNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture") &&
           s->pictureProperty(owner, &fillPicture, "Fill picture") && s->dataProperty(owner, &data, "Data") &&
           s->dataProperty(owner, &maximum, "Maximum value") &&
           s->boolProperty(&horizontal, "Horizontal align") && s->boolProperty(&fillOrder, "Fill order");
}

void KvPictureFillNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                              EffectChain* chain)
{
    if (!picture || !fillPicture || !data) return;
    const float max = usableMaximum(owner, maximum);
    if (max == 0.0f) return;
    const Frame fill = fillFrame(*frame, data->getFloat(owner), max, horizontal, fillOrder);
    paintFill(owner, picture, fillPicture, *frame, fill, clip, chain);
}

// KvVariablePictureFillNode

bool KvVariablePictureFillNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture") &&
           s->pictureProperty(owner, &fillPicture, "Fill picture") && s->dataProperty(owner, &data, "Data") &&
           s->dataProperty(owner, &maximum, "Maximum value") && s->intProperty(&size, "Size") &&
           s->boolProperty(&horizontal, "Horizontal align") && s->boolProperty(&fillOrder, "Fill order");
}

void KvVariablePictureFillNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                      EffectChain* chain)
{
    if (!picture || !fillPicture || !data || size <= 0) return;
    const float max = usableMaximum(owner, maximum);
    if (max == 0.0f) return;
    const Frame& f = *frame;
    const float length = float(size) / max * data->getFloat(owner);
    Frame fill = f;
    if (horizontal)
        fill.width = length;
    else
    {
        fill.height = length;
        // Size 60, max 200 and value 50 make a length of 15. In a frame with y 10 and height 100,
        // fillOrder gives y 55, so the fill ends at 70 (10 + 60) and grows up from there. Without
        // it y is 50, which is 60 above the frame's bottom, and the fill grows down.
        fill.y = fillOrder ? f.y + float(size) - length : f.y + f.height - float(size);
    }
    paintFill(owner, picture, fillPicture, f, fill, clip, chain);
}

// KvColorFillNode

bool KvColorFillNode::describe(System* owner, Stream* s)
{
    // The colours are asked for with KvColorData's class info because getColor and getFillColor
    // cast them without a check.
    return Node::describe(owner, s) && s->pictureProperty(owner, &picture, "Picture") &&
           s->dataProperty(owner, &data, "Data") && s->dataProperty(owner, &maximum, "Maximum value") &&
           s->boolProperty(&horizontal, "Horizontal align") && s->boolProperty(&fillOrder, "Fill order") &&
           s->dataProperty(owner, &color, "Color", KvColorData::classInfo()) &&
           s->dataProperty(owner, &fillColor, "Fill color", KvColorData::classInfo());
}

void KvColorFillNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                            EffectChain* chain)
{
    if (!picture || !data || !color || !fillColor) return;
    const float max = usableMaximum(owner, maximum);
    if (max == 0.0f) return;
    const Frame fill = fillFrame(*frame, data->getFloat(owner), max, horizontal, fillOrder);
    paintFrameQuad(owner, picture, *frame, clip, chain, getColor()->current);
    const ClipRect fillClip = clipOf(fill);
    // Has the same corners as the quad before it and must come second, so that the fill colour
    // covers the base colour inside the clip.
    paintFrameQuad(owner, picture, *frame, &fillClip, chain, getFillColor()->current);
}

// KvScrollPictureNode

bool KvScrollPictureNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->pictureProperty(owner, &scrollPicture, "Scroll picture") &&
           s->dataProperty(owner, &data, "Data") && s->dataProperty(owner, &maximum, "Maximum value") &&
           s->intProperty(&yOffset, "Y offset") && s->intProperty(&size, "Size") &&
           s->dataProperty(owner, &varSize, "Var size") &&
           s->dataProperty(owner, &maintainValue, "Maintain value") &&
           s->boolProperty(&fromBottom, "From bottom");
}

// The window replaces the incoming clip.
void KvScrollPictureNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect*,
                                EffectChain* chain)
{
    if (!scrollPicture || !data || size == 0 || !varSize || !maintainValue) return;
    const float max = usableMaximum(owner, maximum);
    if (max == 0.0f) return;
    const Frame& f = *frame;
    const float value = data->getFloat(owner);
    const float maintain = maintainValue->getFloat(owner);
    // A unit of value lifts the picture by f.height / max plus 0.2: with y 10, height 200, max 100
    // and value 50 the top is 10 - 100 - 10 = -100.
    const float top = f.y - value * f.height / max - 0.2f * value;
    float window = float(size);
    if (maintain > 0.0f)
    {
        // A maintain value of 30 against a value of 20 gives 10 * 2.8 + 32 = 60. With fromBottom,
        // 10 against 30 gives -24, which is raised to 0 so that the window cannot start above its
        // offset.
        window = (maintain - value) * 2.8f + 32.0f;
        if (fromBottom && window < 0.0f) window = 0.0f;
        // Written after the clamp, so varSize receives the length used for this paint; while
        // maintain is 0 or less it is left alone.
        varSize->setFloat(owner, window);
    }
    const float offset = float(yOffset);
    // With y 100, size 120, offset 10 and window 60, fromBottom shows 170 to 220, leaving out the
    // first 60 after the offset and ending at y + size. Otherwise it shows 110 to 160, ending at y
    // + window.
    const ClipRect shown = fromBottom
                               ? ClipRect{f.x, f.y + offset + window, f.width, float(size) - offset - window}
                               : ClipRect{f.x, f.y + offset, f.width, window - offset};
    paintFrameQuad(owner, scrollPicture, Frame{f.x, top, f.width, f.height, f.depth}, &shown, chain);
}

// KvGaugeNode

bool KvGaugeNode::describe(System* owner, Stream* s)
{
    // No "Next node": the stored record holds these five values alone.
    return Object::describe(owner, s) && s->dataProperty(owner, &color, "color", KvColorData::classInfo()) &&
           s->dataProperty(owner, &backgroundColor, "background color", KvColorData::classInfo()) &&
           s->dataProperty(owner, &data, "Data") && s->dataProperty(owner, &maximum, "Maximum value") &&
           s->boolProperty(&horizontal, "Horizontal align");
}

bool KvGaugeNode::update(System*, InteractionState*, Frame*, float)
{
    return true;
}

void KvGaugeNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                        EffectChain* chain)
{
    if (!color || !backgroundColor || !data) return;
    const float max = usableMaximum(owner, maximum);
    if (max == 0.0f) return;
    const Frame& f = *frame;
    const Frame inner{f.x + 2.0f, f.y + 2.0f, f.width - 4.0f, f.height - 4.0f, f.depth};
    paintFrameQuad(owner, nullptr, inner, clip, chain, getBackgroundColor()->current);
    const float value = data->getFloat(owner);
    // The bar is sized, not cut by a clip of its own. A vertical one starts at the inner bottom
    // edge and takes a negative height to reach upwards: y 10, height 54 and a value of 20 out of
    // 50 give y 62 and height -20, so it spans 62 to 42.
    const Frame bar = horizontal ? Frame{inner.x, inner.y, inner.width / max * value, inner.height, f.depth}
                                 : Frame{inner.x, f.y + f.height - 2.0f, inner.width,
                                         -(inner.height / max * value), f.depth};
    paintFrameQuad(owner, nullptr, bar, clip, chain, getColor()->current);
}
} // namespace vesk::quil
