// Styles: a font and the way a data's text is laid out into glyph quads. Styles are
// usually named and shared by many text nodes; the System's default style is "System".
#pragma once

#include "gui/core/Object.h"

namespace vesk::quil
{
class Font;

class Style : public Object
{
    QUIL_CLASS(Style)

    Style() = default;

    const char* getName() const override { return name.get(); }
    bool setName(const char* newName) override { return name.set(newName); }
    // "Font handle", the style's only property.
    bool describe(System* owner, Stream* s) override;
    bool describeForLoad(System* owner, Stream* s) override;

    // The pixel scale from the font (1.0 unless the font is a ".dif" font).
    virtual void prepare(System* owner);

    Font* getFont() const { return font; }
    void setFont(System* owner, Font* newFont);
    float getPixelScale() const { return pixelScale; }

protected:
    Font* font = nullptr;
    QuilName name;
    float pixelScale = 1.0f;
    float inversePixelScale = 1.0f;
};
} // namespace vesk::quil
