/*
 * Serves the texture file tests from memory instead of disk. Constructing the manager puts it into
 * the texture manager singleton and destroying it puts the previous one back, so nested instances
 * have to end in reverse order of creation. Both loads look up the bytes by name, pick a handler
 * by file extension and run it over a temporary stream.
 */
#include "TextureFileTestSupport.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"

namespace vesk::tyr3::rend::test
{
io::MemoryStream* streamOf(const std::vector<u8>& bytes)
{
    io::MemoryStream* s = io::newMemoryStream();
    if (!bytes.empty()) s->write(bytes.data(), u32(bytes.size()));
    // Writing moves the position on, so the stream is rewound for the handlers to read from the
    // first byte.
    s->seek(0, 0);
    return s;
}

FakeTextureManager::FakeTextureManager()
{
    previous = textureManagerSingletonVariable();
    textureManagerSingletonVariable() = static_cast<ITextureManager*>(this);
}

FakeTextureManager::~FakeTextureManager()
{
    textureManagerSingletonVariable() = previous;
    if (filter) filter->release();
}

void FakeTextureManager::setMipmapFilter(IScaleFilter* f)
{
    // The new filter is referenced before the old one is released, so setting the same filter
    // again cannot destroy it.
    if (f) f->addRef();
    if (filter) filter->release();
    filter = f;
}

namespace
{
ITextureHandler* handlerFor(const std::string& name)
{
    // Without a dot rfind gives npos, and npos + 1 wraps to 0, so the whole name counts as the
    // extension.
    const std::string extension = name.substr(name.rfind('.') + 1);
    const std::pair<const char*, u32> handlers[] = {{"tga", CLSID_TargaTextureHandler},
                                                    {"dds", CLSID_DdsTextureHandler},
                                                    {"bmp", CLSID_BmpTextureHandler},
                                                    {"rcm", CLSID_CubeTextureHandler},
                                                    {"rtx", CLSID_RtxTextureHandler}};
    for (const auto& [ext, id] : handlers)
        if (equalsNoCase(extension, ext)) return classRegistry().create<ITextureHandler>(id);
    return nullptr;
}
} // namespace

bool FakeTextureManager::loadInto(const std::string& name, ITexture* texture)
{
    auto file = files.find(name);
    ITextureHandler* handler = handlerFor(name);
    if (file == files.end() || !handler)
    {
        // A handler may exist for the extension although the file is missing.
        if (handler) handler->release();
        return false;
    }
    io::MemoryStream* s = streamOf(file->second);
    bool ok = handler->load(*s, texture);
    s->release();
    handler->release();
    return ok;
}

TextureDescription* FakeTextureManager::loadDescription(const std::string& name)
{
    auto file = files.find(name);
    ITextureHandler* handler = handlerFor(name);
    TextureDescription* d = nullptr;
    if (file != files.end() && handler)
    {
        io::MemoryStream* s = streamOf(file->second);
        d = handler->describe(*s);
        s->release();
    }
    if (handler) handler->release();
    return d;
}
} // namespace vesk::tyr3::rend::test
