/*
 * Changes the corners or colours of a quad in place just before it is drawn. Glyphs and pictures
 * both enter through QuadChangeEffect, which calls the virtual change and then hands the same quad
 * to the paint methods of Effect. Most classes here therefore supply only change and the
 * properties it reads. Rotations and the alpha fade also depend on the effect level of the chain
 * entry, while the colour classes ignore it.
 */
#include "gui/classes/ColorEffects.h"

#include "gui/core/Data.h"
#include "gui/core/Stream.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(RotateEffect, "vesk::quil::RotateEffect", Effect, quilCreate<RotateEffect>)
QUIL_IMPLEMENT_CLASS(RotateAroundCoordinateEffect, "vesk::quil::RotateAroundCoordinateEffect", RotateEffect,
                     quilCreate<RotateAroundCoordinateEffect>)
QUIL_IMPLEMENT_CLASS(ColorEffect, "vesk::quil::ColorEffect", Effect, quilCreate<ColorEffect>)
QUIL_IMPLEMENT_CLASS(MultiplyColorEffect, "vesk::quil::MultiplyColorEffect", ColorEffect,
                     quilCreate<MultiplyColorEffect>)
QUIL_IMPLEMENT_CLASS(AlphaFadeEffect, "vesk::quil::AlphaFadeEffect", Effect, quilCreate<AlphaFadeEffect>)
QUIL_IMPLEMENT_CLASS(VertexColorEffect, "vesk::quil::VertexColorEffect", Effect,
                     quilCreate<VertexColorEffect>)
QUIL_IMPLEMENT_CLASS(MultiplyVertexColorEffect, "vesk::quil::MultiplyVertexColorEffect", VertexColorEffect,
                     quilCreate<MultiplyVertexColorEffect>)

namespace
{
// Unset data reads as 0.0, so a rotation without a multiplier keeps a fixed angle, and one without
// a start angle begins at 0.0.
float effectValue(Data* data, System* owner)
{
    return data ? data->getFloat(owner) : 0.0f;
}

void setVertexColor(QuadVertex& v, const float c[4])
{
    v.r = c[0];
    v.g = c[1];
    v.b = c[2];
    v.a = c[3];
}

void multiplyVertexColor(QuadVertex& v, const float c[4])
{
    v.r *= c[0];
    v.g *= c[1];
    v.b *= c[2];
    v.a *= c[3];
}
} // namespace

// The change has to come before the call to Effect, which receives the quad already altered.
bool QuadChangeEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                                  EffectChain* entry)
{
    change(owner, quad, entry);
    return Effect::paintGlyph(owner, character, font, position, quad, entry);
}

bool QuadChangeEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    change(owner, quad, entry);
    return Effect::paintQuad(owner, picture, quad, entry);
}

// The default leaves the quad as it is, so a class that does not override this only passes it on.
void QuadChangeEffect::change(System*, QuadRecord*, const EffectChain*) {}

// Rotations

bool RotateEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && s->dataProperty(owner, &startAngle, "Start angle") &&
           s->dataProperty(owner, &angleMultiplier, "Angle multiplyer");
}

float RotateEffect::angle(System* owner, const EffectChain* entry) const
{
    float level = entry ? entry->effectLevel : 1.0f;
    // With a start angle of 30, a multiplier of 90 and a level of 0.5, the angle is 30 + 90 * 0.5
    // = 75. Without an entry the level counts as 1.0, which gives 120.
    return effectValue(startAngle, owner) + effectValue(angleMultiplier, owner) * level;
}

void RotateEffect::change(System* owner, QuadRecord* quad, const EffectChain* entry)
{
    // The centre is taken from each quad, so every glyph of a text turns about its own middle.
    float centre[3];
    getCenter(quad, centre);
    rotate(quad, centre, angle(owner, entry));
}

bool RotateAroundCoordinateEffect::describe(System* owner, Stream* s)
{
    return RotateEffect::describe(owner, s) && s->dataProperty(owner, &x, "X") &&
           s->dataProperty(owner, &y, "Y");
}

void RotateAroundCoordinateEffect::change(System* owner, QuadRecord* quad, const EffectChain* entry)
{
    // One point serves all quads, so the glyphs of a text turn together as one piece.
    const float centre[2] = {effectValue(x, owner), effectValue(y, owner)};
    rotate(quad, centre, angle(owner, entry));
}

// Colours

bool ColorEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && describeColor(s, color);
}

// Replaces all four components, alpha included, so a fade applied to the quad earlier is lost.
// MultiplyColorEffect keeps it: alpha 0.5 times 0.5 gives 0.25.
void ColorEffect::change(System*, QuadRecord* quad, const EffectChain*)
{
    for (QuadVertex& v : quad->vertices)
        setVertexColor(v, color);
}

void MultiplyColorEffect::change(System*, QuadRecord* quad, const EffectChain*)
{
    for (QuadVertex& v : quad->vertices)
        multiplyVertexColor(v, color);
}

// Only alpha is scaled; at level 1.0 the quad is unchanged and at 0.0 its alpha is 0.0.
void AlphaFadeEffect::change(System*, QuadRecord* quad, const EffectChain* entry)
{
    float level = entry ? entry->effectLevel : 1.0f;
    for (QuadVertex& v : quad->vertices)
        v.a *= level;
}

// Starts as opaque white, which leaves a quad unchanged in the multiplying class but paints it
// white in this one.
VertexColorEffect::VertexColorEffect()
{
    for (auto& c : colors)
        for (float& component : c)
            component = 1.0f;
}

bool VertexColorEffect::describe(System* owner, Stream* s)
{
    if (!Effect::describe(owner, s)) return false;
    // The rows follow the vertex order of the quad, clockwise from the top left, because change
    // pairs colors[i] with vertices[i]. Reordering the rows would move colours to other corners.
    static const char* const names[4][4] = {
        {"Top left red", "Top left green", "Top left blue", "Top left alpha"},
        {"Top right red", "Top right green", "Top right blue", "Top right alpha"},
        {"Bottom right red", "Bottom right green", "Bottom right blue", "Bottom right alpha"},
        {"Bottom left red", "Bottom left green", "Bottom left blue", "Bottom left alpha"},
    };
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            if (!s->floatProperty(&colors[i][k], names[i][k])) return false;
    return true;
}

void VertexColorEffect::change(System*, QuadRecord* quad, const EffectChain*)
{
    for (int i = 0; i < 4; ++i)
        setVertexColor(quad->vertices[i], colors[i]);
}

void MultiplyVertexColorEffect::change(System*, QuadRecord* quad, const EffectChain*)
{
    for (int i = 0; i < 4; ++i)
        multiplyVertexColor(quad->vertices[i], colors[i]);
}
} // namespace vesk::quil
