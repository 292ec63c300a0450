// Effects that clip, re-blend or slide what is drawn below them. ClipEffect gives every quad
// its own clip rectangle; MoveClipEffect slides that rectangle as its entry's effect level
// falls; BlendFuncEffect sets the blend factors; MoveEffect and SinMoveEffect slide the
// quads by (1 - level) times "Move length" along "Move direction" (radians, 0 pointing
// left); SplitEffect applies "Effect 2", then "Effect 1", as one effect.
#pragma once

#include "gui/core/Effect.h"

namespace vesk::quil
{
class Data;

class ClipEffect : public Effect
{
    QUIL_CLASS(ClipEffect)

    bool describe(System* owner, Stream* s) override;
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;

    // The rectangle the quads of this entry are clipped to.
    virtual ClipRect clipFor(const EffectChain* entry) const;

    // x, y, width, height and a depth that is not described.
    float rect[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

class MoveClipEffect : public ClipEffect
{
    QUIL_CLASS(MoveClipEffect)

    bool describe(System* owner, Stream* s) override;
    ClipRect clipFor(const EffectChain* entry) const override;

    float moveLength = 0.0f;
    float moveDirection = 0.0f;
};

class BlendFuncEffect : public Effect
{
    QUIL_CLASS(BlendFuncEffect)

    bool describe(System* owner, Stream* s) override;
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;

    int sourceBlend = BlendSourceAlpha;
    int destBlend = BlendOneMinusSourceAlpha;
};
// The names of the blend factors as the blend effect lists them; empty outside 0 to 11.
const char* blendFuncName(int factor);

class MoveEffect : public Effect
{
    QUIL_CLASS(MoveEffect)

    ~MoveEffect() override;
    bool describe(System* owner, Stream* s) override;
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;

    // How far the quads move at the entry's effect level.
    virtual float distance(float effectLevel, float length) const;
    // Moves the record and its clip (a moved copy in storage); the clip to put back.
    const ClipRect* move(System* owner, QuadRecord* quad, const EffectChain* entry, ClipRect& storage) const;

    Data* moveLength = nullptr;
    Data* moveDirection = nullptr;
};

class SinMoveEffect : public MoveEffect
{
    QUIL_CLASS(SinMoveEffect)

    float distance(float effectLevel, float length) const override;
};

class SplitEffect : public Effect
{
    QUIL_CLASS(SplitEffect)

    ~SplitEffect() override;
    bool describe(System* owner, Stream* s) override;
    bool update(System* owner, float dt) override;
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;

    // The entry the record goes to: "Effect 2" first, then "Effect 1", then the outer ones.
    EffectChain* split(EffectChain* entry, EffectChain storage[2]) const;

    Effect* effect1 = nullptr;
    Effect* effect2 = nullptr;
};
} // namespace vesk::quil
