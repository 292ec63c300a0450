/*
 * Turns a bare font file name into a GuiFont by searching under "Font/", with the folder named by
 * guiFontLanguage() tried first. loadGuiFont finds the file only to read its extension, then hands
 * the bare name to the matching loader, which searches again for itself. The language is read at
 * each search, so setGuiFontLanguage affects later loads and leaves fonts already made as they
 * are.
 */
#include "fx/GuiFontManager.h"

#include "fx/GuiTexture.h"

#include "KVMainNewRend/Language.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"

namespace vesk::tyr3::fx
{
namespace
{
std::string& fontLanguageOverride()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static std::string language;
    return language;
}

bool fontFileExists(const std::string& path)
{
    io::FileManager* files = io::fileManager();
    return files && files->exists(path);
}

// "Font/<language>/<name>" when it exists, else "Font/<name>" when it exists, else empty.
std::string findFontFile(const std::string& fileName)
{
    const std::string localised = "Font/" + guiFontLanguage() + "/" + fileName;
    if (fontFileExists(localised)) return localised;
    const std::string plain = "Font/" + fileName;
    if (fontFileExists(plain)) return plain;
    return {};
}
} // namespace

std::string guiFontLanguage()
{
    const std::string& language = fontLanguageOverride();
    return language.empty() ? kv::getInstalledLanguageName() : language;
}

void setGuiFontLanguage(const std::string& language)
{
    fontLanguageOverride() = language;
}

std::unique_ptr<GuiFont> loadGuiFont(const std::string& fileName)
{
    const std::string path = findFontFile(fileName);
    if (path.empty()) return nullptr;
    const std::string extension = getFileExtension(path);
    // The loader gets fileName, not path: it adds the "Font/" prefix itself, and a full path would
    // be prefixed twice.
    if (compareNoCase(extension, "font") == 0) return loadTextureFontDescription(fileName);
    if (compareNoCase(extension, "dif") == 0) return loadDifFont(fileName);
    return nullptr;
}

std::unique_ptr<GuiTextureFont> loadTextureFontDescription(const std::string& fileName)
{
    const std::string path = findFontFile(fileName);
    if (path.empty()) return nullptr;
    MemoryFileIStream file(path);
    TextFontDescription description;
    // Nothing has been read from the stream yet, so bytesLeft() is the size of the whole file.
    if (!parseTextFontDescription(file.bytes().data(), file.bytesLeft(), description)) return nullptr;
    return std::make_unique<GuiTextureFont>(fileName, description);
}

std::unique_ptr<GuiDifFont> loadDifFont(const std::string& fileName)
{
    auto data = std::make_unique<DifFontData>(fileName);
    const std::string language = guiFontLanguage();
    std::string folder;
    if (fontFileExists("Font/" + language + "/" + fileName))
        folder = "font/" + language + "/";
    else if (fontFileExists("Font/" + fileName))
        folder = "font/";
    else
        return nullptr;
    // The texture is looked for only in the folder where the ".dif" was found, so a localised font
    // needs its own ".tga" beside it.
    GuiTexture* texture = GuiTexture::create(data->getBaseName() + ".tga", folder, false);
    if (!texture) return nullptr;
    texture->colourise = true;
    return std::make_unique<GuiDifFont>(fileName, texture, std::move(data));
}
} // namespace vesk::tyr3::fx
