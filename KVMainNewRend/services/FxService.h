// A service interface of the program's shell (a higher library implements it and registers it in
// its slot). Implemented by `GuiFxServices` (fx/GuiScreenFont.h).
//
// The graphics singletons the application makes for itself from the effects library: the
// fonts and the dynamic shadow generator. The effects library registers its
// implementation; without it no font and no shadow generator exist, text is not drawn and
// the shadow settings are kept for a later generator.
//
//   IFont* font = fxServices().createFont();
#pragma once

#include "KVMainNewRend/SubsystemSlot.h"

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv
{
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::f32;

// A bitmap font.
class IFont
{
public:
    virtual ~IFont() = default;
    virtual bool load(const std::string& file) = 0;
    virtual i32 getLineHeight() = 0;
    virtual u32 getColor() = 0;
    // All 32 bits set for opaque white.
    virtual void setColor(u32 argb) = 0;
    // Draws a text in screen pixels.
    virtual void drawText(i32 x, i32 y, const std::string& text) = 0;
    // The width of a text in pixels (0 for a font that cannot measure).
    virtual i32 getTextWidth(const std::string&) { return 0; }
    // The glyphs' size factors across and down (1 by 1 at first); a text keeps its corner.
    virtual void setScale(f32 x, f32 y)
    {
        (void)x;
        (void)y;
    }
    virtual f32 getScaleX() { return 1.0f; }
    virtual f32 getScaleY() { return 1.0f; }
};

// The dynamic shadow generator: textures and views of the shadows of the world objects.
class ShadowTextureGenerator
{
public:
    virtual ~ShadowTextureGenerator() = default;
    virtual void init(i32 shadowCount) = 0;
    virtual vesk::tyr3::Vec4 getShadowColor() = 0;
    virtual void setShadowColor(const vesk::tyr3::Vec4& color) = 0;
    // Frees its textures and views; the object is deleted afterwards.
    virtual void release() = 0;
    // The direction towards the light (the sky's sun direction), before every update.
    virtual void setLightDirection(const vesk::tyr3::Vec3& direction) = 0;
    // The frame's shadows: textures re-rendered where needed, then drawn on the current
    // terrain for the main camera's view. Once per rendered frame.
    virtual void update(vesk::tyr3::rend::IRenderView* cameraView) = 0;
    // Shadows drawn since the last call (the statistics overlay); starts again from 0.
    virtual u32 takeAppliedCount() = 0;

    // Read and written by the console as they are: objects nearer than this to the shadow
    // plane are culled, and the fixed-function switch replaces the shadow vertex program.
    vesk::tyr3::f32 cullEpsilon = 0.0f;
    bool useFFPShadowGen = false;
    // Shadow textures re-rendered by the last update.
    u32 renderedCount = 0;
};

class IFxService
{
public:
    virtual ~IFxService() = default;
    // A new font, or null.
    virtual IFont* createFont() = 0;
    // A new shadow generator, or null.
    virtual ShadowTextureGenerator* createShadowGenerator() = 0;
    // The particle effects on or off (the console setting "Debug.enableParticles").
    virtual void setParticlesEnabled(bool on) = 0;
};

class NullFxService final : public IFxService
{
public:
    IFont* createFont() override { return nullptr; }
    ShadowTextureGenerator* createShadowGenerator() override { return nullptr; }
    void setParticlesEnabled(bool) override {}
};

using FxServicesSlot = SubsystemSlot<IFxService, NullFxService>;
inline IFxService& fxServices()
{
    return FxServicesSlot::get();
}
} // namespace kv
