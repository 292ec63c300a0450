// Nodes that place or show things from data objects. KvTransformNode is a transform node
// whose position, and KvTransformNodeSize one whose size, follow data at every update (and
// when described). KvAnimationNode fetches the numbered pictures "<stem>_0.tga",
// "<stem>_1.tga" ... one per update while "Start" is on. KvVideoNode shows the picture of
// "<stem>.tga" (a playing video texture where the renderer serves one under that name),
// cross-fading from the previous one whenever the stem changes, or a still background picture
// while "Play" is 0.
#pragma once

#include "gui/classes/LayoutNodes.h"

#include <string>

namespace vesk::quil
{
class Data;

class KvTransformNode : public TransformNode
{
    QUIL_CLASS(KvTransformNode)

    bool describe(System* owner, Stream* s) override;
    bool describeForRelease(System* owner, Stream* s) override;
    // Takes the position from the data; true.
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Data* xData = nullptr;
    Data* yData = nullptr;

private:
    bool describeProperties(System* owner, Stream* s);
};

class KvTransformNodeSize : public TransformNode
{
    QUIL_CLASS(KvTransformNodeSize)

    bool describe(System* owner, Stream* s) override;
    bool describeForRelease(System* owner, Stream* s) override;
    // Takes the size from the data; true.
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Data* widthData = nullptr;
    Data* heightData = nullptr;

private:
    bool describeProperties(System* owner, Stream* s);
};

class KvAnimationNode : public Node
{
    QUIL_CLASS(KvAnimationNode)

    static constexpr int PictureSlots = 20;

    bool describe(System* owner, Stream* s) override;
    // Bounds "Frames" to the picture slots, with a log line.
    bool describeForLoad(System* owner, Stream* s) override;
    // Fetches the next picture; after the last one a node that does not loop clears "Start"
    // and answers false.
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Picture* getPicture(int number) const
    {
        return number >= 0 && number < PictureSlots ? pictures[number] : nullptr;
    }

    Data* pictureName = nullptr;
    int frames = 0;
    bool start = false;
    bool looping = false;
    int nextPicture = 0;
    Picture* pictures[PictureSlots] = {};
};

class KvVideoNode : public Node
{
    QUIL_CLASS(KvVideoNode)

    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    Data* videoName = nullptr;
    Data* backgroundName = nullptr;
    float fadeTime = 0.0f;
    Data* play = nullptr;

    Picture* currentPicture = nullptr;
    Picture* previousPicture = nullptr;
    std::string lastName;
    float fade = 0.0f;
};

// The data's text, at most 127 characters of it (narrowed to bytes).
std::string nameStem(System* owner, Data* data);
} // namespace vesk::quil
