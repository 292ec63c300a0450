/*
 * Hands out textures by name and keeps one reference to each in a map keyed by the name without
 * extension. A name not yet held is looked for in the cache file, then among the files the
 * handlers read, and last replaced by the default texture. For stream handlers the file is
 * described, the renderer makes a texture to fit, and the handler fills it. Mip-map, skip and size
 * settings are members that loading reads, so code that changes them for one load has to put them
 * back. The precache list stores names and flags of registered textures so that they can be loaded
 * again later.
 */
#include "ENGINE/RendPCDX8/TextureManager.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"
#include "io/CacheManager.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "io/Stream.h"

#include <algorithm>

namespace vesk::tyr3::rend
{
namespace
{
// readPreCache accepts this number alone, so a change to the entry layout needs a new one.
constexpr u32 PreCacheVersion = 1;
// Bits of an entry's flags: the state of mipmaps and skipEnabled when the texture was registered.
// A value of 3 means both were on.
constexpr u32 PreCacheMipmaps = 1;
constexpr u32 PreCacheSkipping = 2;
// Precache entries are untrusted: longer names are refused.
constexpr u32 MaxPreCacheNameLength = 1024;
// Conditions for findHandler; 0 asks for neither.
constexpr u32 HandlerCanLoad = 2;
constexpr u32 HandlerCanSave = 4;
constexpr u32 LargestTextureEdge = 4096;

// A power of two has one bit set, so size & (size - 1) is 0: 256 & 255 gives 0, 300 & 299 gives
// 296. Zero would pass that test too, which is why the range is checked first.
bool isTextureEdge(u32 size)
{
    return size >= 1 && size <= LargestTextureEdge && (size & (size - 1)) == 0;
}

// Rounds up: 300 gives 512, 256 stays 256 and 0 gives 1. Doubling stops at 0x80000000, since one
// more shift would wrap p to 0 and the loop would not end.
u32 nextPowerOfTwo(u32 size)
{
    u32 p = 1;
    while (p < size && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Restores a bool when it goes out of scope.
class SavedFlag
{
public:
    // The value is saved here, so the flag must be changed after this object is made, and the flag
    // must outlive it.
    explicit SavedFlag(bool& flag) : flag(flag), saved(flag) {}
    ~SavedFlag() { flag = saved; }
    SavedFlag(const SavedFlag&) = delete;
    SavedFlag& operator=(const SavedFlag&) = delete;

private:
    bool& flag;
    bool saved;
};
} // namespace

// Prefers the registered default filter and falls back to the averaging one. The result may still
// be null, so users of mipmapFilter test it first.
TextureManager::TextureManager()
{
    IBase* filter = classRegistry().createDefaultInstance(IScaleFilter::IID);
    if (!filter) filter = classRegistry().createInstance(CLSID_AverageMipmapFilter, IScaleFilter::IID);
    mipmapFilter = interfaceCast<IScaleFilter>(filter);
}

TextureManager::~TextureManager()
{
    unloadAll();
    for (ITextureHandler* handler : handlers)
        handler->release();
    handlers.clear();
    if (mipmapFilter) mipmapFilter->release();
}

IBase* TextureManager::queryInterface(u32 id)
{
    // The cast chooses which base the returned pointer refers to; it has to be the one the caller
    // asked for by id.
    if (id == IBase::IID || id == ITextureManager::IID) return static_cast<ITextureManager*>(this);
    if (id == IID_IFileChangeListener) return static_cast<io::FileChangeClient*>(this);
    return nullptr;
}

// ---- files ----

bool TextureManager::fileExists(const std::string& path)
{
    io::FileManager* files = io::fileManager();
    return files && files->exists(path);
}

// Chooses between the install name and its per-user copy, both without extension. The asked
// extension is tried first, then those of the handlers, and a result that differs from base counts
// as a hit. A base without a folder part skips the folder shortcut and goes straight to the
// probes.
std::string TextureManager::fileBase(const std::string& base, const std::string& extension)
{
    // What the program made (light maps, billboards) lies in the per-user copy of its folder;
    // most folders have none, which one look tells.
    const std::size_t slash = base.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : base.substr(0, slash);
    if (!folder.empty() && io::perUserReadPath(folder) == folder) return base;
    if (!extension.empty())
        if (std::string user = io::perUserReadPath(base, "." + extension); user != base) return user;
    for (const std::string& probe : probeExtensions)
        if (std::string user = io::perUserReadPath(base, "." + probe); user != base) return user;
    return base;
}

io::Stream* TextureManager::openFile(const std::string& path, bool forWriting)
{
    io::FileManager* files = io::fileManager();
    if (!files) return nullptr;
    return forWriting ? files->open(path, io::CreateAlways, io::Write, 0)
                      : files->open(path, io::OpenExisting, io::Read, 0);
}

// A path is remembered only after the watch was accepted, so a failed one is tried again at the
// next load and a reload adds no second watch.
void TextureManager::watchFile(const std::string& path)
{
    io::FileChangeManager* changes = io::fileChangeManager();
    if (!changes || watchedFiles.contains(path)) return;
    if (changes->addWatch(static_cast<io::FileChangeClient*>(this), path, 0)) watchedFiles.insert(path);
}

void TextureManager::onFileChanged(const std::string& path, u32)
{
    // A per-user copy's file stands for the texture of the install name.
    const std::string user = io::perUserPath("");
    // Cuts the per-user root off so that the rest can match a name in the map: with root "u/", the
    // path "u/maps/a.dds" becomes "maps/a.dds". The length test keeps a path that is just the root
    // from becoming an empty name.
    reload(path.size() > user.size() && equalsNoCaseN(path, user, u32(user.size())) ? path.substr(user.size())
                                                                                    : path);
}

// ---- handlers ----

void TextureManager::addHandler(ITextureHandler* handler)
{
    if (!handler) return;
    // The list holds its own reference, given back by removeHandler or the destructor.
    handler->addRef();
    handlers.push_back(handler);
    // File searches walk this set, so files with the handler's extension are found only from here
    // on.
    probeExtensions.insert(handler->getExtension());
}

void TextureManager::removeHandler(ITextureHandler* handler)
{
    auto it = std::find(handlers.begin(), handlers.end(), handler);
    if (it == handlers.end()) return;
    handlers.erase(it);
    // The extension is read before the release below, which may destroy the handler.
    probeExtensions.erase(handler->getExtension());
    handler->release();
}

ITextureHandler* TextureManager::getHandler(const std::string& extension)
{
    for (ITextureHandler* handler : handlers)
        if (equalsNoCase(handler->getExtension(), extension)) return handler;
    return nullptr;
}

// Matches by substring and takes the first fit in the order of adding: "TG" finds a "TGA" handler,
// and an empty extension matches whichever comes first. Only the request is upper-cased, so
// handlers have to report upper case. getHandler compares the whole extension instead.
ITextureHandler* TextureManager::findHandler(const std::string& extension, u32 flags)
{
    const std::string upper = toUpper(extension.c_str());
    for (ITextureHandler* handler : handlers)
    {
        if (handler->getExtension().find(upper) == std::string::npos) continue;
        if ((flags & HandlerCanLoad) && !handler->canLoad()) continue;
        if ((flags & HandlerCanSave) && !handler->canSave()) continue;
        return handler;
    }
    return nullptr;
}

// ---- settings ----

u32 TextureManager::getSkipMipmaps()
{
    if (!skipEnabled) return 0;
    // -1 means no override, so an override of 0 still counts and asks for full detail.
    return skipOverride != -1 ? u32(skipOverride) : skipMipmaps;
}

void TextureManager::setMipmapFilter(IScaleFilter* filter)
{
    // The new reference is taken before the old one goes, so setting the current filter again does
    // not destroy it.
    if (filter) filter->addRef();
    if (mipmapFilter) mipmapFilter->release();
    mipmapFilter = filter;
}

// On a miss, to keeps its value and the result is false.
bool TextureManager::getFormatSubstitution(u32 from, u32& to)
{
    auto it = substitutions.find(i32(from));
    if (it == substitutions.end()) return false;
    to = it->second;
    return true;
}

// Returns the old setting so that a caller can restore it afterwards.
bool TextureManager::setSkipMipmapsEnabled(bool on)
{
    const bool previous = skipEnabled;
    skipEnabled = on;
    return previous;
}

bool TextureManager::setPreCacheRecording(bool on)
{
    const bool previous = preCacheRecording;
    preCacheRecording = on;
    return previous;
}

// ---- loading ----

ITexture* TextureManager::createFromCacheFile(const std::string& base)
{
    io::CacheManager* cache = io::cacheManager();
    IRenderer* renderer = getRenderer();
    // Null is no error here: getTexture and loadDefaultTexture go on to the texture files.
    if (!cache || !renderer || !io::isSafeCacheName(base)) return nullptr;
    io::AsyncStream* file = cache->openCacheFile(base);
    if (!file) return nullptr;
    ITexture* texture = nullptr;
    if (io::Stream* stream = queryInterfaceAs<io::Stream>(file))
        texture = renderer->createTextureFromCache(stream, base);
    file->release();
    return texture;
}

// Makes a texture to fit the description but puts no pixels in it. The description stays the
// caller's. Only the 2D branch passes existing on, so volumes and cubes are made anew.
ITexture* TextureManager::createFromDescription(const std::string& base, TextureDescription* description,
                                                ITexture* existing)
{
    IRenderer* renderer = getRenderer();
    if (!renderer) return nullptr;
    u32 flags = TexFlagManaged;
    u32 format = description->getFormat();
    // One variable serves as input and output. This works because the input is taken by value and
    // a miss leaves the output alone.
    getFormatSubstitution(format, format);
    u32 levels = description->getLevels();
    // A one-level file gets a full chain, filled by mip-map generation, only when the filter
    // can fill it: the levels of a format it does not average (compressed ones) would stay
    // empty and draw black wherever the texture is seen small.
    if (levels == 1 && mipmapFilter && mipmapFilter->fillsFormat(format)) levels = 0;
    // Comes after the full-chain rule so that switched-off mip maps win: a one-level file may go
    // from 1 to 0 and back to 1 here.
    if (!mipmaps) levels = 1;

    if (description->queryInterface(IID_ITextureDescription2D))
    {
        u32 width = description->getWidth(), height = description->getHeight();
        if (!isTextureEdge(width) || !isTextureEdge(height))
        {
            // A 300x200 file stays 300x200 in mode 5 and becomes 512x256 in mode 4. In other modes
            // it is refused, and loadTexture goes on to the next extension.
            if (nonPowerOfTwoMode == 5)
            {
                // Kept as it is: the texture list takes such sizes only in system memory.
                flags = TexFlagManaged | TexFlagNoMipmaps | TexFlagSystemMemory;
                levels = 1;
            }
            else if (nonPowerOfTwoMode == 4)
            {
                if (!isTextureEdge(width)) width = nextPowerOfTwo(width);
                if (!isTextureEdge(height)) height = nextPowerOfTwo(height);
            }
            else
            {
                return nullptr;
            }
        }
        return renderer->createTexture(width, height, levels, format, flags, base, existing);
    }
    // Volumes take the level count of the file itself, so neither the full-chain rule nor the
    // mipmaps setting reaches them.
    if (description->queryInterface(IID_ITextureDescriptionVolume))
        return renderer->createVolumeTexture(description->getWidth(), description->getHeight(),
                                             description->getDepth(), description->getLevels(), format,
                                             TexFlagManaged, base);
    if (description->queryInterface(IID_ITextureDescriptionCube))
        return renderer->createCubeTexture(description->getWidth(), levels, format, TexFlagManaged, base);
    return nullptr;
}

// Returns a new texture with its creation reference, or existing when the renderer filled that
// one. In the second case no reference is counted for the caller, which reloadInPlace relies on as
// well.
ITexture* TextureManager::loadFromStreamHandler(ITextureHandler* handler, const std::string& base,
                                                const std::string& fullName, ITexture* existing)
{
    io::Stream* stream = nullptr;
    if (!alternativePath.empty())
    {
        // Only the last part of the name is tried in the alternative folder, separator included:
        // "maps\brick.dds" is opened as alternativePath + "\brick.dds". When that fails, the full
        // name is opened below.
        size_t separator = fullName.rfind('\\');
        if (separator == std::string::npos) separator = fullName.rfind('/');
        stream = openFile(alternativePath +
                              (separator == std::string::npos ? fullName : fullName.substr(separator)),
                          false);
    }
    if (!stream) stream = openFile(fullName, false);
    if (!stream) return nullptr;
    TextureDescription* description = handler->describe(*stream);
    if (!description)
    {
        stream->release();
        return nullptr;
    }
    // describe has moved the read position, and load needs the file from its start.
    stream->seek(0, 0);
    ITexture* texture = createFromDescription(base, description, existing);
    description->release();
    if (texture && !handler->load(*stream, texture))
    {
        // A texture reloaded in place stays the holder's.
        if (texture != existing) texture->release();
        texture = nullptr;
    }
    stream->release();
    return texture;
}

ITexture* TextureManager::loadTextureFile(const std::string& base, const std::string& file,
                                          const std::string& extension, ITexture* existing)
{
    if (disabled) return nullptr;
    const std::string fullName = file + "." + extension;
    ITextureHandler* handler = findHandler(extension, 0);
    if (!handler) return nullptr;
    ContentFileScope reading(fullName);
    // Makers are asked first because a handler built on TextureHandlerBase also answers the stream
    // id, while a maker refuses the stream operations.
    if (ITextureMakerHandler* maker = queryInterfaceAs<ITextureMakerHandler>(handler))
        return maker->createTexture(fullName);
    if (handler->queryInterface(IID_ITextureHandlerStream))
        return loadFromStreamHandler(handler, base, fullName, existing);
    ITextureNameHandler* named = queryInterfaceAs<ITextureNameHandler>(handler);
    if (!named) return nullptr;
    TextureDescription* description = named->describe(fullName);
    if (!description) return nullptr;
    // No existing texture is passed, so a reload through a name handler yields a new texture,
    // which reloadInPlace lets go again.
    ITexture* texture = createFromDescription(base, description, nullptr);
    description->release();
    if (texture && !named->load(fullName, texture))
    {
        texture->release();
        texture = nullptr;
    }
    return texture;
}

// Apart from "rcm", the extension only helps fileBase find a per-user copy. The search itself runs
// through the handlers' extensions, so asking for "tga" may load a dds file. A file that exists
// but fails to load does not end the search.
ITexture* TextureManager::loadTexture(const std::string& base, const std::string& extension,
                                      ITexture* existing)
{
    const std::string file = fileBase(base, extension);
    if (extension == "rcm")
    {
        if (ITexture* texture = loadTextureFile(base, file, "rcm", existing)) return texture;
    }
    for (const std::string& probe : probeExtensions)
    {
        const std::string path = file + "." + probe;
        if (!fileExists(path)) continue;
        if (ITexture* texture = loadTextureFile(base, file, probe, existing))
        {
            watchFile(path);
            return texture;
        }
    }
    return nullptr;
}

ITexture* TextureManager::loadDefaultTexture()
{
    // A caller may have turned mip maps off for its own texture; the default one is loaded with
    // them on, and the old value returns on either exit.
    SavedFlag savedMipmaps(mipmaps);
    mipmaps = true;
    if (ITexture* texture = createFromCacheFile(DefaultTextureName)) return texture;
    return loadTexture(DefaultTextureName, "dds", nullptr);
}

// Takes over the caller's reference and releases a different texture held under the same name. The
// current settings are stored beside it, because reloadAll has to load the texture under the same
// ones.
TextureManager::HeldTexture& TextureManager::registerTexture(const std::string& name, ITexture* texture,
                                                             u32 preCacheFlags)
{
    if (preCacheRecording) preCacheRecord[texture] = preCacheFlags;
    HeldTexture& held = textures[name];
    if (held.texture && held.texture != texture) held.texture->release();
    held.texture = texture;
    held.skipOverride = skipOverride;
    held.mipmaps = mipmaps;
    held.nonPowerOfTwoMode = nonPowerOfTwoMode;
    return held;
}

// The result carries one reference for the caller. The extension takes no part in the key, so
// "a.tga" and "a.dds" share an entry. Null comes back when loading is disabled, the base name is
// empty or even the default texture fails.
ITexture* TextureManager::getTexture(const std::string& name)
{
    if (disabled) return nullptr;
    std::string base, extension;
    splitResourceName(name, base, extension);
    if (base.empty()) return nullptr;
    auto found = textures.find(base);
    if (found != textures.end())
    {
        found->second.texture->addRef();
        return found->second.texture;
    }

    // Switches to the default's name when that is loaded instead. A missing name therefore gets no
    // entry, and the next request for it searches the files again.
    std::string heldName = base;
    ITexture* texture = createFromCacheFile(base);
    if (!texture)
    {
        SavedFlag savedMipmaps(mipmaps);
        IRenderer* renderer = getRenderer();
        // Textures asked for as rcm get a single level when the renderer lacks mip-mapped cube
        // maps. The setting is restored at the end of this block, before registerTexture stores
        // it.
        if (equalsNoCase(extension, "rcm") && renderer && !renderer->supportsMipCubeMaps()) mipmaps = false;
        texture = loadTexture(base, extension, nullptr);
    }
    if (!texture)
    {
        // insert tells whether the name is new, so a missing texture that is asked for repeatedly
        // is logged once.
        if (missingTold.insert(base).second)
            KV_LOG_AT(LogWarning) << "Texture " << base << " not found: the default texture stands in";
        auto held = textures.find(DefaultTextureName);
        if (held != textures.end())
        {
            held->second.texture->addRef();
            return held->second.texture;
        }
        texture = loadDefaultTexture();
        if (!texture) return nullptr;
        heldName = DefaultTextureName;
    }
    registerTexture(heldName, texture,
                    (skipEnabled ? PreCacheSkipping : 0) | (mipmaps ? PreCacheMipmaps : 0));
    texture->addRef(); // the caller's; the map keeps the creation reference
    return texture;
}

// Fills a texture the caller already has. No description is made and the map is not touched, so
// nothing here adapts the texture's size or format to the file.
bool TextureManager::loadInto(const std::string& name, ITexture* texture)
{
    std::string base, extension;
    splitResourceName(name, base, extension);
    base = fileBase(base, extension);
    // The named file when it is there, else the first that a handler reads.
    const bool asNamed = !extension.empty() && fileExists(base + "." + extension);
    for (const std::string& probe : probeExtensions)
    {
        if (asNamed) break;
        if (fileExists(base + "." + probe))
        {
            extension = probe;
            break;
        }
    }
    ITextureHandler* handler = findHandler(extension, 0);
    if (!handler || !texture) return false;
    const std::string fullName = base + "." + extension;
    ContentFileScope reading(fullName);
    if (ITextureNameHandler* named = queryInterfaceAs<ITextureNameHandler>(handler))
        return named->load(fullName, texture);
    if (!handler->queryInterface(IID_ITextureHandlerStream)) return false;
    io::Stream* stream = openFile(fullName, false);
    if (!stream) return false;
    const bool loaded = handler->load(*stream, texture);
    stream->release();
    return loaded;
}

bool TextureManager::saveTexture(const std::string& name, ITexture* texture)
{
    ITextureHandler* handler = findHandler(getFileExtension(name), HandlerCanSave);
    if (!handler || !texture) return false;
    if (ITextureNameHandler* named = queryInterfaceAs<ITextureNameHandler>(handler))
        return named->save(name, texture);
    if (!handler->queryInterface(IID_ITextureHandlerStream)) return false;
    // Opened only once a handler that can save is known, since CreateAlways would replace a file
    // that is already there.
    io::Stream* stream = openFile(name, true);
    if (!stream) return false;
    const bool saved = handler->save(*stream, texture);
    stream->release();
    return saved;
}

// Goes by the name's own extension and probes no others. The caller gets the description's one
// reference.
TextureDescription* TextureManager::loadDescription(const std::string& named)
{
    const std::string name = io::perUserReadPath(named);
    ITextureHandler* handler = findHandler(getFileExtension(name), 0);
    if (!handler) return nullptr;
    if (ITextureNameHandler* named = queryInterfaceAs<ITextureNameHandler>(handler))
        return named->describe(name);
    if (handler->queryInterface(IID_ITextureHandlerStream))
    {
        io::Stream* stream = openFile(name, false);
        if (!stream) return nullptr;
        TextureDescription* description = handler->describe(*stream);
        stream->release();
        return description;
    }
    if (ITextureMakerHandler* maker = queryInterfaceAs<ITextureMakerHandler>(handler))
        return maker->describe(name);
    return nullptr;
}

// ---- reloading and unloading ----

bool TextureManager::reloadInPlace(const std::string& base, ITexture* texture)
{
    // Passing the texture as existing asks for the same object to be filled again, so that its
    // holders see the new pixels without fetching it anew. The empty extension leaves the choice
    // of file to the probes.
    ITexture* loaded = loadTexture(base, "", texture);
    if (!loaded) return false;
    if (loaded == texture) return true;
    loaded->release(); // only 2D textures can be filled again in place
    return false;
}

// False for a name that is not held, so a change to a file whose texture was unloaded has no
// effect.
bool TextureManager::reload(const std::string& name)
{
    std::string base, extension;
    splitResourceName(name, base, extension);
    auto found = textures.find(base);
    if (found == textures.end()) return false;
    return reloadInPlace(found->first, found->second.texture);
}

bool TextureManager::reloadTexture(ITexture* texture)
{
    for (auto& [name, held] : textures)
        if (held.texture == texture) return reloadInPlace(name, texture);
    return false;
}

void TextureManager::reloadAll()
{
    const u32 savedSkip = skipMipmaps;
    const bool savedMipmaps = mipmaps;
    const u32 savedMode = nonPowerOfTwoMode;
    for (auto& [name, held] : textures)
    {
        // Textures registered with mip maps off, menu textures and object light maps keep the
        // pixels they have.
        if (!held.mipmaps) continue;
        if (equalsNoCaseN(name, "menu", 4) || name.find("ObjectLightmaps") != std::string::npos) continue;
        // -1 means the texture followed the general count. With skipMipmaps at 1, an entry that
        // stored 2 sets it to 2 and one that stored -1 puts it back to 1.
        skipMipmaps = held.skipOverride == -1 ? savedSkip : u32(held.skipOverride);
        mipmaps = held.mipmaps;
        nonPowerOfTwoMode = held.nonPowerOfTwoMode;
        reloadInPlace(name, held.texture);
    }
    skipMipmaps = savedSkip;
    mipmaps = savedMipmaps;
    nonPowerOfTwoMode = savedMode;
}

// Gives up the map's reference only. Users and the precache pins may keep the texture alive, and
// the next getTexture for the name loads another one.
void TextureManager::unload(const std::string& name)
{
    std::string base, extension;
    splitResourceName(name, base, extension);
    auto found = textures.find(base);
    if (found == textures.end()) return;
    ITexture* texture = found->second.texture;
    // The record is keyed by pointer, so an entry left behind could match a later texture at the
    // same address.
    preCacheRecord.erase(texture);
    textures.erase(found);
    texture->release();
}

void TextureManager::unloadAll()
{
    // Only the manager's own references go: users that hold a texture keep it.
    TextureMap held;
    held.swap(textures);
    preCacheRecord.clear();
    std::vector<ITexture*> pins;
    pins.swap(preCachePins);
    // The members are already empty while these releases run, so anything that calls back into the
    // manager finds no pointer to a texture being destroyed.
    for (auto& [name, entry] : held)
        entry.texture->release();
    // A texture that is both held and pinned has a reference for each, so releasing it in both
    // loops is right.
    for (ITexture* texture : pins)
        texture->release();
}

// True means that a file with some handler's extension exists, whatever extension was asked for.
// It does not tell whether the file loads, and cache files are not looked at.
bool TextureManager::textureFileExists(const std::string& name)
{
    std::string base, extension;
    splitResourceName(name, base, extension);
    base = fileBase(base, extension);
    for (const std::string& probe : probeExtensions)
        if (fileExists(base + "." + probe)) return true;
    return false;
}

// Searches by pointer through the whole map; name is left alone when the texture is not held.
bool TextureManager::getTextureName(ITexture* texture, std::string& name)
{
    for (auto& [heldName, held] : textures)
    {
        if (held.texture != texture) continue;
        name = heldName;
        return true;
    }
    return false;
}

void TextureManager::preloadAll()
{
    IRenderer* renderer = getRenderer();
    if (!renderer) return;
    for (auto& [name, held] : textures)
        renderer->preloadTexture(held.texture);
}

// ---- the precache list ----

void TextureManager::writePreCache()
{
    if (disabled) return;
    io::Stream* stream = openFile(preCachePath + PreCacheFileName, true);
    if (!stream) return;
    // The count is that of the entries written, so the file always reads back whole.
    u32 count = 0;
    for (auto& [name, held] : textures)
        count += preCacheRecord.contains(held.texture) ? 1 : 0;
    // readPreCache takes the fields in this order: version, count, then a name with its length and
    // the flags for each entry.
    io::streamWriteU32(stream, PreCacheVersion);
    io::streamWriteU32(stream, count);
    for (auto& [name, held] : textures)
    {
        auto recorded = preCacheRecord.find(held.texture);
        // Textures registered while recording was off have no record and are left out, by the same
        // test that made the count.
        if (recorded == preCacheRecord.end()) continue;
        io::streamWriteString(stream, name);
        io::streamWriteU32(stream, recorded->second);
    }
    stream->release();
}

void TextureManager::readPreCache()
{
    const std::string path = preCachePath + PreCacheFileName;
    if (disabled || !fileExists(path)) return;
    io::Stream* stream = openFile(path, false);
    if (!stream) return;
    u32 version = 0, count = 0;
    // A short header or another version ends the read with nothing loaded and nothing logged.
    if (!io::streamReadU32Exact(stream, &version) || version != PreCacheVersion ||
        !io::streamReadU32Exact(stream, &count))
    {
        stream->release();
        return;
    }
    // The loop sets both flags from each entry it loads, so they are saved here and restored
    // however the loop ends.
    SavedFlag savedMipmaps(mipmaps);
    SavedFlag savedSkipEnabled(skipEnabled);
    skipEnabled = true;
    for (u32 i = 0; i < count; ++i)
    {
        u32 length = 0, flags = 0;
        if (!io::streamReadU32Exact(stream, &length)) break;
        // Checked before the string is allocated, as a length of 0xFFFFFFFF would ask for 4 GB.
        // After a bad length the start of the next entry is unknown, so reading stops.
        if (length > MaxPreCacheNameLength || length > stream->bytesLeft())
        {
            KV_LOG_ERROR << "texturePreCache.dat: entry " << i << " has a name of " << length << " bytes";
            break;
        }
        std::string name(length, '\0');
        if (io::streamReadBytes(stream, name.data(), length) != length ||
            !io::streamReadU32Exact(stream, &flags))
            break;
        name = slashPath(name);
        // The name is tested in the form it is looked up in. This entry has been read to its end,
        // so the loop can go on with the next.
        if (PathFault fault = findRelativePathFault(name); fault != PathFault::None)
        {
            KV_LOG_ERROR << "texturePreCache.dat: refused " << name << ": " << pathFaultText(fault);
            continue;
        }
        // A texture already held keeps its settings and gets no pin.
        if (textures.contains(name)) continue;
        mipmaps = (flags & PreCacheMipmaps) != 0;
        skipEnabled = (flags & PreCacheSkipping) != 0;
        std::string heldName = name;
        // Unlike getTexture, this goes straight to the texture files without trying the cache
        // file.
        ITexture* texture = loadTexture(name, "tga", nullptr);
        if (!texture)
        {
            auto held = textures.find(DefaultTextureName);
            if (held != textures.end())
            {
                // Each missing name adds a pin of its own, and unloadAll releases once per pin, so
                // each needs a reference.
                held->second.texture->addRef();
                preCachePins.push_back(held->second.texture);
                continue;
            }
            texture = loadDefaultTexture();
            if (!texture) continue;
            heldName = DefaultTextureName;
        }
        HeldTexture& held = registerTexture(heldName, texture, flags);
        // Outside recording, registerTexture stores no flags; storing them here lets a later
        // writePreCache keep the entry.
        if (!preCacheRecording) preCacheRecord[texture] = flags;
        // Stores a number in place of -1, so reloadAll uses today's count even after skipMipmaps
        // changes: with no override and skipMipmaps at 2, the entry holds 2.
        held.skipOverride = skipOverride != -1 ? skipOverride : i32(skipMipmaps);
        // The creation reference belongs to the map and this one to the pin, so the texture
        // outlives unload and stays until unloadAll.
        texture->addRef();
        preCachePins.push_back(texture);
    }
    stream->release();
}
} // namespace vesk::tyr3::rend
