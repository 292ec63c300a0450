// The texture manager over files on disk and the headless device: one texture per name
// whatever its case, separators or extension, the handlers' probe order, the default
// texture, non-power-of-two modes, mip-map levels, reloads (by call and when the file is
// rewritten), unload and unloadAll against other holders, the precache list, the per-user
// copies of texture files that come before the installed ones, and the "TextureManager"
// console object.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "ENGINE/RendPCDX8/TextureManager.h"
#include "console/IConsole.h"
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "io/GamePathCheck.h"
#include "io/Win32FileSystem.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace tf = testsupport::texturefiles;
using Bytes = std::vector<u8>;

// A raw 24-bit Targa of one colour (0xRRGGBB).
Bytes targa(u16 width, u16 height, u32 colour)
{
    // Bytes go blue, green, red, the order in which Targa stores a pixel: 0xFF0000 becomes 00 00
    // FF. A 4x4 image takes 48 bytes.
    Bytes pixels;
    // The width is widened first because two u16 values multiply as int, which 65535 * 65535 would
    // overflow.
    for (u32 i = 0; i < u32(width) * height; ++i)
        pixels.insert(pixels.end(), {u8(colour), u8(colour >> 8), u8(colour >> 16)});
    // Image type 2 is uncompressed true colour in the Targa format, at 24 bits per pixel.
    return tf::tgaFile({2, 24, width, height, false, "", {}, 24, pixels});
}

// An ARGB DDS of one colour, one level (or a volume of `depth` slices).
Bytes dds(u32 width, u32 height, u32 colour, u32 depth = 0)
{
    // Texels are written blue, green, red, alpha with alpha fixed at 0xFF, so a test has to
    // compare only the colour part.
    tf::DdsSpec spec;
    spec.width = width;
    spec.height = height;
    spec.depth = depth;
    Bytes level;
    // Depth 0 means a flat texture, which still needs one slice of texels, hence the max with 1. A
    // 2x2 volume of two slices gets 8 texels, 32 bytes.
    for (u32 i = 0; i < width * height * std::max(depth, 1u); ++i)
        level.insert(level.end(), {u8(colour), u8(colour >> 8), u8(colour >> 16), 0xFF});
    spec.levels = {level};
    return tf::ddsFile(spec);
}

// Holds one reference to the manager under test, which is also the singleton while a test runs. A
// test writes its files through files, asks the manager for textures and keeps them in RefPtr
// locals. Those locals are gone before TearDown runs, so only the manager's own references are
// left by then.
class TextureManagerFiles : public RendererStartedTest
{
protected:
    void SetUp() override
    {
        // The renderer is started before the manager is made and stopped after it is released, so
        // the manager's textures go while the device still exists.
        RendererStartedTest::SetUp();
        install(classRegistry().create<ITextureManager>(CLSID_TextureManager));
    }
    void TearDown() override
    {
        // File watching ends first, while the manager, itself a file change listener, still
        // exists.
        changes.reset();
        // Releases the manager and leaves the singleton variable null.
        install(nullptr);
        RendererStartedTest::TearDown();
    }
    // Makes `fresh` the singleton with the application's handlers (the one held before goes).
    void install(ITextureManager* fresh)
    {
        // The caller's reference is taken over, with no addRef. The held manager is released
        // before fresh is stored, so fresh must not be that same manager.
        if (manager) manager->release();
        manager = fresh;
        textureManagerSingletonVariable() = manager;
        if (!manager) return;
        // Targa is added before DDS here, yet a name that has both files gets the DDS, as
        // TheFirstExtensionInProbeOrderWins checks.
        for (u32 id : {CLSID_CubeTextureHandler, CLSID_TargaTextureHandler, CLSID_DdsTextureHandler})
        {
            ITextureHandler* handler = classRegistry().create<ITextureHandler>(id);
            manager->addHandler(handler);
            // Drops the reference that create returned; from here the handler lives through the
            // manager's.
            handler->release();
        }
    }
    // The result is a borrowed pointer that callers must not release: the query leaves the count
    // as it was, which is why countOf still gives 2 after several firstTexel calls in the reload
    // test. Null when t is not a 2D texture.
    ITexture2D* texture2D(ITexture* t) { return queryInterfaceAs<ITexture2D>(t); }
    // Texel (0, 0) of level 0 as 0xRRGGBB.
    u32 firstTexel(ITexture* t)
    {
        // The lock asks for TF_ARGB_8888 whatever format the texture has, so a 24-bit Targa and a
        // 32-bit DDS can be compared in the same way. The texture is unlocked before the value is
        // returned.
        ITexture2D* t2 = texture2D(t);
        LockInfo info;
        // A failed lock gives 0xDEADBEEF, whose top byte is set. No masked texel can equal it, so
        // the comparison in the test fails instead of passing by chance.
        if (!t2 || !t2->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly)) return 0xDEADBEEF;
        const u32 value = *static_cast<u32*>(info.bits) & 0xFFFFFF;
        t2->unlock(0);
        return value;
    }
    // References held on t besides the one the caller passes in.
    u32 countOf(ITexture* t)
    {
        // The pair leaves the count unchanged, and release reports what remains, the caller's own
        // RefPtr included: 2 means the manager and the test hold the texture, 1 means the test
        // alone does.
        t->addRef();
        return t->release();
    }

    ScopedSingleton singleton{textureManagerSingletonVariable(), nullptr};
    ITextureManager* manager = nullptr;
    ScopedDiskFiles files;
    // Stays null except in the tests that watch files; being a pointer, it can be ended early in
    // TearDown.
    std::unique_ptr<ScopedFileChanges> changes;
};

TEST_F(TextureManagerFiles, OneTexturePerNameWhateverItsCaseSeparatorsOrExtension)
{
    files.write("Textures/Grass.tga", targa(4, 4, 0x00FF00));
    // The RefPtr takes over the reference getTexture returns, so nothing in the tests releases it
    // by hand.
    RefPtr<ITexture> a(manager->getTexture("Textures/Grass.tga"));
    ASSERT_TRUE(a);
    EXPECT_EQ(firstTexel(a.get()), 0x00FF00u);
    // Grass.dds does not exist on disk: the extension is cut off before the lookup, so the name
    // still leads to the texture loaded from the Targa file.
    for (const char* name : {"textures\\GRASS.tga", "Textures/Grass.dds", "TEXTURES/grass"})
        EXPECT_EQ(RefPtr<ITexture>(manager->getTexture(name)).get(), a.get()) << name;
    std::string held;
    EXPECT_TRUE(manager->getTextureName(a.get(), held));
    // The name is kept as first requested, without its extension; the three later spellings do not
    // change it.
    EXPECT_EQ(held, "Textures/Grass");
    // The extension is ignored here too: no bmp file and no bmp handler exist, but grass.tga
    // answers for the name.
    EXPECT_TRUE(manager->textureFileExists("textures/grass.bmp"));
    EXPECT_FALSE(manager->textureFileExists("textures/sand"));
    EXPECT_EQ(manager->getHandler("tga"), manager->getHandler("TGA"));
    // install adds no handler for bmp, and an unknown extension gives null.
    EXPECT_EQ(manager->getHandler("bmp"), nullptr);
}

TEST_F(TextureManagerFiles, TheFirstExtensionInProbeOrderWins)
{
    // Size and colour both differ between the two files, so either one shows which was read. The
    // request names the tga extension outright and still gets the DDS: a given extension does not
    // change the probe order.
    files.write("Textures/Both.tga", targa(8, 8, 0xFF0000));
    files.write("Textures/Both.dds", dds(4, 4, 0x0000FF));
    RefPtr<ITexture> t(manager->getTexture("Textures/Both.tga"));
    ASSERT_TRUE(t);
    EXPECT_EQ(texture2D(t.get())->getWidth(), 4u) << "DDS comes before TGA";
    EXPECT_EQ(firstTexel(t.get()), 0x0000FFu);
}

TEST_F(TextureManagerFiles, AMissingNameGetsTheDefaultTextureAndIsSearchedAgain)
{
    // With neither the file nor the default texture on disk there is nothing to hand out, so the
    // result is null.
    EXPECT_EQ(manager->getTexture("Textures/Nothing"), nullptr) << "no default texture either";
    // Written after the first miss, so the manager must look for the default texture again and not
    // remember that it was absent.
    files.write("texture/defaultTexture.dds", dds(2, 2, 0xFF00FF));
    RefPtr<ITexture> missing(manager->getTexture("Textures/Nothing.tga"));
    ASSERT_TRUE(missing);
    std::string held;
    EXPECT_TRUE(manager->getTextureName(missing.get(), held));
    EXPECT_EQ(held, "texture/defaultTexture");
    // All missing names share one default texture object; no copy is made for each name.
    EXPECT_EQ(RefPtr<ITexture>(manager->getTexture("Other/Missing")).get(), missing.get());

    // The missing name was not tied to the default texture: once its file exists, the next request
    // loads it.
    files.write("Textures/Nothing.tga", targa(2, 2, 0x123456));
    RefPtr<ITexture> found(manager->getTexture("Textures/Nothing"));
    ASSERT_TRUE(found);
    EXPECT_NE(found.get(), missing.get());
    EXPECT_EQ(firstTexel(found.get()), 0x123456u);

    // While disabled the manager gives null even for a texture it already holds.
    manager->setDisabled(true);
    EXPECT_EQ(manager->getTexture("Textures/Nothing"), nullptr);
    manager->setDisabled(false);
}

TEST_F(TextureManagerFiles, SizesThatAreNoPowerOfTwoFollowTheMode)
{
    files.write("Textures/Wide.tga", targa(640, 480, 0x808080));
    files.write("texture/defaultTexture.dds", dds(2, 2, 0xFF00FF));
    // 640 and 480 are both no powers of two. The refusal is seen by width: 2 belongs to the
    // default texture, 640 would be the file's own.
    RefPtr<ITexture> refused(manager->getTexture("Textures/Wide"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(texture2D(refused.get())->getWidth(), 2u) << "mode 0 ends with the default texture";

    struct Case
    {
        u32 mode;
        u32 width, height, levels;
    };
    // Mode 4 goes up to the next powers of two, 640 to 1024 and 480 to 512, with a full chain:
    // 1024 halves ten times down to 1, which makes 11 levels. Mode 5 keeps 640x480 and has a
    // single level.
    for (const Case& c : {Case{4, 1024, 512, 11}, Case{5, 640, 480, 1}})
    {
        manager->setNonPowerOfTwoMode(c.mode);
        RefPtr<ITexture> t(manager->getTexture("Textures/Wide"));
        ASSERT_TRUE(t) << c.mode;
        EXPECT_EQ(texture2D(t.get())->getWidth(), c.width) << c.mode;
        EXPECT_EQ(texture2D(t.get())->getHeight(), c.height) << c.mode;
        EXPECT_EQ(t->getLevelCount(), c.levels) << c.mode;
        EXPECT_EQ(firstTexel(t.get()), 0x808080u) << c.mode;
        // The mode takes effect when a file is loaded. Without the unload the next round would get
        // the texture held from this one.
        manager->unload("Textures/Wide");
    }
}

TEST_F(TextureManagerFiles, MipmapSettingsDecideTheLevels)
{
    // 8x4 halves to 4x2, 2x1 and 1x1, which gives the 4 levels expected below.
    files.write("Textures/Small.dds", dds(8, 4, 0x102030));
    RefPtr<ITexture> chain(manager->getTexture("Textures/Small"));
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->getLevelCount(), 4u) << "one level in the file asks for a full chain";
    // Settings apply at load time, so the held texture must go before the changed setting can
    // show. The chain texture itself lives on in its RefPtr.
    manager->unload("Textures/Small");
    manager->setMipmaps(false);
    RefPtr<ITexture> single(manager->getTexture("Textures/Small"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->getLevelCount(), 1u);

    manager->unload("Textures/Small");
    manager->setMipmaps(true);
    // A substitution is looked up by the format a file would load as. The 24-bit Targa written
    // below would be TF_RGB_888 and so becomes TF_RGB_565.
    manager->setFormatSubstitution(TF_RGB_888, TF_RGB_565);
    u32 to = 0;
    EXPECT_TRUE(manager->getFormatSubstitution(TF_RGB_888, to));
    EXPECT_EQ(to, u32(TF_RGB_565));
    files.write("Textures/Plain.tga", targa(4, 4, 0xFF0000));
    RefPtr<ITexture> substituted(manager->getTexture("Textures/Plain"));
    ASSERT_TRUE(substituted);
    EXPECT_EQ(substituted->getFormat(), u32(TF_RGB_565));
    manager->clearFormatSubstitutions();
    EXPECT_FALSE(manager->getFormatSubstitution(TF_RGB_888, to));

    manager->setSkipMipmaps(2);
    EXPECT_EQ(manager->getSkipMipmaps(), 2u);
    // An override of 0 counts as set: it wins over the 2 given before, and getSkipMipmaps reports
    // 0.
    manager->setSkipMipmapsOverride(0);
    EXPECT_EQ(manager->getSkipMipmaps(), 0u);
    // The call returns the former setting: true here because skipping is on by default, then false
    // on the second call because this one turned it off. The override stays 0 in between.
    EXPECT_TRUE(manager->setSkipMipmapsEnabled(false));
    EXPECT_EQ(manager->getSkipMipmapsOverride(), 0);
    EXPECT_FALSE(manager->setSkipMipmapsEnabled(true));
}

TEST_F(TextureManagerFiles, ATextureDrawnSmallKeepsItsColour)
{
    // A one-level file gets a full chain when the mip-map filter can fill it, every level
    // averaged from the first; a compressed one, which the filter cannot write, keeps its
    // one level rather than a chain of empty (black) levels.
    files.write("Textures/Grey.tga", targa(32, 32, 0x808080));
    // 16x16 gives 5 levels (16, 8, 4, 2, 1), where the 32x32 Targa gives 6.
    files.write("Textures/Blue.dds", dds(16, 16, 0x2040C0));
    tf::DdsSpec blocks;
    blocks.fourCC = "DXT1";
    blocks.width = blocks.height = 32;
    Bytes red;
    // DXT1 packs 4x4 texels into 8 bytes, so 32x32 takes 8 * 8 = 64 blocks.
    for (int i = 0; i < 64; ++i)
    {
        // 0xF800 is pure red in 5-6-5 colour. Both end colours are equal and the zero selects the
        // first for each texel, so the picture is plain red.
        const Bytes block = tf::dxt1Block(0xF800, 0xF800, 0);
        red.insert(red.end(), block.begin(), block.end());
    }
    blocks.levels = {red};
    files.write("Textures/Red.dds", tf::ddsFile(blocks));
    struct Case
    {
        const char* name;
        u32 colour;
        u32 levels;
    };
    // Three different colours are used so that swapped channels or a texture left over from the
    // case before would show.
    for (const Case& c : {Case{"Textures/Grey", 0x808080u, 6}, Case{"Textures/Blue", 0x2040C0u, 5},
                          Case{"Textures/Red", 0xFF0000u, 1}})
    {
        SCOPED_TRACE(c.name);
        RefPtr<ITexture> texture(manager->getTexture(c.name));
        ASSERT_TRUE(texture);
        ITexture2D* t2 = texture2D(texture.get());
        ASSERT_NE(t2, nullptr);
        EXPECT_EQ(texture->getLevelCount(), c.levels);
        // Starts at 1 because level 0 came from the file. With a single level, as for Red, the
        // loop does not run and the drawing below is the check.
        for (u32 level = 1; level < texture->getLevelCount(); ++level)
        {
            LockInfo info;
            ASSERT_TRUE(t2->lock(nullptr, TF_ARGB_8888, level, &info, TextureLockReadOnly)) << level;
            const u32 texel = *static_cast<u32*>(info.bits) & 0xFFFFFF;
            t2->unlock(level);
            EXPECT_EQ(texel, c.colour) << "level " << level;
        }
        // Drawn at full size and smaller, with mip-mapping on.
        struct Vertex
        {
            // The fields must stay in step with the format value 0x444 handed to
            // drawPrimitiveUser, which reads the array by that layout.
            float x, y, z, rhw;
            u32 color;
            float u, v;
        };
        // Smaller quads reach deeper levels. A 32-texel texture drawn 8 pixels wide steps 4 texels
        // per pixel, which is level 2; at 2 pixels it steps 16, level 4. An empty level in the
        // chain would darken the result.
        for (float size : {32.0f, 8.0f, 2.0f})
        {
            const Vertex v[6] = {
                {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},       {size, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                {0, size, 0.5f, 1, 0xFFFFFFFF, 0, 1},    {size, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                {size, size, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {0, size, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
            IRenderer* r = getRenderer();
            r->beginScene();
            r->clear(CF_Target | CF_Depth, 0xFF000000u, 1.0f, 0);
            // Culling is off for this draw and set back to CullCcw after it, so the winding of the
            // two triangles does not matter.
            RenderStateCache::setCullMode(platform::d3d8::CullNone);
            setTextureFilter(0, platform::d3d8::TexfLinear, platform::d3d8::TexfLinear,
                             platform::d3d8::TexfLinear);
            setTexture(0, texture.get());
            r->drawPrimitiveUser(PK_TriangleList, 2, 0x444, v);
            r->endScene();
            // Unbinds the texture from stage 0 before its RefPtr lets go at the end of the round.
            setTexture(0, nullptr);
            RenderStateCache::setCullMode(platform::d3d8::CullCcw);
            // Pixel (1, 1) lies inside even the 2-pixel quad, so one position serves all three
            // sizes.
            const u32 drawn =
                backBufferPixel(dynamic_cast<PCDX8Renderer*>(r)->getD3DDevice(), 1, 1) & 0xFFFFFF;
            // Each channel may be off by 8 for rounding in filter and formats. A black level is
            // far outside that: grey would give 0 in place of 128.
            for (u32 shift : {0u, 8u, 16u})
                EXPECT_NEAR(int((drawn >> shift) & 0xFF), int((c.colour >> shift) & 0xFF), 8)
                    << "drawn " << size << " pixels wide: " << std::hex << drawn;
        }
    }
}

TEST_F(TextureManagerFiles, ReloadFillsTheSameTextureAndRefusesVolumes)
{
    // One flat texture and one volume of two slices; only the flat one can be reloaded in place.
    files.write("Textures/Paint.tga", targa(4, 4, 0xFF0000));
    files.write("Textures/Fog.dds", dds(2, 2, 0x00FF00, 2));
    RefPtr<ITexture> paint(manager->getTexture("Textures/Paint"));
    RefPtr<ITexture> fog(manager->getTexture("Textures/Fog"));
    ASSERT_TRUE(paint);
    ASSERT_TRUE(fog);
    ASSERT_EQ(fog->getKind(), IID_IVolumeTexture);

    files.write("Textures/Paint.tga", targa(4, 4, 0x0000FF));
    // The name is matched as in getTexture, so other case, separator and extension still find the
    // held texture.
    EXPECT_TRUE(manager->reload("textures\\paint.TGA"));
    EXPECT_EQ(RefPtr<ITexture>(manager->getTexture("Textures/Paint")).get(), paint.get());
    EXPECT_EQ(firstTexel(paint.get()), 0x0000FFu);
    // The refusal leaves the old volume held: the next request returns the same object.
    EXPECT_FALSE(manager->reload("Textures/Fog"));
    EXPECT_EQ(RefPtr<ITexture>(manager->getTexture("Textures/Fog")).get(), fog.get());
    // Reload works only on held textures; it does not load a name for the first time.
    EXPECT_FALSE(manager->reload("Textures/NotHeld"));

    files.write("Textures/Paint.tga", targa(4, 4, 0xFFFF00));
    // Reload by pointer and reloadAll also fill the same object, so paint shows the new colour
    // without being fetched again.
    EXPECT_TRUE(manager->reloadTexture(paint.get()));
    EXPECT_EQ(firstTexel(paint.get()), 0xFFFF00u);
    files.write("Textures/Paint.tga", targa(4, 4, 0x00FFFF));
    manager->reloadAll();
    EXPECT_EQ(firstTexel(paint.get()), 0x00FFFFu);

    // A file that no longer loads leaves the texture with the manager, not with nobody.
    files.write("Textures/Paint.tga", "broken");
    EXPECT_FALSE(manager->reload("Textures/Paint"));
    EXPECT_EQ(countOf(paint.get()), 2u);
}

TEST_F(TextureManagerFiles, ARewrittenFileIsLoadedAgain)
{
    // Watching starts before the texture is loaded, so the load takes place with it already on.
    changes = std::make_unique<ScopedFileChanges>();
    // The -100 sets the first version apart in time from the rewrite below, which would otherwise
    // follow it almost at once.
    files.write("Textures/Live.tga", targa(4, 4, 0x112233), -100);
    RefPtr<ITexture> live(manager->getTexture("Textures/Live"));
    ASSERT_TRUE(live);
    files.write("Textures/Live.tga", targa(4, 4, 0x445566));
    // The write alone changes nothing in the texture; the reload happens in the frames, and the
    // texel is read only after two of them.
    changes->frame();
    changes->frame();
    EXPECT_EQ(firstTexel(live.get()), 0x445566u);
}

// What the program made (light maps, billboards) lies in the per-user copy of its folder: a
// texture's files are read from there when one is there, whatever the installed file's
// extension, and the texture keeps the install name.
class PerUserTextureFiles : public TextureManagerFiles
{
protected:
    void SetUp() override
    {
        // The base fixture must run first: it sets up the manager and the files whose folder is
        // used below.
        TextureManagerFiles::SetUp();
        // The user directory belongs to the disk file system, so the root has to be one for these
        // tests to mean anything.
        auto* disk = queryInterfaceAs<io::Win32FileSystem>(io::fileManager()->getRoot());
        ASSERT_NE(disk, nullptr);
        // The per-user folder lies inside the test's own folder, so one set of helpers writes both
        // copies: home/Textures/X.tga stands before Textures/X.tga.
        disk->setUserDirectory(files.dir / "home");
    }
    void writeUser(const std::string& rel, const Bytes& bytes, int age = 0)
    {
        files.write("home/" + rel, bytes, age);
    }
};

TEST_F(PerUserTextureFiles, APerUserCopyComesBeforeTheInstalledFile)
{
    // Installed files are red and per-user files blue, so the expected colour tells which copy was
    // read. The second case matters most: DDS is probed before TGA, yet the per-user TGA wins over
    // the installed DDS, so the folder is decided before the extension.
    const struct
    {
        const char* name;
        const char* installed; // file in the install, or null
        const char* perUser;   // file in the per-user folder, or null
        u32 expected;
    } cases[] = {
        {"Textures/Same", "Textures/Same.tga", "Textures/Same.tga", 0x0000FF},
        {"Textures/Other", "Textures/Other.dds", "Textures/Other.tga", 0x0000FF}, // before the DDS
        {"Textures/Made.tga", nullptr, "Textures/Made.tga", 0x0000FF},
        {"Textures/Shipped", "Textures/Shipped.dds", nullptr, 0xFF0000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto bytes = [](const std::string& file, u32 colour)
        { return file.ends_with(".dds") ? dds(4, 4, colour) : targa(4, 4, colour); };
        // A null path means that this copy is absent in the case.
        if (c.installed) files.write(c.installed, bytes(c.installed, 0xFF0000));
        if (c.perUser) writeUser(c.perUser, bytes(c.perUser, 0x0000FF));
        EXPECT_TRUE(manager->textureFileExists(c.name));
        RefPtr<ITexture> t(manager->getTexture(c.name));
        ASSERT_TRUE(t);
        EXPECT_EQ(firstTexel(t.get()), c.expected);
        std::string held;
        ASSERT_TRUE(manager->getTextureName(t.get(), held));
        // The expected name is cut at the first dot, so Textures/Made.tga gives Textures/Made.
        // With no dot, find returns npos and substr keeps the whole name. The name must not
        // mention the per-user folder.
        EXPECT_EQ(held, std::string(c.name).substr(0, std::string(c.name).find('.')));
    }

    // Descriptions and loads into a texture of the caller's read the per-user copy too.
    writeUser("Textures/Wide.tga", targa(8, 2, 0x00FF00));
    files.write("Textures/Wide.tga", targa(2, 2, 0xFF0000));
    // Only the width is needed to tell the copies apart: 8 in the per-user file, 2 in the
    // installed one.
    RefPtr<TextureDescription> d(manager->loadDescription("Textures/Wide.tga"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getWidth(), 8u);
    // This held texture serves as the caller's target. It is 4x4 like the file loaded into it, and
    // its texels are overwritten.
    RefPtr<ITexture> target(manager->getTexture("Textures/Same"));
    writeUser("Textures/Into.tga", targa(4, 4, 0x00FF00));
    files.write("Textures/Into.tga", targa(4, 4, 0xFF0000));
    ASSERT_TRUE(manager->loadInto("Textures/Into.tga", target.get()));
    EXPECT_EQ(firstTexel(target.get()), 0x00FF00u);
}

TEST_F(PerUserTextureFiles, ATextureSavedIntoThePerUserCopyIsWhatAReloadReads)
{
    files.write("Textures/Map.tga", targa(4, 4, 0xFF0000));
    // Loaded while only the installed file exists, so the later reload has to find out for itself
    // that a per-user copy has appeared.
    RefPtr<ITexture> map(manager->getTexture("Textures/Map"));
    ASSERT_TRUE(map);
    ASSERT_EQ(firstTexel(map.get()), 0xFF0000u);

    // A blue texture is made through the manager just to have something to save under the other
    // name.
    writeUser("Textures/Blue.tga", targa(4, 4, 0x0000FF));
    RefPtr<ITexture> made(manager->getTexture("Textures/Blue"));
    ASSERT_TRUE(made);
    // perUserPath sends the write to the per-user folder; the plain name is the installed file,
    // which is checked to be unchanged.
    ASSERT_TRUE(manager->saveTexture(io::perUserPath("Textures/Map.tga"), made.get()));
    EXPECT_TRUE(files.dir.exists("home/Textures/Map.tga"));
    const Bytes shipped = targa(4, 4, 0xFF0000);
    EXPECT_EQ(files.dir.read("Textures/Map.tga"), std::string(shipped.begin(), shipped.end()))
        << "the installed file is left as it was";
    // The same object map turns from red to blue: reload searches for the file again and does not
    // return to the one it was first loaded from.
    ASSERT_TRUE(manager->reload("Textures/Map"));
    EXPECT_EQ(firstTexel(map.get()), 0x0000FFu);
}

TEST_F(PerUserTextureFiles, ARewrittenPerUserFileIsLoadedAgain)
{
    changes = std::make_unique<ScopedFileChanges>();
    // Both copies exist from the start, and only the per-user one is rewritten, so the change must
    // be noticed on the file that was actually read.
    files.write("Textures/Live.tga", targa(4, 4, 0xFF0000), -100);
    writeUser("Textures/Live.tga", targa(4, 4, 0x112233), -100);
    RefPtr<ITexture> live(manager->getTexture("Textures/Live"));
    ASSERT_TRUE(live);
    ASSERT_EQ(firstTexel(live.get()), 0x112233u);
    writeUser("Textures/Live.tga", targa(4, 4, 0x445566));
    changes->frame();
    changes->frame();
    EXPECT_EQ(firstTexel(live.get()), 0x445566u);
}

TEST_F(TextureManagerFiles, UnloadingLeavesOtherHoldersTheirTextures)
{
    files.write("Textures/A.tga", targa(2, 2, 0x010203));
    files.write("Textures/B.tga", targa(2, 2, 0x040506));
    RefPtr<ITexture> a(manager->getTexture("Textures/A"));
    RefPtr<ITexture> b(manager->getTexture("Textures/B"));
    EXPECT_EQ(countOf(a.get()), 2u) << "the manager's and ours";
    // Unload drops the manager's reference only: the count falls from 2 to 1 and the texels stay
    // readable.
    manager->unload("TEXTURES/a.dds");
    EXPECT_EQ(countOf(a.get()), 1u);
    EXPECT_EQ(firstTexel(a.get()), 0x010203u);
    RefPtr<ITexture> again(manager->getTexture("Textures/A"));
    // The test still holds a, so its address cannot have been used again; a different pointer
    // proves a second load.
    EXPECT_NE(again.get(), a.get());

    manager->unloadAll();
    EXPECT_EQ(countOf(b.get()), 1u);
    EXPECT_EQ(firstTexel(b.get()), 0x040506u);
    std::string held;
    // After unloadAll the manager no longer knows a name for b, though the texture is still alive.
    EXPECT_FALSE(manager->getTextureName(b.get(), held));
}

TEST_F(TextureManagerFiles, ThePreCacheListRecordsAndReloadsWhatWasLoaded)
{
    files.write("Textures/One.tga", targa(2, 2, 0x0A0B0C));
    files.write("Textures/two.tga", targa(2, 2, 0x0D0E0F));
    manager->setPreCachePath("Cache/");
    // The temporary RefPtr gives its reference back at once. The manager's own reference stays,
    // and the load has been recorded.
    RefPtr<ITexture>(manager->getTexture("Textures/two"));
    // The mip-map setting at load time is recorded with each name: on gives flags 3, off gives 2,
    // so bit 0 carries it.
    manager->setMipmaps(false);
    RefPtr<ITexture>(manager->getTexture("Textures/One"));
    manager->setMipmaps(true);
    // The call returns the former state, which shows that recording is on by default.
    const bool recording = manager->setPreCacheRecording(false);
    EXPECT_TRUE(recording);
    // Loaded while recording is off, so it must not appear in the list; the count below stays 2.
    files.write("Textures/Three.tga", targa(2, 2, 0));
    RefPtr<ITexture>(manager->getTexture("Textures/Three"));
    manager->setPreCacheRecording(true);
    manager->writePreCache();

    // Version, count, then name and flags in name order without regard to case.
    tf::Bytes expected;
    tf::put32(expected, 1);
    tf::put32(expected, 2);
    // two was loaded before One but comes second, so the file is not in load order. Each entry is
    // the name's length, its bytes without a terminator, then the flags.
    for (auto [name, flags] : {std::pair<std::string, u32>{"Textures/One", 2}, {"Textures/two", 3}})
    {
        tf::put32(expected, u32(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
        tf::put32(expected, flags);
    }
    const std::string written = files.dir.read("Cache/texturePreCache.dat");
    EXPECT_EQ(tf::Bytes(written.begin(), written.end()), expected);

    // A new manager starts with no textures, so what it gets below can come only from the list.
    // Its path has to be set again.
    install(classRegistry().create<ITextureManager>(CLSID_TextureManager));
    manager->setPreCachePath("Cache/");
    manager->readPreCache();
    // Mip-maps are on in the new manager, so a fresh load of this 2x2 file would have 2 levels.
    // Finding 1 shows that the texture was loaded from the list with the recorded flags.
    RefPtr<ITexture> one(manager->getTexture("Textures/One"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->getLevelCount(), 1u) << "loaded with mip-maps off as recorded";
    EXPECT_EQ(firstTexel(one.get()), 0x0A0B0Cu);
    // Precached textures stay loaded through unload, until unloadAll.
    manager->unload("Textures/One");
    EXPECT_EQ(countOf(one.get()), 2u);
    manager->unloadAll();
    EXPECT_EQ(countOf(one.get()), 1u);
}

TEST_F(TextureManagerFiles, APreCacheListThatIsNotOursLoadsNothing)
{
    files.write("Textures/One.tga", targa(2, 2, 0x0A0B0C));
    // Builds a list with one entry. The length is passed apart from the name so that it can
    // disagree with the bytes that follow.
    auto list = [](u32 version, u32 count, const std::string& name, u32 length)
    {
        tf::Bytes b;
        tf::put32(b, version);
        tf::put32(b, count);
        tf::put32(b, length);
        b.insert(b.end(), name.begin(), name.end());
        tf::put32(b, 3);
        return b;
    };
    struct Case
    {
        const char* what;
        tf::Bytes file;
    };
    // Each case breaks one thing in an otherwise well-formed list: Textures/One is 12 characters
    // long and the name with the leading dots 15. A length of 0x7FFFFFFF and a count of 1000000
    // both run past the end of the file.
    const Case cases[] = {
        {"version 2", list(2, 1, "Textures/One", 12)},
        {"a name leaving the folder", list(1, 1, "../Textures/One", 15)},
        {"a name longer than the file", list(1, 1, "Textures/One", 0x7FFFFFFF)},
        {"a count without entries", list(1, 1000000, "", 0)},
    };
    for (const Case& c : cases)
    {
        // No precache path is set in this test, so the list is read from the root folder.
        files.write("texturePreCache.dat", c.file);
        manager->readPreCache();
        // The texture count is not part of ITextureManager, hence the cast. It must stay 0 in each
        // round, so nothing is carried over between cases.
        EXPECT_EQ(static_cast<TextureManager*>(manager)->getTextureCount(), 0u) << c.what;
    }
}

TEST_F(TextureManagerFiles, TheConsoleObjectDrivesTheManager)
{
    files.write("Textures/Con.tga", targa(4, 4, 0x202020));
    // The level belongs to the shared console, so it is kept and put back at the end of the test.
    const u32 access = io::mainConsole->getAccessLevel();
    io::mainConsole->setAccessLevel(3);
    auto run = [](const std::string& lines)
    {
        std::string out;
        io::mainConsole->execute(lines, out, false, false, false, false, false);
        return out;
    };
    // Three commands go in as one text, one per line, and the getters below check each of them.
    run("TextureManager.skipMipmaps 1\nTextureManager.mipmaps 0\nTextureManager.alternativePath Mods\n");
    EXPECT_EQ(manager->getSkipMipmaps(), 1u);
    EXPECT_FALSE(manager->getMipmaps());
    EXPECT_EQ(manager->getAlternativePath(), "Mods");
    // The alternative path takes the place of the folder in the name: Textures/Con is looked for
    // as Mods/Con.
    files.write("Mods/Con.tga", targa(4, 4, 0x303030));
    RefPtr<ITexture> t(manager->getTexture("Textures/Con"));
    ASSERT_TRUE(t);
    EXPECT_EQ(firstTexel(t.get()), 0x303030u) << "the alternative folder comes first";
    // Once the path is cleared, the reload below reads Textures/Con itself, and the same texture
    // goes from 0x303030 to 0x202020.
    manager->setAlternativePath("");
    run("TextureManager.mipmaps 1\n");
    // The command prints the result of the reload, so success is looked for as a 1 in its output.
    EXPECT_NE(run("TextureManager.reload Textures/Con\n").find("1"), std::string::npos);
    EXPECT_EQ(firstTexel(t.get()), 0x202020u);
    run("TextureManager.unload Textures/Con\n");
    EXPECT_EQ(countOf(t.get()), 1u);
    run("TextureManager.skipMipmaps 0\n");
    io::mainConsole->setAccessLevel(access);
}

TEST_F(TextureManagerFiles, TheShippedTexturesLoad)
{
    // Copies the real data files into the test folder, where the manager looks for them.
    for (const char* name : {"texture/white.tga", "texture/defaultTexture.dds"})
    {
        std::ifstream in(std::string(KV_DATA_DIR) + "/" + name, std::ios::binary);
        files.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    RefPtr<ITexture> white(manager->getTexture("texture/white.tga"));
    ASSERT_TRUE(white);
    EXPECT_EQ(firstTexel(white.get()), 0xFFFFFFu);
    // A missing name brings up the shipped default texture; its colour and its width of 16
    // identify it.
    RefPtr<ITexture> missing(manager->getTexture("texture/none"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(firstTexel(missing.get()), 0xFF00FFu);
    EXPECT_EQ(texture2D(missing.get())->getWidth(), 16u);
}

TEST(TextureManagerClass, AnswersOnlyItsOwnInterfaces)
{
    // This test has no fixture to start the renderer, so the classes are registered here before
    // the registry is asked for one.
    registerRendererModule();
    // An interface the class does not have gives null from the registry, not an object of the
    // wrong type.
    EXPECT_EQ(classRegistry().createInstance(CLSID_TextureManager, IID_ITextureHandler), nullptr);
    RefPtr<ITextureManager> manager(classRegistry().create<ITextureManager>(CLSID_TextureManager));
    ASSERT_TRUE(manager);
    EXPECT_NE(manager->queryInterface(IID_IFileChangeListener), nullptr);
    EXPECT_NE(manager->getMipmapFilter(), nullptr) << "the averaging filter by default";
}
} // namespace
} // namespace vesk::tyr3::rend::test
