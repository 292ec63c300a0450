// Effects and the quads they change. Nodes describe each quad they draw (a picture, or a
// glyph of a text) in a QuadRecord and hand it to the effect chain their parents built:
// every Effect on the way, innermost first, may change the record and hands it on; at the
// end the System draws it. Chain entries live on the stack of the painting nodes.
#pragma once

#include "gui/core/Node.h"

namespace vesk::quil
{
class Effect;
class Font;
class Picture;

struct QuadVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// Blend factors of blend effects and quad records (the quad batcher's numbering).
enum BlendFactor : int
{
    BlendError = 0,
    BlendZero = 1,
    BlendOne = 2,
    BlendSourceColor = 3,
    BlendOneMinusSourceColor = 4,
    BlendDestColor = 5,
    BlendOneMinusDestColor = 6,
    BlendSourceAlpha = 7,
    BlendOneMinusSourceAlpha = 8,
    BlendDestAlpha = 9,
    BlendOneMinusDestAlpha = 10,
    BlendSourceAlphaSaturate = 11,
};
// "ERROR", "Zero" ... "Source alpha saturate"; null outside 0 to 11.
const char* blendFactorName(int factor);

// One quad and its render settings. Compare functions: -1 off; 1 never, 2 less, 3 equal,
// 4 less or equal, 5 not equal, 6 greater, 7 greater or equal, anything else always.
struct QuadRecord
{
    const ClipRect* clip = nullptr;
    u8 blending = 1;
    int sourceBlend = BlendSourceAlpha;
    int destBlend = BlendOneMinusSourceAlpha;
    int alphaCompare = -1;
    int depthCompare = -1;
    u8 alphaReference = 0;
    // Top-left, top-right, bottom-right, bottom-left.
    QuadVertex vertices[4];

    QuadRecord() = default;
    // A white quad spanning the frame, at its depth, with the default settings.
    QuadRecord(const Frame& frame, const ClipRect* clip);
};

// The metrics of one glyph, filled by the System for a character and a font.
struct GlyphInfo
{
    float leftSpace = 0.0f;
    float width = 0.0f;
    float rightSpace = 0.0f;
    float height = 0.0f;
    float baselineOffset = 0.0f;
};

// One entry of the effect chain; the default values are the System's top entry.
struct EffectChain
{
    EffectChain* next = nullptr;
    Effect* effect = nullptr;
    // +1.0 while a page shows, -1.0 while it hides.
    float direction = 0.0f;
    float showLevel = 1.0f;
    // Where the look is moving (an interaction state's blend rate, or a cull node's +-1).
    float blendRate = 0.0f;
    float blend = 1.0f;
    // How strongly the entry's effect applies.
    float effectLevel = 1.0f;

    // Hand the quad to the first effect from the entry outwards, or draw it.
    static bool paintQuad(EffectChain* entry, System* owner, Picture* picture, QuadRecord* quad);
    static bool paintGlyph(EffectChain* entry, System* owner, int character, Font* font, int position,
                           QuadRecord* quad);
};

class Effect : public Object
{
    QUIL_CLASS(Effect)

    // The effect's time step; true.
    virtual bool update(System* owner, float dt);
    // Change the record, then hand it on (the base only hands it on).
    virtual bool paintGlyph(System* owner, int character, Font* font, int position, QuadRecord* quad,
                            EffectChain* entry);
    virtual bool paintQuad(System* owner, Picture* picture, QuadRecord* quad, EffectChain* entry);
};

// update of an effect that may be null (success).
bool updateEffect(Effect* effect, System* owner, float dt);

// Shared value descriptions: "Red", "Green", "Blue", "Alpha"; two named floats; "X", "Y",
// "Width", "Height".
bool describeColor(Stream* s, float color[4]);
bool describePair(Stream* s, float pair[2], const char* name1, const char* name2);
bool describeRect(Stream* s, float rect[4]);

// Quad helpers of transform effects: the mean vertex position, a rotation about a centre
// (radians) and a blend of seven-float vertices.
void getCenter(const QuadRecord* quad, float out[3]);
void rotate(QuadRecord* quad, const float centre[2], float angle);
void lerp(QuadVertex* out, const QuadVertex& a, const QuadVertex& b, float t);
} // namespace vesk::quil
