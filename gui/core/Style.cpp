#include "gui/core/Style.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"

#include <cstring>

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(Style, "vesk::quil::Style", Object, quilCreate<Style>)

bool Style::describe(System* owner, Stream* s)
{
    if (!Object::describe(owner, s)) return false;
    return s->fontProperty(owner, &font, "Font handle");
}

bool Style::describeForLoad(System* owner, Stream* s)
{
    if (!describe(owner, s)) return false;
    prepare(owner);
    return true;
}

void Style::prepare(System* owner)
{
    const char* fontName = owner ? owner->getFontName(font) : nullptr;
    pixelScale = fontName && std::strstr(fontName, ".dif") ? owner->getFontPixelScale(font) : 1.0f;
    if (!(pixelScale > 0.0f)) pixelScale = 1.0f;
    inversePixelScale = 1.0f / pixelScale;
}

void Style::setFont(System* owner, Font* newFont)
{
    font = newFont;
    prepare(owner);
}
} // namespace vesk::quil
