// GUI texture records: sizes and extents from the texture and the image information, the
// load settings, deferred loads, reloads and failures.
#include "FxTestSupport.h"

#include "fx/GuiTexture.h"

namespace fxtest
{
using fx::GuiTexture;

namespace
{
// One picture and what its record must report. The entry's first four numbers are texture width,
// texture height, image width and image height; in the fifth, 0x20 selects addressing in texels.
struct ExtentCase
{
    const char* what;
    NamedTextureManager::Entry entry;
    float uExtent, vExtent;
    bool unscaled;
};

// googletest builds this fixture anew for each test, so the manager's request counters can be
// compared with absolute numbers such as 0, 1 and 2.
class GuiTextureTest : public ::testing::Test
{
protected:
    NamedTextureManager textures;
};
} // namespace

TEST_F(GuiTextureTest, ExtentsFollowImageAndTextureSizes)
{
    // An extent is the image size divided by the texture size: 640 / 1024 = 0.625 and 480 / 512 =
    // 0.9375. With 0x20 set, the same picture reports 640 and 480 undivided.
    const ExtentCase cases[] = {
        {"image in a larger texture", {1024, 512, 640, 480, 0}, 0.625f, 0.9375f, false},
        {"addressed in texels", {1024, 512, 640, 480, 0x20}, 640.0f, 480.0f, true},
        {"image fills the texture", {256, 128, 256, 128, 0}, 1.0f, 1.0f, false},
    };
    for (const ExtentCase& c : cases)
    {
        textures.add("Menu/Texture/pic.tga", c.entry);
        GuiTexture* t = GuiTexture::create("pic.tga", "Menu/Texture/", false);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->path, "Menu/Texture/pic.tga");
        EXPECT_EQ(t->name, "pic.tga");
        EXPECT_FLOAT_EQ(t->uExtent, c.uExtent) << c.what;
        EXPECT_FLOAT_EQ(t->vExtent, c.vExtent) << c.what;
        EXPECT_EQ(t->isUnscaled(), c.unscaled) << c.what;
        EXPECT_EQ(t->textureWidth, i32(c.entry.textureWidth));
        EXPECT_EQ(t->imageHeight, i32(c.entry.imageHeight));
        EXPECT_FALSE(t->colourise);
        EXPECT_FALSE(t->needsFullLoad);
        GuiTexture::destroy(t);
    }
}

TEST_F(GuiTextureTest, LoadsWithOneLevelAndPowerOfTwoRoundingThenRestoresTheSettings)
{
    textures.add("a.tga", {64, 64, 64, 64, 0});
    // 7 differs from the 4 expected during the request, so a group that is not put back shows up
    // in the last check.
    textures.group = 7;
    GuiTexture* t = GuiTexture::create("a.tga", "", false);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(textures.mipmapsAtRequest);
    EXPECT_EQ(textures.groupAtRequest, 4u);
    EXPECT_TRUE(textures.mipmaps);
    EXPECT_EQ(textures.group, 7u);
    GuiTexture::destroy(t);
}

TEST_F(GuiTextureTest, EnsureLoadedFetchesOnlyTheTextureAfterARelease)
{
    textures.add("b.tga", {512, 256, 320, 200, 0});
    GuiTexture* t = GuiTexture::create("b.tga", "", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(textures.descriptionRequests, 1);
    // Gives up the texture but keeps the sizes and extents, which is why the next ensureLoaded
    // asks for the texture alone and the description count stays at 1.
    t->releaseTexture();
    EXPECT_EQ(t->texture, nullptr);
    EXPECT_FLOAT_EQ(t->uExtent, 0.625f); // kept
    t->ensureLoaded();
    EXPECT_NE(t->texture, nullptr);
    EXPECT_EQ(textures.textureRequests, 2);
    EXPECT_EQ(textures.descriptionRequests, 1); // no full load
    t->ensureLoaded();                          // held: nothing
    EXPECT_EQ(textures.textureRequests, 2);
    GuiTexture::destroy(t);
}

TEST_F(GuiTextureTest, DeferredRecordLoadsFullyOnFirstUse)
{
    textures.add("c.tga", {128, 128, 100, 64, 0});
    GuiTexture* t = GuiTexture::create("c.tga", "", true);
    ASSERT_NE(t, nullptr);
    // Making the record sends no request; ensureLoaded later fetches the texture and its
    // description together and clears needsFullLoad.
    EXPECT_EQ(textures.textureRequests, 0);
    EXPECT_TRUE(t->needsFullLoad);
    t->ensureLoaded();
    EXPECT_EQ(textures.descriptionRequests, 1);
    EXPECT_FALSE(t->needsFullLoad);
    EXPECT_EQ(t->imageWidth, 100);
    GuiTexture::destroy(t);
}

TEST_F(GuiTextureTest, FailuresGiveNoRecord)
{
    EXPECT_EQ(GuiTexture::create("", "Menu/", false), nullptr);
    EXPECT_EQ(textures.textureRequests, 0); // the manager is not asked for an empty name
    EXPECT_EQ(GuiTexture::create("missing.tga", "", false), nullptr);
    EXPECT_EQ(textures.textureRequests, 1);
}

TEST_F(GuiTextureTest, ImageInformationMissingUsesTheTextureSize)
{
    // A texture the manager gives without a description: extents 1.
    class NoDescriptions final : public testsupport::TextureManagerStub
    {
    public:
        rend::ITexture* getTexture(const std::string&) override { return new SizedTexture(32, 16, 0); }
    };
    // Allocated with new and given up through release at the end, after the record that took its
    // texture from this manager has been destroyed.
    NoDescriptions* manager = new NoDescriptions;
    IBase* saved = rend::textureManagerSingletonVariable();
    rend::textureManagerSingletonVariable() = manager;
    GuiTexture* t = GuiTexture::create("d.tga", "", false);
    // Put back before the assertion, because a failing ASSERT returns at once and would leave the
    // stub installed for later tests.
    rend::textureManagerSingletonVariable() = saved;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->imageWidth, 32);
    EXPECT_EQ(t->imageHeight, 16);
    EXPECT_FLOAT_EQ(t->uExtent, 1.0f);
    GuiTexture::destroy(t);
    manager->release();
}

TEST_F(GuiTextureTest, DestroyTakesTheChainAlong)
{
    textures.add("e.tga", {16, 16, 16, 16, 0});
    GuiTexture* head = GuiTexture::create("e.tga", "", false);
    ASSERT_NE(head, nullptr);
    // Three records, loaded, deferred and loaded, hang on one another through next; destroying the
    // head must free each of them once.
    head->next = GuiTexture::create("e.tga", "", true);
    head->next->next = GuiTexture::create("e.tga", "", false);
    GuiTexture::destroy(head); // the sanitizer build reports a leak or a double free
}
} // namespace fxtest
