/*
 * Nodes that take their values from data objects on every update, so a change to the data shows
 * without any call to the node. The two transform nodes copy numbers into the fields they inherit,
 * one for position and one for size. The animation and video nodes turn a data's text into a
 * picture name and ask the System for that picture. The video node also remembers the last name,
 * so it looks up a picture only when the name changes.
 */
#include "ui/nodes/KvDataNodes.h"

#include "gui/core/Data.h"
#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "ui/nodes/KvQuads.h"

#include <algorithm>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvTransformNode, "vesk::quil::KvTransformNode", TransformNode,
                     quilCreate<KvTransformNode>)
QUIL_IMPLEMENT_CLASS(KvTransformNodeSize, "vesk::quil::KvTransformNodeSize", TransformNode,
                     quilCreate<KvTransformNodeSize>)
QUIL_IMPLEMENT_CLASS(KvAnimationNode, "vesk::quil::KvAnimationNode", Node, quilCreate<KvAnimationNode>)
QUIL_IMPLEMENT_CLASS(KvVideoNode, "vesk::quil::KvVideoNode", Node, quilCreate<KvVideoNode>)

namespace
{
constexpr int MaxStem = 127;

// Without data the field keeps its value.
void takeValue(System* owner, Data* data, float& field)
{
    if (data) field = data->getFloat(owner);
}
} // namespace

// Copies characters up to the first zero, and at most 127 of them; a longer name is cut there.
// Only the low byte of each 16-bit character is kept. Null data gives an empty stem.
std::string nameStem(System* owner, Data* data)
{
    std::string stem;
    if (!data) return stem;
    for (int i = 0; i < MaxStem; ++i)
    {
        const char16_t c = data->getChar(owner, i);
        if (c == 0) break;
        stem.push_back(char(c & 0xFF));
    }
    return stem;
}

// KvTransformNode

bool KvTransformNode::describeProperties(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->dataProperty(owner, &xData, "X") &&
           s->dataProperty(owner, &yData, "Y") && s->floatProperty(&width, "Width") &&
           s->floatProperty(&height, "Height") && s->childNodeProperty(owner, &child, "Transformed node");
}

// Ends with an update so that the position matches the data as soon as the properties have been
// described. That call passes a null state and a null frame, so update must not use either.
bool KvTransformNode::describe(System* owner, Stream* s)
{
    if (!describeProperties(owner, s)) return false;
    return update(owner, nullptr, nullptr, 0.0f);
}

// The release walk reads no data.
bool KvTransformNode::describeForRelease(System* owner, Stream* s)
{
    return describeProperties(owner, s);
}

bool KvTransformNode::update(System* owner, InteractionState*, Frame*, float)
{
    takeValue(owner, xData, x);
    takeValue(owner, yData, y);
    return true;
}

// KvTransformNodeSize

bool KvTransformNodeSize::describeProperties(System* owner, Stream* s)
{
    // The reverse of KvTransformNode: here the position is a pair of plain numbers and the size
    // comes from data.
    return Node::describe(owner, s) && s->floatProperty(&x, "X") && s->floatProperty(&y, "Y") &&
           s->dataProperty(owner, &widthData, "Width") && s->dataProperty(owner, &heightData, "Height") &&
           s->childNodeProperty(owner, &child, "Transformed node");
}

bool KvTransformNodeSize::describe(System* owner, Stream* s)
{
    if (!describeProperties(owner, s)) return false;
    return update(owner, nullptr, nullptr, 0.0f);
}

// Kept apart from describe, whose closing update would read the width and height data.
bool KvTransformNodeSize::describeForRelease(System* owner, Stream* s)
{
    return describeProperties(owner, s);
}

bool KvTransformNodeSize::update(System* owner, InteractionState*, Frame*, float)
{
    takeValue(owner, widthData, width);
    takeValue(owner, heightData, height);
    return true;
}

// KvAnimationNode

bool KvAnimationNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) &&
           s->dataProperty(owner, &pictureName, "Picture name (without extension)") &&
           s->intProperty(&frames, "Frames") && s->boolProperty(&start, "Start") &&
           s->boolProperty(&looping, "Looping");
}

bool KvAnimationNode::describeForLoad(System* owner, Stream* s)
{
    if (!Node::describeForLoad(owner, s)) return false;
    // Frames is the last picture number, not the count: 3 means pictures 0 to 3. The highest value
    // that still fits the array is therefore PictureSlots - 1.
    if (frames >= PictureSlots)
    {
        owner->log("Quil: Warning: KvAnimationNode: Frames %d bounded to %d\r\n", frames, PictureSlots - 1);
        frames = PictureSlots - 1;
    }
    return true;
}

// Looks up one picture per update, whatever time has passed. With frames at 2, three updates fetch
// "_0", "_1" and "_2". The fourth finds 3 past the end and resets to 0; a looping node fetches
// "_0" again in that same call, while any other clears start and returns false.
bool KvAnimationNode::update(System* owner, InteractionState*, Frame*, float)
{
    if (!pictureName || !start) return true;
    // "Frames" set by code rather than a file is bounded here too.
    if (nextPicture > std::min(frames, PictureSlots - 1) || nextPicture < 0)
    {
        nextPicture = 0;
        if (!looping)
        {
            start = false;
            return false;
        }
    }
    const std::string name = nameStem(owner, pictureName) + "_" + std::to_string(nextPicture) + ".tga";
    pictures[nextPicture] = owner->findPicture(name.c_str());
    ++nextPicture;
    return true;
}

// KvVideoNode

bool KvVideoNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) &&
           s->dataProperty(owner, &videoName, "Video filename (without extension)") &&
           s->dataProperty(owner, &backgroundName, "Background picture") &&
           s->floatProperty(&fadeTime, "Fade time") && s->dataProperty(owner, &play, "Play");
}

// While play is nonzero the video name gets ".tga" added; otherwise the background name is used as
// it stands. Both share lastName and currentPicture, so a video that starts after the background
// fades in over it.
bool KvVideoNode::update(System* owner, InteractionState*, Frame*, float dt)
{
    if (!play) return true;
    if (play->getFloat(owner) != 0.0f)
    {
        if (!videoName) return true;
        const std::string name = nameStem(owner, videoName);
        if (name != lastName)
        {
            lastName = name;
            // The old picture must be saved before the lookup replaces it, since paint needs both
            // during the fade.
            previousPicture = currentPicture;
            currentPicture = owner->findPicture((name + ".tga").c_str());
            fade = 0.0f;
        }
        // Fade grows by the share of the fade time that has passed: with fadeTime 0.5 and dt 0.1
        // it rises by 0.2, so five such updates complete it.
        if (fade < 1.0f)
        {
            // A fade time of 0 or below (or not a number) shows the new picture at once.
            fade = fadeTime > 0.0f ? fade + dt / fadeTime : 1.0f;
            if (fade >= 1.0f) fade = 1.0f;
        }
        return true;
    }
    if (!backgroundName) return true;
    const std::string name = nameStem(owner, backgroundName);
    if (name != lastName)
    {
        lastName = name;
        currentPicture = owner->findPicture(name.c_str());
        fade = 0.0f;
    }
    return true;
}

void KvVideoNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                        EffectChain* chain)
{
    if (!play) return;
    // The background ignores fade and is drawn in full, as is a video picture whose fade has
    // ended.
    if (play->getFloat(owner) == 0.0f || fade >= 1.0f)
    {
        if (currentPicture) paintFrameQuad(owner, currentPicture, *frame, clip, chain);
        return;
    }
    // The two alphas add up to 1: at fade 0.25 the old picture is drawn at 0.75, then the new one
    // over it at 0.25. Either may be null and is then left out.
    const float outgoing[4] = {1.0f, 1.0f, 1.0f, 1.0f - fade};
    const float incoming[4] = {1.0f, 1.0f, 1.0f, fade};
    if (previousPicture) paintFrameQuad(owner, previousPicture, *frame, clip, chain, outgoing);
    if (currentPicture) paintFrameQuad(owner, currentPicture, *frame, clip, chain, incoming);
}
} // namespace vesk::quil
