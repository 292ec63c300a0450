// The texture list and the texture objects on the headless device: formats chosen for the
// device, sizes, memory counts, locks and their conversions, detail levels, cube faces, and
// texture files drawn on a quad and read back.
#include "RendererTestSupport.h"
#include "TextureFileTestSupport.h"

#include "ENGINE/RendPCDX8/BmpTextureHandler.h"
#include "ENGINE/RendPCDX8/CubeTextureHandler.h"
#include "ENGINE/RendPCDX8/DdsTextureHandler.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8CubeTexture.h"
#include "ENGINE/RendPCDX8/PCDX8DepthSurface.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"
#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/PCDX8VolumeTexture.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RtxTextureHandler.h"
#include "ENGINE/RendPCDX8/TargaTextureHandler.h"
#include "ENGINE/RendPCDX8/TextureFormats.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "platform/d3d8/Device.h"
#include "platform/d3d8/Resources.h"
#include "support/TextureFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;
namespace tf = testsupport::texturefiles;
using Bytes = std::vector<u8>;

// Takes the renderer's textures from creation to the drawn picture and reads back their bytes and
// pixels. The fixture opens one window for the suite and starts the renderer anew for each test;
// textures come from the renderer or its list, get their contents through locks or file handlers,
// and are drawn by drawTextured and compared by expectTexel. The texture counters are static and
// the switches outlast a restart, so tests compare against a starting count and TearDown puts the
// switches back. patternBytes makes bytes that step by 29 from the seed and wrap at 256, so that
// seeds tell pictures apart.
Bytes patternBytes(size_t count, u8 seed)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = u8(seed + i * 29);
    return b;
}

// The renderer and list pointers are borrowed and fetched again in SetUp, while the window is
// owned by the suite. A test that restarts the renderer has to repeat init and initStates itself
// and should not rely on the list pointer taken before.
class TextureDevice : public ::testing::Test
{
protected:
    // Registration comes first because the window is created from the registry. SetUp passes the
    // open window to init, so it must exist before the first test runs.
    static void SetUpTestSuite()
    {
        registerRendererModule();
        window = classRegistry().create<IWindow>(CLSID_Win32Window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->open("KV2031 texture test", 640, 480, false, false));
        setResetDelay(0);
    }
    static void TearDownTestSuite()
    {
        // The window is null if its creation failed.
        if (window) window->release();
        window = nullptr;
    }
    void SetUp() override
    {
        // The cast gives null for another kind of renderer, and the test then stops here instead
        // of failing on a later call.
        renderer = dynamic_cast<PCDX8Renderer*>(getRenderer());
        ASSERT_NE(renderer, nullptr);
        DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        initStates(renderer);
        list = renderer->getTextureList();
        ASSERT_NE(list, nullptr);
    }
    // The bound texture is let go before shutdown. The switches are put back because they outlast
    // it: TextureFilesDrawOnAQuad sets one between shutdown and init and relies on it afterwards.
    // Without the reset the next test would start with the last values.
    void TearDown() override
    {
        setTexture(0, nullptr);
        renderer->present(); // clears the frame counters the binds added to
        renderer->setTextureDetailFactor(-1.0f);
        renderer->setPrefer16BitTextures(false);
        renderer->setUseCompressedTextures(true);
        renderer->shutdown();
    }

    // The back-buffer pixel as 0xFFRRGGBB.
    u32 pixel(u32 x, u32 y)
    {
        // The copy below takes four bytes per pixel, so the back buffer has to be in a 32-bit
        // format. The pitch, not the width, steps from row to row.
        d3d::Surface* bb = nullptr;
        if (renderer->getD3DDevice()->getBackBuffer(0, d3d::BackBufferMono, &bb) != d3d::Ok)
            return 0xDEADBEEF;
        d3d::LockedRect locked;
        u32 value = 0xDEADBEEF;
        if (bb->lockRect(&locked, nullptr, d3d::LockReadOnly) == d3d::Ok)
        {
            std::memcpy(&value, static_cast<u8*>(locked.bits) + y * u32(locked.pitch) + x * 4, 4);
            bb->unlockRect();
        }
        bb->release();
        // The top byte is forced to 0xFF so that callers can ignore what the back buffer holds
        // there. A failed lock therefore shows as 0xFFADBEEF, a failed getBackBuffer as
        // 0xDEADBEEF.
        return value | 0xFF000000u;
    }

    // Draws the texture on a 16-pixel-per-texel square at the top left.
    void drawTextured(ITexture* texture, u32 width, u32 height)
    {
        // Coordinates are in screen pixels with rhw 1, so no transform stands between a vertex and
        // the pixel that is read back. The order and size of the fields have to agree with the
        // format code given to drawPrimitiveUser.
        struct Vertex
        {
            float x, y, z, rhw;
            u32 color;
            float u, v;
        };
        // A 4x2 texture covers 64 by 32 pixels.
        const float r = float(width * 16), b = float(height * 16);
        // Two triangles share the edge from top right to bottom left. Depth 0.5 lies in front of
        // the cleared 1.0, and white vertices leave the texture colour unchanged when the two are
        // multiplied.
        const Vertex v[6] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {r, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {0, b, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {r, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {r, b, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {0, b, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, 0xFF000000u, 1.0f, 0);
        // With culling off the winding of the triangles does not matter. The mode is set to
        // counter-clockwise again at the end for whatever draws next.
        RenderStateCache::setCullMode(d3d::CullNone);
        setTexture(0, texture);
        renderer->drawPrimitiveUser(PK_TriangleList, 2, 0x444, v);
        renderer->endScene();
        RenderStateCache::setCullMode(d3d::CullCcw);
    }

    // Texel (x, y) as drawn, within a few steps per channel of the expected colour.
    void expectTexel(u32 x, u32 y, u32 expected)
    {
        // The sample is the middle of the texel's square, away from the edges where filtering may
        // blend neighbours: texel (3, 1) is read at pixel (56, 24).
        u32 got = pixel(x * 16 + 8, y * 16 + 8);
        // Alpha is left out. A tolerance of 8 takes in the loss of a 5-bit channel, where 0xFF may
        // come back as 0xF8, a difference of 7.
        for (u32 shift : {0u, 8u, 16u})
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((expected >> shift) & 0xFF), 8)
                << "texel " << x << "," << y << std::hex << " got 0x" << got << " expected 0x" << expected;
    }

    // A file loaded into a texture the renderer makes from the handler's description.
    ITexture* loadTexture(ITextureHandler& handler, const Bytes& file, u32 format = 0)
    {
        io::MemoryStream* s = streamOf(file);
        TextureDescription* d = handler.describe(*s);
        if (!d)
        {
            s->release();
            return nullptr;
        }
        // A format of 0 takes the one the handler described. The texture belongs to the caller; if
        // load fails it is released here and null is returned, so a non-null result has been
        // loaded.
        ITexture* texture = renderer->createTexture(d->getWidth(), d->getHeight(), d->getLevels(),
                                                    format ? format : d->getFormat(), 0x21, "", nullptr);
        d->release();
        // describe has already read from the stream, so it is rewound for load to see the file
        // from its start.
        s->seek(0, 0);
        if (texture && !handler.load(*s, texture))
        {
            texture->release();
            texture = nullptr;
        }
        s->release();
        return texture;
    }

    static IWindow* window;
    PCDX8Renderer* renderer = nullptr;
    PCDX8TextureList* list = nullptr;
};
IWindow* TextureDevice::window = nullptr;
} // namespace

TEST_F(TextureDevice, FormatsFollowTheDeviceAndTheTextureSwitches)
{
    // Looks for the device's format number, not the TF_ value, because that is what the list
    // holds.
    auto supported = [&](d3d::Format f)
    {
        const auto& all = list->supportedFormats();
        return std::find(all.begin(), all.end(), u32(f)) != all.end();
    };
    for (d3d::Format f : {d3d::FmtR8G8B8, d3d::FmtA8R8G8B8, d3d::FmtR5G6B5, d3d::FmtA8, d3d::FmtL8,
                          d3d::FmtP8, d3d::FmtDXT1, d3d::FmtDXT3, d3d::FmtDXT5})
        EXPECT_TRUE(supported(f)) << f;
    EXPECT_FALSE(supported(d3d::FmtV8U8));
    EXPECT_FALSE(supported(d3d::FmtD16)); // depth formats are no textures
    // With the default switches these formats go to the device unchanged, palette and block
    // formats included.
    EXPECT_EQ(list->getDeviceFormat(TF_RGB_888), u32(d3d::FmtR8G8B8));
    EXPECT_EQ(list->getDeviceFormat(TF_S3TC3), u32(d3d::FmtDXT3));
    EXPECT_EQ(list->getDeviceFormat(TF_P_8), u32(d3d::FmtP8));
    EXPECT_TRUE(list->isTextureFormatSupported(TF_S3TC1));
    EXPECT_FALSE(list->isTextureFormatSupported(11));
    EXPECT_TRUE(renderer->isTextureFormatSupported(TF_ARGB_8888));

    renderer->setPrefer16BitTextures(true);
    {
        // A separate list is built after the switch was set, so its choices come from the new
        // value. 24-bit colour goes to 565, ARGB to 4444 so that alpha keeps four bits, and L8
        // stays at 8 bits.
        PCDX8TextureList sixteen(renderer);
        EXPECT_EQ(sixteen.getDeviceFormat(TF_RGB_888), u32(d3d::FmtR5G6B5));
        EXPECT_EQ(sixteen.getDeviceFormat(TF_ARGB_8888), u32(d3d::FmtA4R4G4B4));
        EXPECT_EQ(sixteen.getDeviceFormat(TF_L_8), u32(d3d::FmtL8));
    }
    renderer->setPrefer16BitTextures(false);
    renderer->setUseCompressedTextures(false);
    {
        PCDX8TextureList uncompressed(renderer);
        // DXT3 carries explicit alpha and goes to ARGB; DXT1 goes to 24-bit colour, which has no
        // room for alpha.
        EXPECT_EQ(uncompressed.getDeviceFormat(TF_S3TC3), u32(d3d::FmtA8R8G8B8));
        EXPECT_EQ(uncompressed.getDeviceFormat(TF_S3TC1), u32(d3d::FmtR8G8B8));
    }
}

TEST_F(TextureDevice, SizesCountsAndMemory)
{
    // The counters are static and may already include other textures, so the test checks
    // differences from these two values.
    const u32 count = PCDX8TextureList::getTextureCount(), bytes = PCDX8TextureList::getTextureMemory();
    // 640x480 and the cube edge 3 are not powers of two; 8192 and the volume edge 1024 are, but
    // are too large here. The refused calls must leave the count as it was.
    EXPECT_EQ(renderer->createTexture(640, 480, 1, TF_ARGB_8888, 0, "", nullptr), nullptr);
    EXPECT_EQ(renderer->createTexture(8192, 8, 1, TF_ARGB_8888, 0, "", nullptr), nullptr);
    EXPECT_EQ(renderer->createVolumeTexture(1024, 1, 1, 1, TF_ARGB_8888, 0, ""), nullptr);
    EXPECT_EQ(renderer->createCubeTexture(3, 1, TF_ARGB_8888, 0, ""), nullptr);
    EXPECT_EQ(PCDX8TextureList::getTextureCount(), count);

    // In system memory the power-of-two rule does not apply, so the size refused above is
    // accepted.
    RefPtr<ITexture> odd(
        renderer->createTexture(640, 480, 1, TF_ARGB_8888, TexFlagSystemMemory, "", nullptr));
    EXPECT_NE(odd.get(), nullptr);
    RefPtr<ITexture> tall(renderer->createTexture(512, 4096, 1, TF_L_8, 0, "", nullptr));
    ASSERT_NE(tall.get(), nullptr);
    EXPECT_EQ(PCDX8TextureList::getTextureCount(), count + 2);
    // 640 * 480 * 4 is 1228800 bytes, and 512 * 4096 at one byte per pixel is 2097152. The system
    // memory texture counts as well.
    EXPECT_EQ(PCDX8TextureList::getTextureMemory(), bytes + 640 * 480 * 4 + 512 * 4096);
    EXPECT_EQ(renderer->getStatistics()->getTextureCount(), count + 2);

    // Re-initialised in place: same count, bytes adjusted.
    ITexture* same = renderer->createTexture(64, 64, 1, TF_L_8, 0, "", tall.get());
    // The texture passed in is returned without a further reference to release: the count falls
    // back below once tall alone lets go of it.
    EXPECT_EQ(same, tall.get());
    EXPECT_EQ(PCDX8TextureList::getTextureCount(), count + 2);
    // The 2097152 bytes of the old size are taken off and 4096 are added.
    EXPECT_EQ(PCDX8TextureList::getTextureMemory(), bytes + 640 * 480 * 4 + 64 * 64);
    odd.reset();
    tall.reset();
    EXPECT_EQ(PCDX8TextureList::getTextureCount(), count);
    EXPECT_EQ(PCDX8TextureList::getTextureMemory(), bytes);

    // Zero levels: no bytes until the device chose the chain.
    RefPtr<PCDX8Texture2D> chain(list->createTexture(16, 16, 0, TF_ARGB_8888, 0, "", nullptr));
    ASSERT_NE(chain.get(), nullptr);
    EXPECT_EQ(chain->getDeviceBytes(), 0u);
    LockInfo info;
    // After this first lock the chain exists: sides 16, 8, 4, 2 and 1 give five levels and 341
    // pixels of 4 bytes, 1364 in total.
    ASSERT_TRUE(chain->lock(nullptr, TF_ARGB_8888, 0, &info, 0));
    EXPECT_EQ(chain->getLevelCount(), 5u);
    EXPECT_EQ(chain->getDeviceBytes(), (256u + 64 + 16 + 4 + 1) * 4);
    EXPECT_TRUE(chain->unlock(0));

    // Cubes count the top level of six faces; volumes fill in their chain.
    RefPtr<PCDX8CubeTexture> cube(list->createCubeTexture(8, 1, TF_ARGB_8888, 0, ""));
    ASSERT_NE(cube.get(), nullptr);
    EXPECT_EQ(cube->getDeviceBytes(), 6u * 8 * 8 * 4);
    RefPtr<PCDX8VolumeTexture> volume(list->createVolumeTexture(8, 8, 2, 0, TF_L_8, 0, ""));
    ASSERT_NE(volume.get(), nullptr);
    // The chain ends when the smallest side reaches 1: depth 2 allows two levels, and in 256x64x16
    // the 16 allows five.
    EXPECT_EQ(volume->getLevelCount(), 2u);
    EXPECT_EQ(PCDX8TextureList::volumeLevelCount(256, 64, 16), 5u);

    // The renderer's depth buffer is a depth surface of the list.
    auto* depth = queryInterfaceAs<INativeDepthSurface>(renderer->getDepthBuffer());
    ASSERT_NE(depth, nullptr);
    EXPECT_NE(depth->getNativeSurface(), nullptr);
}

TEST_F(TextureDevice, MultisampleModes)
{
    // Type 9 and mask 512 map to each other, but a mask is not simply 1 << type: 32 is bit 5 and
    // gives type 4 below.
    EXPECT_EQ(PCDX8TextureList::fromD3DMultiSampleType(9), 512u);
    EXPECT_EQ(PCDX8TextureList::toD3DMultiSampleType(512), 9u);
    EXPECT_EQ(PCDX8TextureList::fromD3DMultiSampleType(0), 0u);
    // Several counts at once take the highest rather than adding up.
    EXPECT_EQ(PCDX8TextureList::toD3DMultiSampleType(2 | 32), 4u);
    LogCapture log;
    // Two modes in this mask are not supported. Both are logged, not just the first, and the
    // result is 0, no multisampling.
    EXPECT_EQ(PCDX8TextureList::toD3DMultiSampleType(4 | 64 | 1), 0u);
    EXPECT_TRUE(log.contains("MSM2SamplesMultiSampleLinearQuinCunx Not supported"));
    EXPECT_TRUE(log.contains("MSM4SamplesMultiSampleGaussian Not supported"));
}

TEST_F(TextureDevice, LocksNestConvertAndStayInTheirRectangle)
{
    RefPtr<PCDX8Texture2D> t(list->createTexture(8, 8, 1, TF_ARGB_8888, 0, "", nullptr));
    ASSERT_NE(t.get(), nullptr);
    LockInfo a, b;
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 0, &a, 0));
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 0, &b, 0));
    // A nested lock in the same format gives the same memory and needs an unlock of its own.
    EXPECT_EQ(a.bits, b.bits);
    // Fills the eight rows, so that every pixel reads 0x11111111 and a later write outside the
    // rectangle would show.
    std::memset(a.bits, 0x11, size_t(a.pitch) * 8);
    EXPECT_TRUE(t->unlock(0));
    EXPECT_FALSE(t->isLevelFilled(0)); // the first unlock only ends the nested lock
    EXPECT_TRUE(t->unlock(0));
    EXPECT_TRUE(t->isLevelFilled(0));
    EXPECT_FALSE(t->unlock(0)); // not locked: nothing to undo
    EXPECT_FALSE(t->lock(nullptr, TF_ARGB_8888, 1, &a, 0));

    // A converted lock of a rectangle hands out the rectangle only and writes it back there.
    TextureRect rect{2, 2, 4, 4};
    ASSERT_TRUE(t->lock(&rect, TF_RGB_888, 0, &a, 0));
    // The right and bottom edges are excluded, so the rectangle is 2x2 pixels: a row is 2 * 3 = 6
    // bytes and the whole buffer 12.
    EXPECT_EQ(a.pitch, 6);
    std::memset(a.bits, 0x77, 12);
    ASSERT_TRUE(t->unlock(0));
    ASSERT_TRUE(t->lock(nullptr, TF_ARGB_8888, 0, &a, TextureLockReadOnly));
    // Reads through a as it stands at the call, so it may be used only while the level is locked.
    auto word = [&](u32 x, u32 y)
    {
        u32 v;
        std::memcpy(&v, static_cast<u8*>(a.bits) + y * u32(a.pitch) + x * 4, 4);
        return v;
    };
    // RGB has no alpha, so writing back sets it to 0xFF. The last three pixels checked lie to the
    // right of, to the left of and below the rectangle and keep the old value.
    EXPECT_EQ(word(2, 2), 0xFF777777u);
    EXPECT_EQ(word(3, 3), 0xFF777777u);
    EXPECT_EQ(word(4, 3), 0x11111111u);
    EXPECT_EQ(word(1, 2), 0x11111111u);
    EXPECT_EQ(word(2, 4), 0x11111111u);
    ASSERT_TRUE(t->unlock(0));

    // A read-only converted lock needs the way back; without it the level stays unlocked.
    EXPECT_FALSE(t->lock(nullptr, TF_RGB_555, 0, &a, TextureLockReadOnly));
    ASSERT_TRUE(t->lock(nullptr, TF_RGB_888, 0, &a, TextureLockReadOnly));
    EXPECT_EQ(static_cast<u8*>(a.bits)[0], 0x11);
    EXPECT_TRUE(t->unlock(0));
    // No conversion at all: refused.
    EXPECT_FALSE(t->lock(nullptr, TF_S3TC5, 0, &a, 0));
}

TEST_F(TextureDevice, DetailLevels)
{
    RefPtr<PCDX8Texture2D> ten(list->createTexture(512, 512, 10, TF_L_8, 0, "", nullptr));
    RefPtr<PCDX8Texture2D> six(list->createTexture(32, 32, 6, TF_L_8, 0, "", nullptr));
    RefPtr<PCDX8Texture2D> sixAgain(list->createTexture(32, 32, 6, TF_L_8, 0, "", nullptr));
    // -1 means that nothing is to change; 0 or more is the number of top levels to leave out.
    EXPECT_EQ(ten->computeDetailLevel(), -1); // no factor set
    renderer->setTextureDetailFactor(0.5f);
    // The numbers agree with the factor times the levels below the top, rounded down: 0.5 * 9
    // gives 4, 0.5 * 5 gives 2 and 0.2 * 5 gives 1.
    EXPECT_EQ(ten->computeDetailLevel(), 4);
    EXPECT_EQ(six->computeDetailLevel(), -1); // would drop 2 of 6
    // Having answered once, the texture names no new level during the next 29 frames, which the
    // scene pairs count off.
    for (int frame = 0; frame < 29; ++frame)
    {
        renderer->beginScene();
        renderer->endScene();
        EXPECT_EQ(ten->computeDetailLevel(), -1) << frame;
    }
    renderer->setTextureDetailFactor(0.2f);
    // sixAgain has not been asked before, so no earlier answer can hold this one back.
    EXPECT_EQ(sixAgain->computeDetailLevel(), 1);
    renderer->setTextureDetailFactor(-1.0f);
    // Turning the factor off brings full detail back once, with 0; the second call has nothing
    // left to change.
    EXPECT_EQ(ten->computeDetailLevel(), 0);
    EXPECT_EQ(ten->computeDetailLevel(), -1);
}

TEST_F(TextureDevice, TextureFilesDrawOnAQuad)
{
    TargaTextureHandler targa;
    DdsTextureHandler dds;
    BmpTextureHandler bmp;
    // 4 x 2 pictures; expected colours as 0xRRGGBB, top row first.
    const u32 colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x804020, 0x102030, 0x000000, 0x7F7F7F};
    // The same colours with blue first, as the files store them: 0x804020 becomes the bytes 20 40
    // 80.
    Bytes bgr, bgra;
    for (u32 c : colours)
    {
        bgr.insert(bgr.end(), {u8(c), u8(c >> 8), u8(c >> 16)});
        bgra.insert(bgra.end(), {u8(c), u8(c >> 8), u8(c >> 16), 0xFF});
    }
    // The palette has 256 entries of three bytes. The colours sit nine entries apart, so pixel 3
    // uses index 27, and a loader that took pixel positions for indices would find black from
    // pixel 1 on.
    Bytes palette(768, 0), indices;
    for (u32 i = 0; i < 8; ++i)
    {
        std::memcpy(&palette[(i * 9) * 3], &bgr[i * 3], 3);
        indices.push_back(u8(i * 9));
    }
    tf::DdsSpec argb;
    argb.width = 4;
    argb.height = 2;
    argb.levels = {bgra};
    struct Case
    {
        const char* what;
        ITextureHandler* handler;
        Bytes file;
        // Zero keeps the described format. The colour-mapped file asks for RGB instead, so its
        // indices have to be looked up in the palette on the way in.
        u32 format;
    };
    const Case cases[] = {
        {"raw Targa", &targa, tf::tgaFile({2, 24, 4, 2, false, "", {}, 24, bgr}), 0},
        {"run-length Targa, top-down", &targa, tf::tgaFile({10, 32, 4, 2, true, "", {}, 24, bgra}), 0},
        {"colour-mapped Targa", &targa, tf::tgaFile({1, 8, 4, 2, false, "", palette, 24, indices}),
         TF_RGB_888},
        {"ARGB DDS", &dds, tf::ddsFile(argb), 0},
        {"BMP", &bmp, tf::bmpFile({24, 4, 2, {}, bgr}), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ITexture* texture = loadTexture(*c.handler, c.file, c.format);
        ASSERT_NE(texture, nullptr);
        drawTextured(texture, 4, 2);
        for (u32 i = 0; i < 8; ++i)
            expectTexel(i % 4, i / 4, colours[i]);
        // Unbound first, so that no binding refers to the texture when it is released.
        setTexture(0, nullptr);
        texture->release();
    }

    // DXT1: red and blue end points, indices 0 and 1 only.
    tf::DdsSpec dxt1;
    // The index byte 0x44 is 01 00 01 00, read from the low end, so columns alternate between red
    // and blue. Without mixed colours the result does not hang on how the device and the converter
    // round them.
    dxt1.fourCC = "DXT1";
    dxt1.width = dxt1.height = 4;
    dxt1.levels = {tf::dxt1Block(0xF800, 0x001F, 0x44444444)}; // rows: 0 1 0 1
    for (bool compressed : {true, false})
    {
        SCOPED_TRACE(compressed ? "device blocks" : "decoded by the converter");
        // The switch is set between shutdown and init so that the new start chooses its formats by
        // it; the states then have to be set again.
        renderer->shutdown();
        renderer->setUseCompressedTextures(compressed);
        DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        initStates(renderer);
        ITexture* texture = loadTexture(dds, tf::ddsFile(dxt1));
        ASSERT_NE(texture, nullptr);
        // The texture reports the format it was asked for, even in the second round, where the
        // blocks are decoded.
        EXPECT_EQ(texture->getFormat(), u32(TF_S3TC1));
        EXPECT_EQ(texture->getLevelCount(), 1u);
        drawTextured(texture, 4, 4);
        expectTexel(0, 0, 0xFF0000);
        expectTexel(1, 0, 0x0000FF);
        expectTexel(2, 3, 0xFF0000);
        setTexture(0, nullptr);
        texture->release();
    }
}

TEST_F(TextureDevice, CubeFacesFromCubeMapAndRtxFiles)
{
    // Holds the face files in memory under the names that the text refers to, so it has to live
    // while the cube handler works.
    ScopedTextureManager manager;
    const char* faces[6] = {"px.tga", "nx.tga", "py.tga", "ny.tga", "pz.tga", "nz.tga"};
    std::string text = "[CubeMap]\n";
    // The seed steps by 40 per face, so the faces differ: face 3 starts from 120 and face 5 from
    // 200, the seeds used for the comparisons below.
    for (u32 i = 0; i < 6; ++i)
    {
        manager->files[faces[i]] =
            tf::tgaFile({2, 32, 4, 4, false, "", {}, 24, patternBytes(64, u8(i * 40))});
        text += std::string("face=") + faces[i] + "\n";
    }
    CubeTextureHandler cubeHandler;
    io::MemoryStream* s = streamOf(Bytes(text.begin(), text.end()));
    TextureDescription* d = cubeHandler.describe(*s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getKind(), u32(IID_ICubeTexture));
    EXPECT_EQ(d->getWidth(), 4u);
    // Cube faces are square, so the width alone gives the edge.
    RefPtr<ITexture> cube(renderer->createCubeTexture(d->getWidth(), 1, d->getFormat(), 0x21, "sky"));
    d->release();
    ASSERT_NE(cube.get(), nullptr);
    s->seek(0, 0);
    ASSERT_TRUE(cubeHandler.load(*s, cube.get()));
    s->release();
    auto* cubeTexture = queryInterfaceAs<ICubeTexture>(cube.get());
    ASSERT_NE(cubeTexture, nullptr);
    LockInfo info;
    ITexture2D* face3 = cubeTexture->getFace(3);
    ASSERT_TRUE(face3->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly));
    Bytes expected = patternBytes(64, 120);
    // Bottom-up file: its first row is the texture's last.
    EXPECT_EQ(Bytes(static_cast<u8*>(info.bits), static_cast<u8*>(info.bits) + 16),
              Bytes(expected.begin(), expected.begin() + 16));
    EXPECT_TRUE(face3->unlock(0));

    // The cube round-trips through an RTX dump.
    RtxTextureHandler rtx;
    io::MemoryStream* out = io::newMemoryStream();
    ASSERT_TRUE(rtx.save(*out, cube.get()));
    // 16 bytes of header and six faces of 4 * 4 * 4 = 64 bytes make 400.
    EXPECT_EQ(out->getSize(), 16u + 6 * 64);
    out->seek(0, 0);
    // load fills a texture that already exists, so the copy is first made with the same edge and
    // format.
    RefPtr<ITexture> copy(renderer->createCubeTexture(4, 1, TF_ARGB_8888, 0x21, ""));
    ASSERT_TRUE(rtx.load(*out, copy.get()));
    out->release();
    // The last face is compared because a wrong step between faces would have added up by then.
    ITexture2D* copied = queryInterfaceAs<ICubeTexture>(copy.get())->getFace(5);
    ASSERT_TRUE(copied->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly));
    Bytes last = patternBytes(64, 200);
    // The 64 bytes are compared in one run, which relies on a locked pitch of 16 with no padding
    // between rows.
    EXPECT_EQ(Bytes(static_cast<u8*>(info.bits), static_cast<u8*>(info.bits) + 64), last);
    EXPECT_TRUE(copied->unlock(0));

    // A 2D texture is not written as RTX.
    RefPtr<ITexture> flat(renderer->createTexture(4, 4, 1, TF_ARGB_8888, 0, "", nullptr));
    out = io::newMemoryStream();
    // The refusal goes by the kind of texture: size and format are those of a face of the cube
    // that was saved above.
    EXPECT_FALSE(rtx.save(*out, flat.get()));
    out->release();
}
} // namespace vesk::tyr3::rend::test
