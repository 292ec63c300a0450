// The application's screen text (the console lines, the loading screen's progress) drawn
// with a GUI font through the quad batcher, in pixels of the current viewport. The effects
// library registers these fonts with the shell (IFxService); the file asked for is looked
// up by its file name with the font manager ("font/KV2031.font" is "KV2031.font" under
// "Font/").
//
//   kv::IFont* font = kv::fxServices().createFont();
//   font->load("font/KV2031.font");
//   font->setColor(0xFFFFFFFF);
//   font->drawText(2, 2, "hello");   // top-left corner of the line
#pragma once

#include "fx/GuiFont.h"
#include "fx/GuiTextLayout.h"

#include "KVMainNewRend/services/FxService.h"

#include <memory>

namespace vesk::tyr3::fx
{
class GuiScreenFont final : public kv::IFont
{
public:
    bool load(const std::string& file) override;
    i32 getLineHeight() override;
    u32 getColor() override { return color; }
    void setColor(u32 argb) override { color = argb; }
    void drawText(i32 x, i32 y, const std::string& text) override;
    // The advance of the text on one line, rounded up.
    i32 getTextWidth(const std::string& text) override;
    // A factor of 0 or less is refused.
    void setScale(f32 x, f32 y) override;
    f32 getScaleX() override { return scaleX; }
    f32 getScaleY() override { return scaleY; }

    // Where the glyphs of a text drawn at (x, y) go.
    void placeText(i32 x, i32 y, const std::string& text, std::vector<PlacedGlyph>& out);
    GuiFont* getFont() const { return font.get(); }

private:
    std::unique_ptr<GuiFont> font;
    float ascent = 0.0f; // tallest glyph above the baseline
    u32 color = 0xFF000000u;
    f32 scaleX = 1.0f;
    f32 scaleY = 1.0f;
};

// The effects services of the shell: screen fonts, the dynamic shadow generator and the
// particles switch.
class GuiFxServices final : public kv::IFxService
{
public:
    kv::IFont* createFont() override { return new GuiScreenFont; }
    kv::ShadowTextureGenerator* createShadowGenerator() override;
    void setParticlesEnabled(bool on) override;
};
} // namespace vesk::tyr3::fx
