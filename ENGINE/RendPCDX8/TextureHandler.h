// Texture file handlers: the objects that read (and some write) texture files for the
// texture manager, and the descriptions they give of a file before its texture exists.
//
// The manager picks a handler by the file's extension, asks it to describe the file,
// creates a texture from the description, rewinds the stream and has the handler load the
// file into the texture through lock and unlock. Files are untrusted: every size is
// checked against the file and the texture before anything is read or allocated, and a
// refused file gets one log line.
//
//   TextureDescription* d = handler->describe(stream);   // null: not a file of this kind
//   ... create a texture of d's kind, format, levels and size ...
//   stream.seek(0, 0); handler->load(stream, texture);
#pragma once

#include "ENGINE/RendPCDX8/TextureInterfaces.h"

#include <string>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::rend
{
// What a handler reports about a file.
class TextureDescription : public IBase
{
public:
    static constexpr u32 IID = IID_ITextureDescription;

    // IID_ITexture2D, IID_IVolumeTexture or IID_ICubeTexture.
    virtual u32 getKind() = 0;
    virtual u32 getFormat() = 0;
    // 0 asks for a full mip-map chain.
    virtual u32 getLevels() = 0;
    // Width (the edge length for a cube), height and depth (1 where the kind has none).
    virtual u32 getWidth() = 0;
    virtual u32 getHeight() = 0;
    virtual u32 getDepth() = 0;
};

// Ids under which the three kinds answer.
constexpr u32 TextureDescription2DId = IID_ITextureDescription2D;
constexpr u32 TextureDescriptionVolumeId = IID_ITextureDescriptionVolume;
constexpr u32 TextureDescriptionCubeId = IID_ITextureDescriptionCube;

// New descriptions with one reference for the caller.
TextureDescription* makeTextureDescription2D(u32 format, u32 levels, u32 width, u32 height);
TextureDescription* makeTextureDescriptionVolume(u32 format, u32 levels, u32 width, u32 height, u32 depth);
TextureDescription* makeTextureDescriptionCube(u32 format, u32 levels, u32 size);

class ITextureHandler : public IBase
{
public:
    static constexpr u32 IID = IID_ITextureHandler;

    // The upper-case extension this handler reads ("TGA", ...).
    virtual const std::string& getExtension() = 0;
    virtual bool canLoad() = 0;
    virtual bool canSave() = 0;
    virtual bool load(io::Stream& stream, IBase* texture) = 0;
    virtual bool save(io::Stream& stream, IBase* texture) = 0;
    // A description with one reference for the caller, or null.
    virtual TextureDescription* describe(io::Stream& stream) = 0;
};

// A handler that makes whole textures from file names (videos). Handlers of this kind
// answer it besides ITextureHandler, whose stream operations they refuse.
class ITextureMakerHandler : public IBase
{
public:
    static constexpr u32 IID = IID_ITextureMakerHandler;

    // A texture with one reference for the caller, or null.
    virtual ITexture* createTexture(const std::string& name) = 0;
    // A description with one reference for the caller, or null.
    virtual TextureDescription* describe(const std::string& name) = 0;
};

// A handler that reads and writes named files itself rather than streams.
class ITextureNameHandler : public IBase
{
public:
    static constexpr u32 IID = IID_ITextureNameHandler;

    virtual bool load(const std::string& name, IBase* texture) = 0;
    virtual bool save(const std::string& name, IBase* texture) = 0;
    virtual TextureDescription* describe(const std::string& name) = 0;
};

// Common base: reference count and the ids every handler answers.
class TextureHandlerBase : public RefCounted<ITextureHandler>
{
public:
    IBase* queryInterface(u32 id) override;
    bool canLoad() override { return true; }
};

// Helpers the handlers share.
namespace texturefile
{
// Reads exactly n bytes; false on a short read.
bool readExact(io::Stream& stream, void* buffer, u32 size);
// Logs that a file was refused: "<what>: <why>".
bool refuse(const char* what, const std::string& why);
// The texture manager's count of top mip levels to drop (0 without a manager).
u32 skipMipmaps();
// Generates mip levels with the texture manager's filter, when there is one.
void generateMipmaps(ITexture* texture);
} // namespace texturefile
} // namespace vesk::tyr3::rend
