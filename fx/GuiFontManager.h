// The font manager: GUI fonts found by file name under "Font/" (the installed language's
// folder first). The extension chooses the kind: ".font" a text font description, ".dif"
// a ".dif" font with its ".tga" texture of the same base name. Missing files, failed
// descriptions and textures that cannot be loaded give no font.
//
//   std::unique_ptr<GuiFont> font = loadGuiFont("KV2031.font");
#pragma once

#include "fx/GuiFont.h"

#include <memory>
#include <string>

namespace vesk::tyr3::fx
{
std::unique_ptr<GuiFont> loadGuiFont(const std::string& fileName);
std::unique_ptr<GuiTextureFont> loadTextureFontDescription(const std::string& fileName);
std::unique_ptr<GuiDifFont> loadDifFont(const std::string& fileName);

// The language folder the fonts are looked for in: the installed language unless a test
// set another (empty puts the installed one back).
std::string guiFontLanguage();
void setGuiFontLanguage(const std::string& language);
} // namespace vesk::tyr3::fx
