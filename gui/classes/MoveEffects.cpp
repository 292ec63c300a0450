#include "gui/classes/MoveEffects.h"

#include "gui/core/Data.h"
#include "gui/core/Stream.h"

#include <cmath>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(ClipEffect, "vesk::quil::ClipEffect", Effect, quilCreate<ClipEffect>)
QUIL_IMPLEMENT_CLASS(MoveClipEffect, "vesk::quil::MoveClipEffect", ClipEffect, quilCreate<MoveClipEffect>)
QUIL_IMPLEMENT_CLASS(BlendFuncEffect, "vesk::quil::BlendFuncEffect", Effect, quilCreate<BlendFuncEffect>)
QUIL_IMPLEMENT_CLASS(MoveEffect, "vesk::quil::MoveEffect", Effect, quilCreate<MoveEffect>)
QUIL_IMPLEMENT_CLASS(SinMoveEffect, "vesk::quil::SinMoveEffect", MoveEffect, quilCreate<SinMoveEffect>)
QUIL_IMPLEMENT_CLASS(SplitEffect, "vesk::quil::SplitEffect", Effect, quilCreate<SplitEffect>)

namespace
{
float levelOf(const EffectChain* entry)
{
    return entry ? entry->effectLevel : 1.0f;
}

int blendValueAt(int index)
{
    return index >= 0 && index < BlendSourceAlphaSaturate ? index + 1 : 0;
}
} // namespace

// ClipEffect

bool ClipEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && describeRect(s, rect);
}

ClipRect ClipEffect::clipFor(const EffectChain*) const
{
    return {rect[0], rect[1], rect[2], rect[3]};
}

bool ClipEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                            EffectChain* entry)
{
    const ClipRect own = clipFor(entry);
    const ClipRect* previous = quad->clip;
    quad->clip = &own;
    bool ok = Effect::paintGlyph(owner, character, font, position, quad, entry);
    quad->clip = previous;
    return ok;
}

bool ClipEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    const ClipRect own = clipFor(entry);
    const ClipRect* previous = quad->clip;
    quad->clip = &own;
    bool ok = Effect::paintQuad(owner, picture, quad, entry);
    quad->clip = previous;
    return ok;
}

// MoveClipEffect

bool MoveClipEffect::describe(System* owner, Stream* s)
{
    return ClipEffect::describe(owner, s) && s->floatProperty(&moveLength, "Move length") &&
           s->floatProperty(&moveDirection, "Move direction");
}

ClipRect MoveClipEffect::clipFor(const EffectChain* entry) const
{
    const float d = (1.0f - levelOf(entry)) * moveLength;
    return {rect[0] - std::cos(moveDirection) * d, rect[1] + std::sin(moveDirection) * d, rect[2], rect[3]};
}

// BlendFuncEffect

const char* blendFuncName(int factor)
{
    const char* name = blendFactorName(factor);
    return name ? name : "";
}

bool BlendFuncEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) &&
           s->enumProperty(&sourceBlend, &blendValueAt, &blendFuncName, "Source blend func") &&
           s->enumProperty(&destBlend, &blendValueAt, &blendFuncName, "Destination blend func");
}

bool BlendFuncEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                                 EffectChain* entry)
{
    quad->sourceBlend = sourceBlend;
    quad->destBlend = destBlend;
    return Effect::paintGlyph(owner, character, font, position, quad, entry);
}

bool BlendFuncEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    quad->sourceBlend = sourceBlend;
    quad->destBlend = destBlend;
    return Effect::paintQuad(owner, picture, quad, entry);
}

// MoveEffect

MoveEffect::~MoveEffect() = default;

bool MoveEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && s->dataProperty(owner, &moveLength, "Move length") &&
           s->dataProperty(owner, &moveDirection, "Move direction");
}

float MoveEffect::distance(float effectLevel, float length) const
{
    return (1.0f - effectLevel) * length;
}

const ClipRect* MoveEffect::move(System* owner, QuadRecord* quad, const EffectChain* entry,
                                 ClipRect& storage) const
{
    const float length = moveLength ? moveLength->getFloat(owner) : 0.0f;
    const float direction = moveDirection ? moveDirection->getFloat(owner) : 0.0f;
    const float d = distance(levelOf(entry), length);
    const float dx = -std::cos(direction) * d, dy = std::sin(direction) * d;
    for (QuadVertex& v : quad->vertices)
    {
        v.x += dx;
        v.y += dy;
    }
    const ClipRect* previous = quad->clip;
    if (previous)
    {
        storage = *previous;
        storage.x += dx;
        storage.y += dy;
        quad->clip = &storage;
    }
    return previous;
}

bool MoveEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                            EffectChain* entry)
{
    ClipRect storage;
    const ClipRect* previous = move(owner, quad, entry, storage);
    bool ok = Effect::paintGlyph(owner, character, font, position, quad, entry);
    quad->clip = previous;
    return ok;
}

bool MoveEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    ClipRect storage;
    const ClipRect* previous = move(owner, quad, entry, storage);
    bool ok = Effect::paintQuad(owner, picture, quad, entry);
    quad->clip = previous;
    return ok;
}

float SinMoveEffect::distance(float effectLevel, float length) const
{
    return (1.0f - std::sin(effectLevel * 1.57075f)) * length;
}

// SplitEffect

SplitEffect::~SplitEffect() = default;

bool SplitEffect::describe(System* owner, Stream* s)
{
    return Effect::describe(owner, s) && s->effectProperty(owner, &effect1, "Effect 1") &&
           s->effectProperty(owner, &effect2, "Effect 2");
}

bool SplitEffect::update(System* owner, float dt)
{
    return Effect::update(owner, dt) && updateEffect(effect1, owner, dt) && updateEffect(effect2, owner, dt);
}

EffectChain* SplitEffect::split(EffectChain* entry, EffectChain storage[2]) const
{
    const EffectChain own = entry ? *entry : EffectChain{};
    EffectChain* outer = own.next;
    EffectChain* handTo = outer;
    for (Effect* effect : {effect1, effect2})
    {
        if (!effect) continue;
        EffectChain& made = effect == effect1 ? storage[0] : storage[1];
        made = own;
        made.next = handTo;
        made.effect = effect;
        handTo = &made;
    }
    return handTo;
}

bool SplitEffect::paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                             EffectChain* entry)
{
    EffectChain storage[2];
    return EffectChain::paintGlyph(split(entry, storage), owner, character, font, position, quad);
}

bool SplitEffect::paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry)
{
    EffectChain storage[2];
    return EffectChain::paintQuad(split(entry, storage), owner, picture, quad);
}
} // namespace vesk::quil
