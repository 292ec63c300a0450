#include "ui/nodes/KvSliderNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"
#include "gui/core/Style.h"
#include "gui/core/System.h"

#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"

#include <algorithm>
#include <cmath>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvSliderNode, "vesk::quil::KvSliderNode", SliderNode, quilCreate<KvSliderNode>)
QUIL_IMPLEMENT_CLASS(KvFixedSliderNode, "vesk::quil::KvFixedSliderNode", SliderNode,
                     quilCreate<KvFixedSliderNode>)
QUIL_IMPLEMENT_CLASS(KvCreditsNode, "vesk::quil::KvCreditsNode", Node, quilCreate<KvCreditsNode>)
QUIL_IMPLEMENT_CLASS(KvVerticalScrollNode, "vesk::quil::KvVerticalScrollNode", Node,
                     quilCreate<KvVerticalScrollNode>)
QUIL_IMPLEMENT_CLASS(KvVerticalScrollExNode, "vesk::quil::KvVerticalScrollExNode", KvVerticalScrollNode,
                     quilCreate<KvVerticalScrollExNode>)

namespace
{
// How often a drag asks the mouse whether its button is still held.
constexpr float ReleaseCheckPeriod = 0.25f;
constexpr u32 FirstMouseButton = 1;
// More grid steps than this are counted by division.
constexpr int MaxGridSteps = 1 << 20;
// Reading stops here should a data never end its text.
constexpr int MaxScrollText = 1 << 16;
} // namespace

// KvSliderNode

bool KvSliderNode::isSelectHeld()
{
    namespace io = tyr3::io;
    io::InputDeviceManager* devices = io::inputDeviceManager();
    auto* mouse = devices ? queryInterfaceAs<io::IAxisDevice>(devices->getDevice(io::IDFMouse)) : nullptr;
    return !mouse || mouse->isButtonDown(FirstMouseButton);
}

bool KvSliderNode::update(System* owner, InteractionState* state, Frame* frame, float dt)
{
    if (!data) return true;
    const bool dragged = state && state->isFocusLocked(owner);
    const float travel = frame->width - cursorWidth(*frame);
    const float range = maximum - minimum;
    const bool movable = range != 0.0f && travel > 0.0f;
    if (dragged && movable)
    {
        const float px = std::clamp(owner->getPointerX(), frame->x, frame->x + frame->width);
        cursorPosition = std::clamp((px - frame->x) - dragOffset, 0.0f, travel);
        data->setFloat(owner, fromPointer(cursorPosition / (travel / range) + minimum));
    }
    const float low = std::min(minimum, maximum), high = std::max(minimum, maximum);
    const float v = data->getFloat(owner);
    data->setFloat(owner, std::isnan(v) ? low : std::clamp(v, low, high));
    if (!movable)
        cursorPosition = 0.0f;
    else if (!dragged)
        cursorPosition = (data->getFloat(owner) - minimum) * (travel / range);
    if (!dragged) return true;
    releaseCheckTimer += dt;
    if (releaseCheckTimer > ReleaseCheckPeriod)
    {
        releaseCheckTimer = 0.0f;
        // The release record may have been lost: end the drag as it would have.
        if (!isSelectHeld() && owner->getLockCount() > 0)
            onButtonReleaseOutside(owner, frame, state, ButtonSelect, 1);
    }
    return true;
}

bool KvSliderNode::onButtonRelease(System* owner, Frame* frame, InteractionState*, int button, int)
{
    if (button != ButtonSelect || owner->getLockCount() < 1) return false;
    owner->decLockCount();
    if (!data) return false;
    const float travel = frame->width - cursorWidth(*frame);
    const float range = maximum - minimum;
    cursorPosition =
        range != 0.0f && travel > 0.0f ? (data->getFloat(owner) - minimum) * (travel / range) : 0.0f;
    return false;
}

bool KvSliderNode::onButtonReleaseOutside(System* owner, Frame* frame, InteractionState* state, int button,
                                          int inputIndex)
{
    return KvSliderNode::onButtonRelease(owner, frame, state, button, inputIndex);
}

// KvFixedSliderNode

bool KvFixedSliderNode::describe(System* owner, Stream* s)
{
    return SliderNode::describe(owner, s) && s->floatProperty(&interval, "Interval");
}

bool KvFixedSliderNode::describeForLoad(System* owner, Stream* s)
{
    if (!SliderNode::describeForLoad(owner, s)) return false;
    if (interval > 0.0f) return true;
    owner->log("Quil: Error: KvFixedSliderNode: Interval %g must be above 0\r\n", double(interval));
    return false;
}

float KvFixedSliderNode::fromPointer(float value)
{
    if (!(value > 0.0f)) return 0.0f;
    if (!(interval > 0.0f)) return value;
    // Up to the next whole interval, counted as repeated subtraction.
    int steps = 0;
    for (float rest = value; rest > 0.0f && steps < MaxGridSteps; rest -= interval)
        ++steps;
    if (steps == MaxGridSteps) return std::ceil(value / interval) * interval;
    return float(steps) * interval;
}

// KvCreditsNode

bool KvCreditsNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &value, "Value") &&
           s->floatProperty(&endValue, "End value") && s->floatProperty(&resetValue, "Reset value") &&
           s->floatProperty(&time, "Time") && s->dataProperty(owner, &go, "Go");
}

bool KvCreditsNode::describeForLoad(System* owner, Stream* s)
{
    if (!Node::describeForLoad(owner, s)) return false;
    if (time != 0.0f && !std::isnan(time)) return true;
    owner->log("Quil: Error: KvCreditsNode: Time must not be 0\r\n");
    return false;
}

bool KvCreditsNode::update(System* owner, InteractionState*, Frame*, float dt)
{
    if (!value || !go) return false;
    if (go->getFloat(owner) == 0.0f) return true;
    if (restart)
    {
        distance = endValue - value->getFloat(owner);
        rate = time != 0.0f ? distance / time : 0.0f;
        restart = false;
    }
    const float before = value->getFloat(owner);
    accumulator += dt * rate;
    value->setFloat(owner, std::floor(before + accumulator));
    accumulator = 0.0f;
    if (before < endValue) value->setFloat(owner, std::trunc(resetValue));
    return true;
}

// KvVerticalScrollNode

bool KvVerticalScrollNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &text, "Text") &&
           s->fontProperty(owner, &font, "Font") && s->floatProperty(&scrollSpeed, "Scroll speed") &&
           s->dataProperty(owner, &speedMultiplier, "Scroll speed multiplier") &&
           s->dataProperty(owner, &restartToggle, "Restart toggle");
}

bool KvVerticalScrollNode::update(System* owner, InteractionState*, Frame*, float dt)
{
    float step = scrollSpeed * dt;
    if (speedMultiplier) step *= speedMultiplier->getFloat(owner);
    scrollOffset -= step;
    return true;
}

bool KvVerticalScrollNode::onPreShow(System*, Frame*, InteractionState*)
{
    scrollOffset = 0.0f;
    return false;
}

void KvVerticalScrollNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                 EffectChain* chain)
{
    paintWith(owner, font, *frame, clip, chain);
}

void KvVerticalScrollNode::paintWith(System* owner, Font* textFont, const Frame& frame, const ClipRect* clip,
                                     EffectChain* chain)
{
    if (!text || !textFont) return;
    const float lineHeight = owner->getFontHeight(textFont);
    const float bottom = frame.y + frame.height;
    float baseline = bottom + scrollOffset + lineHeight;
    bool drawn = false;
    int start = 0;
    for (;;)
    {
        float width = 0.0f;
        int end = start;
        char16_t c = 0;
        for (; end - start < MaxScrollText && (c = text->getChar(owner, end)) != 0 && c != 10; ++end)
        {
            GlyphInfo glyph;
            if (c != 13 && owner->getGlyph(c, textFont, &glyph))
                width += glyph.leftSpace + glyph.width + glyph.rightSpace;
        }
        // An empty text draws no line.
        if (baseline > frame.y && (end > start || c == 10))
        {
            float pen = frame.x + (frame.width - width) * 0.5f;
            for (int i = start; i < end; ++i)
            {
                const char16_t ch = text->getChar(owner, i);
                GlyphInfo glyph;
                if (ch == 13 || !owner->getGlyph(ch, textFont, &glyph)) continue;
                QuadRecord quad(Frame{pen + glyph.leftSpace, baseline - glyph.baselineOffset, glyph.width,
                                      glyph.height, frame.depth},
                                clip);
                EffectChain::paintGlyph(chain, owner, ch, textFont, i, &quad);
                pen += glyph.leftSpace + glyph.width + glyph.rightSpace;
            }
            drawn = true;
        }
        if (c != 10 || baseline > bottom) break;
        start = end + 1;
        baseline += lineHeight;
    }
    if (drawn) return;
    scrollOffset = 0.0f;
    if (restartToggle) restartToggle->setFloat(owner, restartToggle->getFloat(owner) == 0.0f ? 1.0f : 0.0f);
}

// KvVerticalScrollExNode

bool KvVerticalScrollExNode::describe(System* owner, Stream* s)
{
    if (!Node::describe(owner, s) || !s->intProperty(&version, "Version <do not edit>")) return false;
    const bool known = version == ClassVersion;
    version = ClassVersion;
    return known && s->dataProperty(owner, &text, "Text") && s->styleProperty(owner, &style, "Style") &&
           s->floatProperty(&scrollSpeed, "Scroll speed") &&
           s->dataProperty(owner, &speedMultiplier, "Scroll speed multiplier") &&
           s->dataProperty(owner, &restartToggle, "Restart toggle");
}

void KvVerticalScrollExNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                   EffectChain* chain)
{
    paintWith(owner, style ? style->getFont() : nullptr, *frame, clip, chain);
}
} // namespace vesk::quil
