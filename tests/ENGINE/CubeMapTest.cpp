// Lookup cube maps: the colour packing, the face directions, the three lookup types on a
// cube of memory faces (missing faces and failed locks end the fill), the light direction
// normalised in place, the faces saved as Targa files, and the half-vector cube map made by
// the renderer.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/CubeMaps.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/MemoryTexture.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "foundation/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vesk::tyr3::rend::test
{
namespace
{
// A cube of six memory faces; a face may be left out, or made in a format it cannot lock in.
class MemoryCube final : public RefCounted<ICubeTexture>
{
public:
    // The defaults of -1 match no face index, so a plain MemoryCube(edge) has all six faces in
    // TF_ARGB_8888. A skipped face keeps the nullptr its array slot starts with, which getFace()
    // then hands out.
    MemoryCube(u32 edge, int missingFace = -1, int rgb565Face = -1) : edge(edge)
    {
        for (int i = 0; i < 6; ++i)
        {
            if (i == missingFace) continue;
            IBase* made = classRegistry().createInstance(CLSID_MemoryTexture2D, IMemoryTexture2D::IID);
            interfaceCast<IMemoryTexture2D>(made)->create(edge, edge, 1,
                                                          i == rgb565Face ? TF_RGB_565 : TF_ARGB_8888);
            faces[i] = queryInterfaceAs<ITexture2D>(made);
            // The cube takes its own reference before the creating one is dropped. Releasing first
            // would end the texture while faces[i] still pointed at it. Each face is left with one
            // reference, given back in the destructor.
            faces[i]->addRef();
            made->release();
        }
    }
    IBase* queryInterface(u32 id) override
    {
        // The pointer goes out without a reference being added, so callers such as cubeTexel() use
        // it without releasing it.
        return id == IBase::IID || id == ITexture::IID || id == ICubeTexture::IID ? this : nullptr;
    }
    u32 getKind() override { return IID_ICubeTexture; }
    u32 getFormat() override { return TF_ARGB_8888; }
    u32 getFlags() override { return 0; }
    u32 getTag() override { return 0; }
    void setTag(u32) override {}
    u32 getLevelCount() override { return 1; }
    i32 computeDetailLevel() override { return -1; }
    // The index is unsigned, so the single comparison bounds it at both ends. The face is lent: no
    // reference is added for the caller.
    ITexture2D* getFace(u32 index) override { return index < 6 ? faces[index] : nullptr; }
    u32 getSize() override { return edge; }
    // Does nothing, so the faces stay those chosen at construction.
    void setFace(u32, ITexture2D*) override {}

private:
    // Being private, it rules out a cube on the stack; the tests hold theirs in a RefPtr. The null
    // check is for a face left out on purpose.
    ~MemoryCube() override
    {
        for (ITexture2D* f : faces)
            if (f) f->release();
    }
    u32 edge;
    ITexture2D* faces[6] = {};
};

// Texel (x, y) of level 0 of a face as 0xAARRGGBB (0xDEADBEEF when it cannot be read).
u32 cubeTexel(ITexture* cube, u32 face, u32 x, u32 y)
{
    auto* c = queryInterfaceAs<ICubeTexture>(cube);
    ITexture2D* f = c ? c->getFace(face) : nullptr;
    LockInfo info;
    if (!f || !f->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly)) return 0xDEADBEEF;
    u32 value = 0;
    // Rows are stepped by the pitch the lock reports, which need not equal 4 * edge. With a pitch
    // of 12, texel (1, 1) starts at byte 12 + 4 = 16.
    std::memcpy(&value, static_cast<u8*>(info.bits) + size_t(y) * u32(info.pitch) + 4 * size_t(x), 4);
    f->unlock(0);
    return value;
}
} // namespace

TEST(CubeMapColour, VectorsPackIntoTheChannelsOfAnOpaqueColour)
{
    // A component c becomes c * 127 + 128 with the fraction cut off, so -1, 0 and 1 give 1, 128
    // and 255. Red holds x, green y and blue z.
    struct Case
    {
        Vec3 v;
        u32 expected;
    } cases[] = {
        {{0, 0, 0}, 0xFF808080u},  {{1, 0, 0}, 0xFFFF8080u},     {{-1, -1, -1}, 0xFF010101u},
        {{0, 1, 0}, 0xFF80FF80u},  {{0, 0, -0.5f}, 0xFF808040u}, // -63.5 + 128 = 64.5, truncated
        {{2, -3, 0}, 0xFFFF0180u}, // held to the ends instead of spilling into other channels
    };
    for (const Case& c : cases)
    {
        u32 colour = 0;
        packVectorToColor(c.v, colour);
        EXPECT_EQ(colour, c.expected) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(CubeMapColour, FaceDirectionsFollowTheDeviceCubeLayout)
{
    // The outermost texels lie on the cube's edges, not half a texel inside: with an edge of 2, x
    // = 0 gives -1 and x = 1 gives 1, while x = 1 of 3 gives 0. The directions are not normalised,
    // as (1, 1, 1) shows.
    struct Case
    {
        u32 face, x, y, edge;
        Vec3 expected;
    } cases[] = {
        {0, 1, 1, 3, {1, 0, 0}},   {1, 1, 1, 3, {-1, 0, 0}},  {2, 1, 1, 3, {0, 1, 0}},
        {3, 1, 1, 3, {0, -1, 0}},  {4, 1, 1, 3, {0, 0, 1}},   {5, 1, 1, 3, {0, 0, -1}},
        {0, 0, 0, 2, {1, 1, 1}},   {1, 0, 0, 2, {-1, 1, -1}}, {2, 0, 0, 2, {-1, 1, -1}},
        {3, 1, 1, 2, {1, -1, -1}}, {4, 1, 0, 2, {1, 1, 1}},   {5, 0, 1, 2, {1, -1, -1}},
        {3, 0, 0, 1, {0, -1, 0}}, // an edge of 1: the face centre
    };
    for (const Case& c : cases)
        EXPECT_EQ(cubeFaceDirection(c.face, c.x, c.y, c.edge), c.expected)
            << "face " << c.face << " texel " << c.x << "," << c.y << " of " << c.edge;
}

class CubeMapFill : public ::testing::Test
{
protected:
    // MemoryCube gets its faces from the class registry, so the module has to be registered before
    // a test builds a cube.
    void SetUp() override { registerRendererModule(); }
};

TEST_F(CubeMapFill, TheThreeLookupTypesFillEveryFace)
{
    // An odd edge gives every face a texel exactly at its centre, (1, 1), where the direction is a
    // pure axis and the expected colours are easy to derive.
    RefPtr<MemoryCube> cube(new MemoryCube(3));
    Vec3 light(1, 0, 0);
    ASSERT_TRUE(calcCubeMap(cube.get(), 3, &light, false, CubeLookupNormalisation));
    EXPECT_EQ(cubeTexel(cube.get(), 0, 1, 1), 0xFFFF8080u);
    EXPECT_EQ(cubeTexel(cube.get(), 5, 1, 1), 0xFF808001u);
    // Each component is 0.577, and 0.577 * 127 + 128 = 201.3, cut to 201 or 0xC9.
    EXPECT_EQ(cubeTexel(cube.get(), 0, 0, 0), 0xFFC9C9C9u) << "(1, 1, 1) normalised";

    light = Vec3(0, 1, 0);
    ASSERT_TRUE(calcCubeMap(cube.get(), 3, &light, false, CubeLookupDiffuse));
    // The diffuse value is the dot product of direction and light, written to all three channels.
    // It keeps its sign: 1 on +y gives 255, -1 on -y gives 1, and 0 on +z gives 128.
    EXPECT_EQ(cubeTexel(cube.get(), 2, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(cubeTexel(cube.get(), 3, 1, 1), 0xFF010101u);
    EXPECT_EQ(cubeTexel(cube.get(), 4, 1, 1), 0xFF808080u);

    light = Vec3(-1, 0, 0); // d = -L on face 0: the half vector is zero
    ASSERT_TRUE(calcCubeMap(cube.get(), 3, &light, false, CubeLookupHalfVector));
    EXPECT_EQ(cubeTexel(cube.get(), 0, 1, 1), 0xFF808080u);
    // On face 1 the direction equals the light, so their sum normalises to (-1, 0, 0) and packs to
    // red 1.
    EXPECT_EQ(cubeTexel(cube.get(), 1, 1, 1), 0xFF018080u);
}

TEST_F(CubeMapFill, TheLightDirectionIsNormalisedInPlace)
{
    RefPtr<MemoryCube> cube(new MemoryCube(2));
    Vec3 light(0, 2, 0);
    ASSERT_TRUE(calcCubeMap(cube.get(), 2, &light, false, CubeLookupDiffuse));
    EXPECT_EQ(light, Vec3(0, 1, 0));
    // A zero vector has no length to divide by, yet the fill must still succeed.
    Vec3 none(0, 0, 0);
    ASSERT_TRUE(calcCubeMap(cube.get(), 2, &none, false, CubeLookupHalfVector));
    // The half vector of a zero light is the face direction: (-1, 1, -1) normalised at (0, 0) of +y.
    EXPECT_EQ(cubeTexel(cube.get(), 2, 0, 0), 0xFF36C936u);
}

TEST_F(CubeMapFill, AMissingFaceOrAFailedLockEndsTheFillAndKeepsTheFacesBefore)
{
    LogCapture log;
    // Faces are filled in index order, so with face 2 missing, 0 and 1 are written and 3 to 5 are
    // never reached.
    RefPtr<MemoryCube> holed(new MemoryCube(2, 2));
    Vec3 light(0, 1, 0);
    EXPECT_FALSE(calcCubeMap(holed.get(), 2, &light, false, CubeLookupNormalisation));
    EXPECT_TRUE(log.contains("calcCubeMap() could not get cube face 2...aborting."));
    // (-1, 1, -1) normalised: red 54, green 201, blue 54.
    EXPECT_EQ(cubeTexel(holed.get(), 1, 0, 0), 0xFF36C936u) << "face 1 was filled";
    // Zero marks an untouched texel, since a packed colour has an alpha of 255.
    EXPECT_EQ(cubeTexel(holed.get(), 3, 0, 0), 0u) << "face 3 was not";

    // Here all six faces exist, but face 4 is TF_RGB_565 and refuses the TF_ARGB_8888 lock, so
    // face 3 is filled and face 5 is not.
    RefPtr<MemoryCube> odd(new MemoryCube(2, -1, 4));
    EXPECT_FALSE(calcCubeMap(odd.get(), 2, &light, false, CubeLookupNormalisation));
    EXPECT_NE(cubeTexel(odd.get(), 3, 0, 0), 0u);
    EXPECT_EQ(cubeTexel(odd.get(), 5, 0, 0), 0u);

    EXPECT_FALSE(calcCubeMap(nullptr, 2, &light, false, CubeLookupNormalisation));
}

TEST_F(CubeMapFill, AnUnknownLookupTypeIsReportedAndLeavesZeroVectors)
{
    LogCapture log;
    RefPtr<MemoryCube> cube(new MemoryCube(2));
    Vec3 light(0, 1, 0);
    // An unknown type does not count as a failure: the call returns true and every direction is
    // replaced by zero, packed as 0x80 per channel. A normalisation map would hold 0xFFC9C9C9 at
    // this texel, whose direction is (1, 1, 1).
    EXPECT_TRUE(calcCubeMap(cube.get(), 2, &light, false, 7));
    EXPECT_TRUE(log.contains("unknown cubemap lookup type specified!!!"));
    EXPECT_EQ(cubeTexel(cube.get(), 4, 1, 0), 0xFF808080u);
}

TEST_F(CubeMapFill, SavedFacesAreTargaFilesOfTheFaceTexels)
{
    ScopedDiskFiles files;
    ITextureManager* manager = classRegistry().create<ITextureManager>(CLSID_TextureManager);
    ASSERT_NE(manager, nullptr);
    ScopedSingleton singleton(textureManagerSingletonVariable(), manager);
    ITextureHandler* targa = classRegistry().create<ITextureHandler>(CLSID_TargaTextureHandler);
    manager->addHandler(targa);
    targa->release();

    RefPtr<MemoryCube> cube(new MemoryCube(4));
    Vec3 light(0, 0, 1);
    ASSERT_TRUE(calcCubeMap(cube.get(), 4, &light, true, CubeLookupNormalisation));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(manager->textureFileExists("ctexface" + std::to_string(i) + ".tga")) << i;

    auto* readBack = classRegistry().create<IMemoryTexture2D>(CLSID_MemoryTexture2D);
    // The target is given the size of the saved face before the load.
    ASSERT_TRUE(readBack->create(4, 4, 1, TF_ARGB_8888));
    ITexture2D* image = queryInterfaceAs<ITexture2D>(readBack);
    ASSERT_TRUE(manager->loadInto("ctexface3.tga", image));
    // On face 3, z runs from 1 in row 0 to -1 in row 3, so an image read back upside down would
    // differ in blue. Columns 0 and 2 likewise expose a mirrored row through red.
    for (u32 y : {0u, 3u})
        for (u32 x : {0u, 2u})
        {
            LockInfo info;
            ASSERT_TRUE(image->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly));
            u32 saved = 0;
            std::memcpy(&saved, static_cast<u8*>(info.bits) + y * u32(info.pitch) + 4 * x, 4);
            image->unlock(0);
            // Alpha is forced to 255 on the saved side, so the comparison rests on the colour
            // channels alone.
            EXPECT_EQ(saved | 0xFF000000u, cubeTexel(cube.get(), 3, x, y)) << x << "," << y;
        }
    // image is another interface of readBack, so this one release gives up the reference from
    // create().
    image->release();
    manager->release();
}

class CubeMapOnDevice : public RendererStartedTest
{
};

TEST_F(CubeMapOnDevice, TheHalfVectorMapIsMadeByTheRendererAndFilled)
{
    Vec3 light(0, 3, 0);
    RefPtr<ITexture> cube(makeNormalizedHalfVectorCubeMap(64, TF_ARGB_8888, &light, false));
    ASSERT_TRUE(cube);
    EXPECT_EQ(light, Vec3(0, 1, 0));
    // The half vector is (-0.577, 1.577, -0.577) with length 1.776, hence (-0.325, 0.888, -0.325),
    // which packs to 86, 240, 86.
    EXPECT_EQ(queryInterfaceAs<ICubeTexture>(cube.get())->getSize(), 64u);
    // (-1, 1, -1) normalised plus (0, 1, 0), normalised again.
    EXPECT_EQ(cubeTexel(cube.get(), 2, 0, 0), 0xFF56F056u);
    // (-1, -1, 1) normalised plus (0, 1, 0), normalised again.
    EXPECT_EQ(cubeTexel(cube.get(), 3, 0, 0), 0xFF30BACFu);
}

TEST_F(CubeMapOnDevice, EdgesTheRendererRefusesGiveNullWithAMessage)
{
    LogCapture log;
    Vec3 light(0, 1, 0);
    // Unlike the 64 used elsewhere, 48 is not a power of two.
    EXPECT_EQ(makeNormalizedHalfVectorCubeMap(48, TF_ARGB_8888, &light, false), nullptr);
    EXPECT_TRUE(log.contains("makeNormalizedHalfVectorCubeMap() Failed to create cubemap"));

    log.clear();
    // The edge is now one the renderer accepts, so the null result comes from the absent renderer
    // alone.
    ScopedSingleton none(rendererSingletonVariable(), nullptr);
    EXPECT_EQ(makeNormalizedHalfVectorCubeMap(64, TF_ARGB_8888, &light, false), nullptr);
    EXPECT_TRUE(log.contains("No renderer available....aborting."));
}
} // namespace vesk::tyr3::rend::test
