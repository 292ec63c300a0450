// Services of other subsystems that the application's graphics side calls: the game and its
// players, the AI, fonts, the dynamic shadow generator and the menu host's loading page.
// Each is a plain function pointer (or a factory of a small interface) that the owning
// subsystem installs at start-up; a null entry means the service is not part of this build
// and the graphics side skips the step.
//
//   kv::graphicsServices().isAiLevel = [] { return game()->isAiLevel(); };
//   kv::graphicsServices().createFont = [] -> kv::TextFont* { return new NewRendFont; };
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;

// A renderer font, as far as the application draws with it.
class TextFont
{
public:
    virtual ~TextFont() = default;
    virtual bool load(const std::string& file) = 0;
    virtual i32 getLineHeight() = 0;
    virtual u32 getColor() = 0;
    virtual void setColor(u32 argb) = 0;
    virtual void drawText(i32 x, i32 y, const std::string& text) = 0;
};

// The dynamic shadow generator (textures and views of the shadows of the world objects).
class ShadowGenerator
{
public:
    virtual ~ShadowGenerator() = default;
    virtual void init(i32 shadowCount) = 0;
    virtual vesk::tyr3::Vec4 getShadowColor() = 0;
    virtual void setShadowColor(const vesk::tyr3::Vec4& color) = 0;
    // Frees its textures and views; the object is deleted afterwards.
    virtual void release() = 0;
};

struct GraphicsServices
{
    // ---- the current game
    bool (*gameExists)() = nullptr;
    i32 (*gameState)() = nullptr;
    bool (*isAiLevel)() = nullptr;
    // The render view of the player of that id, or null when the game does not know it or
    // the player has none.
    vesk::tyr3::rend::IRenderView* (*playerRenderView)(u32 playerId) = nullptr;
    // ---- AI
    void (*setAiViewDistance)(f32 distance) = nullptr;
    // ---- fonts, shadows and the other graphics singletons
    TextFont* (*createFont)() = nullptr;
    ShadowGenerator* (*createShadowGenerator)() = nullptr;
    // The mesh renderer reloads the level's object light-map palette.
    void (*reloadLightmapPalette)() = nullptr;
    // ---- menus
    // Whether a full-screen menu page is up.
    bool (*isFullScreenPage)() = nullptr;
    // The menu host's loading page (percentage, lateness) painted with the first font.
    void (*drawLoadingPage)(f32 percent, f32 lateness, TextFont* font) = nullptr;
    // The menu host paints itself with the first font.
    void (*paintMenu)(TextFont* font) = nullptr;
};

// The process-wide table; every entry starts null.
GraphicsServices& graphicsServices();
} // namespace kv
