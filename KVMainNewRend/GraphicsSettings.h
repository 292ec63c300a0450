// The rendering settings of the application graphics object: view distance and fog, the
// sun light and the ambient and fog colours, the mip-map bias and the draw switches. The
// console objects `renderer` and `game` reach them through the application's accessors;
// the frame render and the player views read them.
//
//   GraphicsSettings& s = graphicsSide->settings;
//   s.setViewDistance(300.0f);          // fog 25 .. 250, the local players' far planes
//   s.setFogColor(Vec3(1, 0.5f, 0));    // stored as 0x00FF7F00
//
// Colours given as Vec3 are kept as 0x00RRGGBB: each component times 255, truncated, low eight
// bits; read back as byte / 255.
#pragma once

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "foundation/Types.h"

#include <vector>

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;
using vesk::tyr3::rend::Color32;
using vesk::tyr3::rend::LightDesc;

// 0x00RRGGBB of a colour: components x 255, truncated, low eight bits each.
u32 packColor(const Vec3& color);
Vec3 unpackColor(u32 packed);
// The negated sun direction, normalised (left as it is when already of unit length, zero
// when of zero length).
Vec3 sunLightDirection(const Vec3& skySunDirection);

class GraphicsSettings
{
public:
    GraphicsSettings();

    // View distance: the far plane of every local player's view and the fog follow it.
    void setViewDistance(f32 distance, const std::vector<u32>& localPlayers);
    f32 getViewDistance() const { return viewDistance; }
    // Accepted only below the view distance (and, for the start, below the fog end).
    void setFogStart(f32 value);
    f32 getFogStart() const { return fogStart; }
    void setFogEnd(f32 value);
    f32 getFogEnd() const { return fogEnd; }
    void setMipMapBias(f32 value) { mipMapBias = value; }
    f32 getMipMapBias() const { return mipMapBias; }
    void setVertexFogEnable(bool on) { fogEnable = on; }
    bool getVertexFogEnable() const { return fogEnable; }
    void setFogColor(const Vec3& color) { fogColor = Color32(packColor(color)); }
    Vec3 getFogColor() const { return unpackColor(fogColor.value); }
    void setGlobalAmbientColor(f32 red, f32 green, f32 blue)
    {
        ambientColor = Color32(packColor({red, green, blue}));
    }
    Vec3 getGlobalAmbientColor() const { return unpackColor(ambientColor.value); }
    void setDiffuseColor(const Vec3& c) { sunLight.diffuse = c; }
    Vec3 getDiffuseColor() const { return sunLight.diffuse; }
    void setSpecularColor(const Vec3& c) { sunLight.specular = c; }
    Vec3 getSpecularColor() const { return sunLight.specular; }
    void setAmbientColor(const Vec3& c) { sunLight.ambient = c; }
    Vec3 getAmbientColor() const { return sunLight.ambient; }

    // Draw switches.
    bool extrapolateFrame = true;
    bool drawObjects = true;
    bool drawTransparentObjects = true;
    bool drawOpaqueObjects = true;
    bool drawTrees = true;
    bool drawTerrain = true;
    bool drawTranslucent = true;
    bool drawSky = true;
    bool wireframe = false;
    // The world-border camera check of the player views.
    bool cameraCheck = false;

    LightDesc sunLight;
    Color32 ambientColor{0xFFFFFFFFu};
    // Also the colour a frame is cleared to.
    Color32 fogColor{0xFFFFFFFFu};
    bool fogEnable = false;
    f32 mipMapBias = 0.0f;
    i32 numberOfActiveShadows = 10;
    bool useDynamicEnvmap = true;
    i32 coverPlaneRemovalHeight = 150;
    // The AI view distance follows the view distance and the fog on an AI level.
    void updateAiDistance();

private:
    f32 viewDistance = 500.0f;
    f32 fogStart = 75.0f;
    f32 fogEnd = 500.0f;
};

// The AI view distance for a view distance and fog range: V - 0.33 (high - low), at least V / 2.
f32 aiViewDistanceFor(f32 viewDistance, f32 fogStart, f32 fogEnd);
} // namespace kv
