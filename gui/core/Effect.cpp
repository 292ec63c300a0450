#include "gui/core/Effect.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cmath>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Effect, "vesk::quil::Effect", Object, quilCreate<Effect>)

const char* blendFactorName(int factor)
{
    static const char* const names[] = {"ERROR",
                                        "Zero",
                                        "One",
                                        "Source color",
                                        "One minus source color",
                                        "Dest color",
                                        "One minus dest color",
                                        "Source alpha",
                                        "One minus source alpha",
                                        "Dest alpha",
                                        "One minus dest alpha",
                                        "Source alpha saturate"};
    return factor >= 0 && factor <= 11 ? names[factor] : nullptr;
}

QuadRecord::QuadRecord(const Frame& frame, const ClipRect* clip) : clip(clip)
{
    float left = frame.x;
    float top = frame.y;
    float right = frame.x + frame.width;
    float bottom = frame.y + frame.height;
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i)
    {
        vertices[i].x = xs[i];
        vertices[i].y = ys[i];
        vertices[i].z = frame.depth;
    }
}

bool EffectChain::paintQuad(EffectChain* entry, System* owner, Picture* picture, QuadRecord* quad)
{
    while (entry && !entry->effect)
        entry = entry->next;
    if (entry) return entry->effect->paintQuad(owner, picture, quad, entry);
    return owner->drawPicture(picture, quad);
}

bool EffectChain::paintGlyph(EffectChain* entry, System* owner, int character, Font* font, int position,
                             QuadRecord* quad)
{
    while (entry && !entry->effect)
        entry = entry->next;
    if (entry) return entry->effect->paintGlyph(owner, character, font, position, quad, entry);
    return owner->drawGlyph(character, font, quad);
}

bool Effect::update(System*, float)
{
    return true;
}

bool Effect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                        EffectChain* entry)
{
    return EffectChain::paintGlyph(entry ? entry->next : nullptr, owner, character, font, position, quad);
}

bool Effect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    return EffectChain::paintQuad(entry ? entry->next : nullptr, owner, picture, quad);
}

bool updateEffect(Effect* effect, System* owner, float dt)
{
    return !effect || effect->update(owner, dt);
}

bool describeColor(Stream* s, float color[4])
{
    return s->floatProperty(&color[0], "Red") && s->floatProperty(&color[1], "Green") &&
           s->floatProperty(&color[2], "Blue") && s->floatProperty(&color[3], "Alpha");
}

bool describePair(Stream* s, float pair[2], const char* name1, const char* name2)
{
    return s->floatProperty(&pair[0], name1) && s->floatProperty(&pair[1], name2);
}

bool describeRect(Stream* s, float rect[4])
{
    return s->floatProperty(&rect[0], "X") && s->floatProperty(&rect[1], "Y") &&
           s->floatProperty(&rect[2], "Width") && s->floatProperty(&rect[3], "Height");
}

void getCenter(const QuadRecord* quad, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (const QuadVertex& v : quad->vertices)
    {
        out[0] += v.x;
        out[1] += v.y;
        out[2] += v.z;
    }
    for (int i = 0; i < 3; ++i)
        out[i] *= 0.25f;
}

void rotate(QuadRecord* quad, const float centre[2], float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    for (QuadVertex& v : quad->vertices)
    {
        float dx = v.x - centre[0];
        float dy = v.y - centre[1];
        v.x = centre[0] + dx * c + dy * s;
        v.y = centre[1] + dy * c - dx * s;
    }
}

void lerp(QuadVertex* out, const QuadVertex& a, const QuadVertex& b, float t)
{
    out->x = a.x + (b.x - a.x) * t;
    out->y = a.y + (b.y - a.y) * t;
    out->z = a.z + (b.z - a.z) * t;
    out->r = a.r + (b.r - a.r) * t;
    out->g = a.g + (b.g - a.g) * t;
    out->b = a.b + (b.b - a.b) * t;
    out->a = a.a + (b.a - a.a) * t;
}
} // namespace vesk::quil
