// Rotate, colour and fade effects: each changes the quad of every glyph and picture painted
// below its effect node and hands it on along the chain. The rotations turn by a start angle
// plus a multiple of the chain entry's effect level (about the quad's centre, or a point read
// from data); the colour effects set or multiply the corners' colours; the fade multiplies
// the alpha by the effect level.
#pragma once

#include "gui/core/Effect.h"

namespace vesk::quil
{
class Data;

// Changes a quad before it travels on; every effect here paints glyphs and quads alike. It
// has no class record: the effects below are Effect's children in the class list.
class QuadChangeEffect : public Effect
{
public:
    bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                    EffectChain* entry) override;
    bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry) override;

protected:
    virtual void change(System* owner, QuadRecord* quad, const EffectChain* entry);
};

class RotateEffect : public QuadChangeEffect
{
    QUIL_CLASS(RotateEffect)

    bool describe(System* owner, Stream* s) override;

    Data* startAngle = nullptr;
    Data* angleMultiplier = nullptr;

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
    float angle(System* owner, const EffectChain* entry) const;
};

// Turns about (X, Y), the origin when unset.
class RotateAroundCoordinateEffect : public RotateEffect
{
    QUIL_CLASS(RotateAroundCoordinateEffect)

    bool describe(System* owner, Stream* s) override;

    Data* x = nullptr;
    Data* y = nullptr;

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};

class ColorEffect : public QuadChangeEffect
{
    QUIL_CLASS(ColorEffect)

    ColorEffect() = default;
    ColorEffect(float r, float g, float b, float a) : color{r, g, b, a} {}

    bool describe(System* owner, Stream* s) override;

    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};

class MultiplyColorEffect : public ColorEffect
{
    QUIL_CLASS(MultiplyColorEffect)

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};

class AlphaFadeEffect : public QuadChangeEffect
{
    QUIL_CLASS(AlphaFadeEffect)

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};

// One colour per corner: top left, top right, bottom right, bottom left.
class VertexColorEffect : public QuadChangeEffect
{
    QUIL_CLASS(VertexColorEffect)

    VertexColorEffect();
    bool describe(System* owner, Stream* s) override;

    float colors[4][4];

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};

class MultiplyVertexColorEffect : public VertexColorEffect
{
    QUIL_CLASS(MultiplyVertexColorEffect)

protected:
    void change(System* owner, QuadRecord* quad, const EffectChain* entry) override;
};
} // namespace vesk::quil
