// Framework classes that live beside the engine backend: a colour effect read from data, a
// picture node whose picture name is built from three data texts, a node that paints only
// while two data agree, a data that shows the localised string of a number, a vertical list
// of nodes with a selection, a node that scales the frame of the rest of its chain, and an
// effect that drops drawing in disabled subtrees.
//
//   NodeListNode { Node list = [ ... ]  Index = @"Menu/Choice" }   # Upwards/Downwards move
#pragma once

#include "gui/classes/LinkedObjectList.h"
#include "gui/classes/ValueData.h"
#include "gui/core/Effect.h"
#include "gui/core/Node.h"

#include <string>

namespace vesk::quil
{
class Sound;

class VariableColorEffect : public Effect
{
    QUIL_CLASS(VariableColorEffect)

    ~VariableColorEffect() override;
    bool describe(System* owner, Stream* s) override;
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;

    void tint(System* owner, QuadRecord* quad) const;

    Data* color[4] = {nullptr, nullptr, nullptr, nullptr};
};

class VariablePictureNode : public Node
{
    QUIL_CLASS(VariablePictureNode)

    ~VariablePictureNode() override;
    bool describe(System* owner, Stream* s) override;
    // Looks the picture up by the joined parts on every update.
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    // "First part", "Middle part" and "Last part" joined.
    std::string pictureName(System* owner) const;

    Picture* picture = nullptr;
    Data* parts[3] = {nullptr, nullptr, nullptr};
};

class CullVariableNode : public Node
{
    QUIL_CLASS(CullVariableNode)

    ~CullVariableNode() override;
    bool describe(System* owner, Stream* s) override;
    // Nothing of the chain is painted while both data are set and differ.
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;

    Data* variable = nullptr;
    Data* value = nullptr;
};

// A string number ("Int") shown as the backend's localised text of that number.
class LocaleStringData : public StringData
{
    QUIL_CLASS(LocaleStringData)

    bool describe(System* owner, Stream* s) override;
    bool setFloat(System* owner, float value) override;
    bool setString(System* owner, const char* text) override;
    float getFloat(System* owner) override;
    char16_t getChar(System* owner, int charIndex) override;

    int number = 0;
    std::u16string cached;
    bool cacheValid = false;
};

class NodeListNode : public Node
{
    QUIL_CLASS(NodeListNode)

    ~NodeListNode() override;
    bool describe(System* owner, Stream* s) override;
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;
    bool update(System* owner, InteractionState* state, Frame* frame, float dt) override;
    bool onButtonPress(System* owner, Frame* frame, InteractionState* state, int button, int inputIndex,
                       int repeat) override;

    // The current item's node, or null.
    Node* currentNode();
    Frame itemFrame(const Frame& frame, int i) const
    {
        return {frame.x, frame.y + float(i) * itemHeight, frame.width, itemHeight, 0.0f};
    }

    LinkedObjectList nodes{Node::classInfo()};
    float itemHeight = 15.0f;
    Data* index = nullptr;
    Sound* selectSound = nullptr;
    Sound* upDownSound = nullptr;
    // The position of the current item in the list.
    int current = 0;
};

class ScaleNode : public Node
{
    QUIL_CLASS(ScaleNode)

    ~ScaleNode() override;
    bool describe(System* owner, Stream* s) override;
    void forEachLink(System* owner, InteractionState* state, Frame* frame, NodeWalker* walker) override;
    void paintChain(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
                    EffectChain* chain) override;
    bool updateChain(System* owner, InteractionState* state, Frame* frame, float dt) override;

    Frame scaled(System* owner, const Frame& frame) const;

    Data* widthScale = nullptr;
    Data* heightScale = nullptr;
};

class HideDisableEffect : public Effect
{
    QUIL_CLASS(HideDisableEffect)

    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;
};
} // namespace vesk::quil
