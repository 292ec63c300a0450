// TextureManager: the renderer singleton "TextureManager" ("vesk.tyr3.rend.TextureManager.Standard").
//
// It turns texture names into shared textures. A name is held under its base name (the
// separators made '/', the extension cut off); a request for a name not held tries the
// texture cache file, then every handler extension in turn ("<base>.BIK", "<base>.DDS",
// ...), and ends with "texture/defaultTexture". The chosen handler describes the file, the
// renderer creates the texture from the description with the global mip-map settings,
// and the handler fills it. A texture's files are read from the per-user copy of their folder
// when one is there ("user:/" + name: what the program made, such as light maps and
// billboards), else from the install; the texture keeps its name either way. Loaded files
// are watched: a rewritten file is loaded again into the same texture. The precache list
// records what was loaded, with its settings.
//
//   ITexture* t = getTextureManager()->getTexture("Textures/Grass.tga");   // never the same
//   ...                                                                    // name twice loaded
//   t->release();
#pragma once

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/ResourceNames.h"
#include "io/FileChangeManager.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
class TextureManager final : public RefCounted<ITextureManager, io::FileChangeClient>
{
public:
    // Name of the default texture every failed request falls back to.
    static constexpr const char* DefaultTextureName = "texture/defaultTexture";
    // The precache list's file name within the precache folder.
    static constexpr const char* PreCacheFileName = "texturePreCache.dat";

    TextureManager();

    IBase* queryInterface(u32 id) override;

    bool loadInto(const std::string& name, ITexture* texture) override;
    ITexture* getTexture(const std::string& name) override;
    bool saveTexture(const std::string& name, ITexture* texture) override;
    TextureDescription* loadDescription(const std::string& name) override;
    bool reload(const std::string& name) override;
    bool reloadTexture(ITexture* texture) override;
    void reloadAll() override;
    void unload(const std::string& name) override;
    void unloadAll() override;
    bool textureFileExists(const std::string& name) override;
    bool getTextureName(ITexture* texture, std::string& name) override;
    void addHandler(ITextureHandler* handler) override;
    void removeHandler(ITextureHandler* handler) override;
    ITextureHandler* getHandler(const std::string& extension) override;
    void setSkipMipmaps(u32 count) override { skipMipmaps = count; }
    u32 getSkipMipmaps() override;
    void setSkipMipmapsOverride(i32 count) override { skipOverride = count; }
    i32 getSkipMipmapsOverride() override { return skipEnabled ? skipOverride : 0; }
    void setMipmaps(bool on) override { mipmaps = on; }
    bool getMipmaps() override { return mipmaps; }
    void setMipmapFilter(IScaleFilter* filter) override;
    IScaleFilter* getMipmapFilter() override { return mipmapFilter; }
    void setNonPowerOfTwoMode(u32 mode) override { nonPowerOfTwoMode = mode; }
    u32 getNonPowerOfTwoMode() override { return nonPowerOfTwoMode; }
    void writePreCache() override;
    void readPreCache() override;
    void setAlternativePath(const std::string& path) override { alternativePath = path; }
    std::string getAlternativePath() override { return alternativePath; }
    void preloadAll() override;
    void setPreCachePath(const std::string& path) override { preCachePath = path; }
    bool isDisabled() override { return disabled; }
    void setDisabled(bool on) override { disabled = on; }
    void setFormatSubstitution(u32 from, u32 to) override { substitutions[i32(from)] = to; }
    bool getFormatSubstitution(u32 from, u32& to) override;
    void clearFormatSubstitutions() override { substitutions.clear(); }
    bool setSkipMipmapsEnabled(bool on) override;
    bool setPreCacheRecording(bool on) override;

    // A watched file was rewritten: it is loaded again into its texture.
    void onFileChanged(const std::string& path, u32 cookie) override;

    // How many textures the manager holds.
    size_t getTextureCount() const { return textures.size(); }

private:
    // What the manager keeps with each texture for later reloads.
    struct HeldTexture
    {
        ITexture* texture = nullptr; // the manager's reference
        i32 skipOverride = -1;
        bool mipmaps = true;
        u32 nonPowerOfTwoMode = 0;
    };
    using TextureMap = std::map<std::string, HeldTexture, ResourceNameLess>;

    ~TextureManager() override;

    ITexture* loadTexture(const std::string& base, const std::string& extension, ITexture* existing);
    ITexture* loadTextureFile(const std::string& base, const std::string& file, const std::string& extension,
                              ITexture* existing);
    ITexture* loadFromStreamHandler(ITextureHandler* handler, const std::string& base,
                                    const std::string& fullName, ITexture* existing);
    ITexture* createFromDescription(const std::string& base, TextureDescription* description,
                                    ITexture* existing);
    ITexture* createFromCacheFile(const std::string& base);
    ITexture* loadDefaultTexture();
    ITextureHandler* findHandler(const std::string& extension, u32 flags);
    bool fileExists(const std::string& path);
    // The per-user copy of a texture's base path when a file of it is there (the extension
    // given or a handler's), else the base path.
    std::string fileBase(const std::string& base, const std::string& extension);
    io::Stream* openFile(const std::string& path, bool forWriting);
    void watchFile(const std::string& path);
    HeldTexture& registerTexture(const std::string& name, ITexture* texture, u32 preCacheFlags);
    bool reloadInPlace(const std::string& base, ITexture* texture);

    std::vector<ITextureHandler*> handlers;
    TextureMap textures;
    // Missing names already logged, each once.
    std::set<std::string, ResourceNameLess> missingTold;
    std::set<std::string> probeExtensions; // the handlers' extensions, byte order
    i32 skipOverride = -1;
    u32 skipMipmaps = 0;
    bool skipEnabled = true;
    bool mipmaps = true;
    bool disabled = false;
    IScaleFilter* mipmapFilter = nullptr;
    u32 nonPowerOfTwoMode = 0;
    std::string alternativePath;
    std::string preCachePath;
    std::map<i32, u32> substitutions;
    std::map<ITexture*, u32> preCacheRecord; // load flags: 1 mip-maps, 2 skipping enabled
    bool preCacheRecording = true;
    // References that keep precached textures alive until unloadAll.
    std::vector<ITexture*> preCachePins;
    std::set<std::string, ResourceNameLess> watchedFiles;
};
} // namespace vesk::tyr3::rend
