/*
 * Computes lookup cube maps on the CPU, one texel at a time. calcCubeMap takes each texel's
 * direction from cubeFaceDirection, has cubeTexelVector turn it into the vector of the lookup
 * type, and packs that into a colour. makeNormalizedHalfVectorCubeMap creates the texture and then
 * runs the same fill, so a changed light needs only another calcCubeMap on the existing cube. When
 * faces are saved, one memory image serves all six in turn.
 */
#include "ENGINE/RendPCDX8/CubeMaps.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "io/GamePathCheck.h"

#include <cstring>
#include <string>

namespace vesk::tyr3::rend
{
namespace
{
// Maps -1, 0 and 1 to 1, 128 and 255; 0.5 gives 191.5, cut to 191. Without the clamp 1.5 would
// give 318, which spills into the neighbouring channel of the packed colour.
u32 packCubeChannel(float c)
{
    const float held = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return u32(i32(held * 127.0f + 128.0f));
}

// The texel vector of a lookup type; false for a type that is not one.
bool cubeTexelVector(u32 lookupType, Vec3 d, const Vec3& light, Vec3& out)
{
    // The face direction comes in unnormalised; the light must already have length 1, which
    // calcCubeMap sees to.
    d.normalize();
    switch (lookupType)
    {
    case CubeLookupHalfVector:
        out = d + light;
        out.normalize();
        return true;
    case CubeLookupDiffuse:
    {
        const float dl = d.dot(light);
        out = Vec3(dl, dl, dl);
        return true;
    }
    case CubeLookupNormalisation:
        out = d;
        return true;
    default:
        return false;
    }
}

// An image of the face for saving: a memory texture of edge x edge in ARGB.
ITexture2D* makeCubeFaceImage(u32 edge)
{
    IBase* created = classRegistry().createInstance(CLSID_MemoryTexture2D, IMemoryTexture2D::IID);
    auto* memory = interfaceCast<IMemoryTexture2D>(created);
    if (!memory) return nullptr;
    ITexture2D* image = queryInterfaceAs<ITexture2D>(created);
    if (!image || !memory->create(edge, edge, 1, TF_ARGB_8888))
    {
        // The one reference from createInstance has to go on this path too.
        created->release();
        return nullptr;
    }
    // The reference is taken on the image before the creation reference is dropped, so the object
    // survives and the caller ends up with exactly one.
    image->addRef();
    created->release();
    return image;
}
} // namespace

// The vector (1, 0, -1) packs to 0xFFFF8001.
void packVectorToColor(const Vec3& v, u32& color)
{
    color = 0xFF000000u | (packCubeChannel(v.x) << 16) | (packCubeChannel(v.y) << 8) | packCubeChannel(v.z);
}

Vec3 cubeFaceDirection(u32 face, u32 x, u32 y, u32 edge)
{
    float s = 0.0f, t = 0.0f;
    // Dividing by edge - 1 puts the outer texels exactly on the cube's edges: with edge 3, x = 0,
    // 1, 2 gives s = -1, 0, 1. Neighbouring faces therefore hold the same direction along a shared
    // edge. An edge of 1 would divide by zero and keeps s = t = 0.
    if (edge > 1)
    {
        s = 2.0f * (float(x) / float(edge - 1)) - 1.0f;
        t = 2.0f * (float(y) / float(edge - 1)) - 1.0f;
    }
    switch (face)
    {
    case 0:
        return {1.0f, -t, -s};
    case 1:
        return {-1.0f, -t, s};
    case 2:
        return {s, 1.0f, t};
    case 3:
        return {s, -1.0f, -t};
    case 4:
        return {s, -t, 1.0f};
    default:
        return {-s, -t, -1.0f};
    }
}

bool calcCubeMap(ITexture* cube, u32 edge, Vec3* lightDirection, bool saveFaces, u32 lookupType)
{
    auto* cubeTexture = queryInterfaceAs<ICubeTexture>(cube);
    if (!cubeTexture || !lightDirection || edge == 0) return false;
    lightDirection->normalize();
    const Vec3 light = *lightDirection;
    // Relies on the lookup values being consecutive and has to agree with the switch in
    // cubeTexelVector. An unknown type is logged once here, and the faces are still filled, with
    // the grey of the zero vector.
    const bool knownType = lookupType >= CubeLookupHalfVector && lookupType <= CubeLookupNormalisation;
    if (!knownType) KV_LOG_ERROR << "unknown cubemap lookup type specified!!!";

    RefPtr<ITexture2D> image(saveFaces ? makeCubeFaceImage(edge) : nullptr);
    for (u32 i = 0; i < 6; ++i)
    {
        ITexture2D* face = cubeTexture->getFace(i);
        if (!face)
        {
            KV_LOG_ERROR << "calcCubeMap() could not get cube face " << i << "...aborting.";
            return false;
        }
        // Always written as 32-bit texels: the converter brings them to the face's format.
        LockInfo locked;
        if (!face->lock(nullptr, TF_ARGB_8888, 0, &locked, 0) || !locked.bits) return false;
        LockInfo imageLock;
        const bool saving = image && image->lock(nullptr, TF_ARGB_8888, 0, &imageLock, 0);
        for (u32 y = 0; y < edge; ++y)
        {
            // Rows are stepped by the lock's pitch, which may be larger than 4 * edge.
            u8* row = static_cast<u8*>(locked.bits) + size_t(y) * u32(locked.pitch);
            u8* imageRow =
                saving ? static_cast<u8*>(imageLock.bits) + size_t(y) * u32(imageLock.pitch) : nullptr;
            for (u32 x = 0; x < edge; ++x)
            {
                Vec3 v;
                u32 color = 0xFF808080u; // the zero vector where the type is unknown
                if (cubeTexelVector(lookupType, cubeFaceDirection(i, x, y, edge), light, v))
                    packVectorToColor(v, color);
                std::memcpy(row + 4 * size_t(x), &color, 4);
                if (imageRow) std::memcpy(imageRow + 4 * size_t(x), &color, 4);
            }
        }
        face->unlock(0);
        // An image that could not be made or locked only costs the saved file; the cube face is
        // already written.
        if (!saving) continue;
        image->unlock(0);
        if (ITextureManager* textures = getTextureManager())
            textures->saveTexture(io::perUserPath("ctexface" + std::to_string(i) + ".tga"), image.get());
    }
    return true;
}

ITexture* makeNormalizedHalfVectorCubeMap(u32 edge, u32 format, Vec3* lightDirection, bool saveFaces)
{
    IRenderer* renderer = getRenderer();
    if (!renderer)
    {
        KV_LOG_ERROR << "No renderer available....aborting.";
        return nullptr;
    }
    // A single level is asked for because calcCubeMap fills level 0 only.
    ITexture* cube = renderer->createCubeTexture(edge, 1, format, 0, "");
    if (!cube)
    {
        if (!renderer->queryInterface(IID_NullDevice))
            KV_LOG_ERROR << "makeNormalizedHalfVectorCubeMap() Failed to create cubemap";
        return nullptr;
    }
    calcCubeMap(cube, edge, lightDirection, saveFaces, CubeLookupHalfVector);
    return cube;
}
} // namespace vesk::tyr3::rend
