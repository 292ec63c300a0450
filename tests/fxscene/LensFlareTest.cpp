// Lens-flare templates and objects through the "ObjectTemplate" and "Object" consoles, the
// global switches of "lensFlare", "skidMark" and "Debug", and decal sets; then on a headless
// renderer: a flare shows while its source is on screen and is hidden behind an object or
// when the source is behind the camera.
#include "EffectsTestSupport.h"
#include "RendererTestSupport.h"

#include "../fx/FxTestSupport.h"

#include "fx/Decals.h"
#include "fx/FxModule.h"
#include "fx/LensFlare.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ClassRegistry.h"
#include "io/FileManager.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include <set>
#include <utility>

namespace fxscenetest
{
namespace
{
using world::LensFlare;
using world::LensFlareTemplate;

// The tests set things up through console text and then check the C++ objects behind it, which the
// two helpers below fetch.
class LensFlareTest : public EffectsFixture
{
protected:
    // Gives null both when no template has this name and when castTo finds no LensFlareTemplate in
    // it, so a template of another class is never read as a flare.
    LensFlareTemplate* flareTemplate(const std::string& name)
    {
        world::IObjectTemplate* t = world::objectTemplateManager()->findTemplate(name);
        return static_cast<LensFlareTemplate*>(t ? t->castTo(LensFlareTemplate::ClassId) : nullptr);
    }
    // The cast is unchecked: call this only while the active object is a lens flare, as it is
    // straight after Object.create on a flare template.
    LensFlare* activeFlare() { return static_cast<LensFlare*>(world::objectManager()->getActiveObject()); }
};

TEST_F(LensFlareTest, CountsAreKeptOnceSetAndRecordsComeWithInit)
{
    // The first count given wins: 2 flares stay 2 after the later 5, and 1 corona stays 1 after
    // the later 4. No sprite record exists until initLensFlares, so the total reads 0 here and 2 +
    // 1 = 3 afterwards.
    runText("ObjectTemplate.create LensFlare lamp\nObjectTemplate.setLensFlareCount 2\n");
    LensFlareTemplate* t = flareTemplate("lamp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(line("ObjectTemplate.getTotSprites"), "0");
    runText("ObjectTemplate.setLensFlareCount 5\nObjectTemplate.setCoronaCount "
            "1\nObjectTemplate.setCoronaCount 4\n"
            "ObjectTemplate.flareScaleDistance 3\nObjectTemplate.initLensFlares\n");
    EXPECT_EQ(line("ObjectTemplate.getNumFlares"), "2");
    EXPECT_EQ(line("ObjectTemplate.getNumCoronas"), "1");
    EXPECT_EQ(line("ObjectTemplate.getTotSprites"), "3");
    EXPECT_EQ(line("ObjectTemplate.flareScaleDistance"), "15"); // init puts it back
    ASSERT_EQ(t->getSprites().size(), 3u);
    // Flares come first in the shared list and coronas after them, so with 2 flares corona 0 is
    // sprite 2.
    EXPECT_EQ(t->getSprites()[2]->flags, world::FlareSprite::CoronaFlag);
    // No setFlareTexture call was made, so this name comes from the record's own set-up.
    EXPECT_EQ(t->getSprites()[1]->textureName, "flare1");

    // Indices outside their range change nothing; coronas count from their own 0.
    runText("ObjectTemplate.setFlareSize 3/4 1\nObjectTemplate.setFlareSize 9/9 "
            "2\nObjectTemplate.setFlareSize 9/9 -1\n"
            "ObjectTemplate.setCoronaColor 1/2/3/4 0\nObjectTemplate.setCoronaRot 7 1\n");
    EXPECT_EQ(t->getSprites()[1]->size, Vec2(3, 4));
    // Index 9 would miss the list altogether, but the check that matters is the flare count: an
    // index from 2 up must not reach into the coronas. This corona still has its initial size, so
    // neither of the stray 9/9 calls touched it.
    EXPECT_EQ(t->getSprites()[2]->size, Vec2(1, 1));
    EXPECT_EQ(t->getSprites()[2]->color, Vec4(1, 2, 3, 4));
    // The 7 was meant for corona 1, while the only corona is number 0, so the rotation keeps its
    // initial 1.
    EXPECT_EQ(t->getSprites()[2]->rotation, 1.0f);

    // A negative or huge count is refused.
    runText("ObjectTemplate.create LensFlare bad\nObjectTemplate.setLensFlareCount -3\n"
            "ObjectTemplate.setCoronaCount 100000000\n");
    // A refused count leaves 0 behind, and initLensFlares must then cope with having nothing to
    // make.
    EXPECT_EQ(line("ObjectTemplate.getNumFlares"), "0");
    EXPECT_EQ(line("ObjectTemplate.getNumCoronas"), "0");
    line("ObjectTemplate.initLensFlares"); // both counts 0: nothing
    EXPECT_TRUE(flareTemplate("bad")->getSprites().empty());
}

TEST_F(LensFlareTest, LensFlareMembersAreOnlyOfferedForLensFlareTemplates)
{
    line("ObjectTemplate.create SimpleObject crate");
    // A fresh lens-flare template answers "0" here, as the last check shows, so any other answer
    // means the crate's template did not reach the flare member.
    EXPECT_NE(line("ObjectTemplate.getNumFlares"), "0");
    line("ObjectTemplate.create LensFlare lamp");
    EXPECT_EQ(line("ObjectTemplate.getNumFlares"), "0");
}

TEST_F(LensFlareTest, SameTextureNameInOtherCaseLoadsOnce)
{
    fxtest::NamedTextureManager textures;
    textures.add("texture/ring", {8, 8, 8, 8, 0});
    runText("ObjectTemplate.create LensFlare lamp\nObjectTemplate.setLensFlareCount "
            "1\nObjectTemplate.initLensFlares\n"
            "ObjectTemplate.setFlareTexture ring 0\nObjectTemplate.setFlareTexture RING 0\n");
    // Two assignments that differ only in case must cost one request, so the second has to find
    // the texture already loaded for the first.
    EXPECT_EQ(textures.textureRequests, 1);
    EXPECT_NE(flareTemplate("lamp")->getSprites()[0]->texture, nullptr);
    resetEffects(); // the texture goes while the manager that made it lives
}

TEST_F(LensFlareTest, ObjectsShareTheRecordsAndOnlyInitialisedOnesRegister)
{
    // The registry is shared by the whole process, so the test compares with the count at its
    // start and not with fixed numbers.
    const std::size_t before = world::lensFlareRegistry().getCount();
    runText("ObjectTemplate.create LensFlare bare\nObject.create bare\n");
    // Without initLensFlares the template has no sprites. Its object then gets no renderer and
    // stays out of the registry.
    EXPECT_EQ(activeFlare()->getRenderer(), nullptr);
    EXPECT_EQ(world::lensFlareRegistry().getCount(), before);

    runText("ObjectTemplate.create LensFlare lamp\nObjectTemplate.setLensFlareCount "
            "2\nObjectTemplate.setCoronaCount 1\n"
            "ObjectTemplate.initLensFlares\nObject.create lamp\n");
    LensFlare* first = activeFlare();
    ASSERT_NE(first->getRenderer(), nullptr);
    EXPECT_EQ(first->getSprites().size(), 3u);
    // Four vertices for each sprite: 3 x 4 = 12. The last sprite below is an index, hence 2 and
    // not 3.
    EXPECT_EQ(first->getRenderer()->getVertexCount(), 12u);
    EXPECT_EQ(first->getRenderer()->getLastSprite(), 2);
    // Without a renderer there is no flare shader, and the log says so.
    EXPECT_EQ(first->getRenderer()->getVertexShader(), nullptr);
    EXPECT_TRUE(log.contains("Error loading: Shaders/FlareShader vertex shader"));
    // Each occlusion slot has query ids of its own.
    std::set<u32> ids;
    for (u32 i = 0; i < world::FlareRenderer::OcclusionSlots; ++i)
    {
        const auto& slot = first->getRenderer()->getOcclusionSlot(i);
        ids.insert({slot.queryIds[0], slot.queryIds[1]});
        EXPECT_EQ(slot.visibility, 1.0f);
    }
    EXPECT_EQ(ids.size(), 2 * world::FlareRenderer::OcclusionSlots);
    EXPECT_EQ(world::lensFlareRegistry().getCount(), before + 1);
    line("Object.create lamp");
    LensFlare* second = activeFlare();
    // Both objects hold the very same records, not copies. A record has room for one owner, so
    // creating the second lamp takes the ownership over from the first.
    EXPECT_EQ(second->getSprites(), first->getSprites());
    EXPECT_EQ(flareTemplate("lamp")->getSprites()[0]->owner, second);

    EXPECT_EQ(line("Object.occlusionQuadVisible"), "0");
    // The Object console acts on the active object, which is now the second lamp.
    runText("Object.occlusionQuadVisible 1\nObject.setOcclusionQuadWidthHeight 12 8\n");
    EXPECT_TRUE(second->getRenderer()->isOcclusionQuadVisible());
    EXPECT_EQ(second->getRenderer()->getOcclusionQuadSize(), Vec2(12, 8));

    world::objectManager()->setActiveObject(nullptr);
    world::objectManager()->removeAllObjects();
    // Two lamps had joined the registry, and both must have left it again once the objects are
    // removed.
    EXPECT_EQ(world::lensFlareRegistry().getCount(), before);
}

TEST_F(LensFlareTest, GlobalSwitchesOfFlaresParticlesAndSkidMarks)
{
    EXPECT_EQ(line("lensFlare.enable"), "1");
    line("lensFlare.enable 0");
    EXPECT_FALSE(world::lensFlareRegistry().getEnable());

    EXPECT_EQ(line("Debug.enableParticles"), "1");
    line("Debug.enableParticles 0");
    EXPECT_EQ(line("Debug.enableParticles"), "0");
    EXPECT_TRUE(fx::getParticlesDisabled());

    EXPECT_EQ(line("skidMark.numSkidMarks"), "20");
    line("skidMark.numSkidMarks 7");
    EXPECT_EQ(line("skidMark.numSkidMarks"), "7");
    // This setting is global, so it is put back by hand for the tests that run later.
    world::numSkidMarks() = 20;
    // Without an implementation the settings read 0 and enabling does not activate them.
    world::SkidMarkSettings& skid = world::skidMarkSettings();
    // The attached implementation is remembered, because detaching it changes settings that other
    // tests share. It goes back below together with the enabled flag.
    world::ISkidMarkImplementation* attached = skid.getImplementation();
    skid.setImplementation(nullptr);
    line("skidMark.patchSize 3");
    EXPECT_EQ(line("skidMark.patchSize"), "0");
    line("skidMark.enable 1");
    EXPECT_EQ(line("skidMark.enable"), "1");
    // Enabled and active are separate: the flag reads back as 1, yet with no implementation
    // attached nothing becomes active.
    EXPECT_FALSE(skid.isActive());
    skid.setImplementation(attached);
    skid.setEnabled(true);

    // Material 31 is the last one accepted. Setting 32 must be ignored, and material 0 is read
    // afterwards to show that the index does not wrap round to the start. Material 31 then gets
    // its usual levels back, since the table is global.
    line("skidMark.setMaterialTrigLevels 31 1 2 3 4");
    EXPECT_EQ(world::skidMarkSettings().getMaterialTrigLevels(31), Vec4(1, 2, 3, 4));
    line("skidMark.setMaterialTrigLevels 32 9 9 9 9");
    EXPECT_EQ(world::skidMarkSettings().getMaterialTrigLevels(0), Vec4(0.75f, 0.25f, 0.75f, 0.5f));
    world::skidMarkSettings().setMaterialTrigLevels(31, 0.75f, 0.25f, 0.75f, 0.5f);
}

// Stands in for the real skid marks and keeps the values that the tests read back; the remaining
// setters drop theirs.
class RecordingSkidMarks final : public world::ISkidMarkImplementation
{
public:
    void setTexture(const std::string& n) override { texture = n; }
    void setBumpTexture(const std::string&) override {}
    void setPatchSize(float s) override { patch = s; }
    float getPatchSize() override { return patch; }
    void setNumPatches(u32) override {}
    u32 getNumPatches() override { return 0; }
    void setShowBump(bool) override {}
    bool getShowBump() override { return false; }
    void setMaterialExtraWidth(u32 m, float w) override
    {
        material = m;
        width = w;
    }
    std::string texture;
    float patch = 0.0f;
    // Starts at a number the test never sends, so a call that did not arrive cannot pass for one
    // that did.
    u32 material = 99;
    float width = 0.0f;
};

TEST_F(LensFlareTest, SkidMarkSettingsReachTheImplementation)
{
    RecordingSkidMarks marks;
    // The settings keep a pointer to the local marks, so the former implementation has to be back
    // before this function returns. The checks in between are EXPECTs, which carry on after a
    // failure and so cannot skip the restoring lines at the end.
    world::ISkidMarkImplementation* attached = world::skidMarkSettings().getImplementation();
    const bool hook = world::skidMarkSettings().hasHook();
    world::skidMarkSettings().setImplementation(&marks);
    world::skidMarkSettings().setHook(true);
    runText(
        "skidMark.patchSize 2.5\nskidMark.setTexture tyre\nskidMark.setMaterialSkidMarkExtraWidth 3.9 0.5\n"
        "skidMark.enable 1\n");
    EXPECT_EQ(line("skidMark.patchSize"), "2.5");
    EXPECT_EQ(marks.texture, "tyre");
    // The console was given 3.9: the material number is cut down to 3, not rounded to 4.
    EXPECT_EQ(marks.material, 3u);
    EXPECT_EQ(marks.width, 0.5f);
    EXPECT_TRUE(world::skidMarkSettings().isActive());
    world::skidMarkSettings().setImplementation(attached);
    world::skidMarkSettings().setHook(hook);
    world::skidMarkSettings().setEnabled(true);
}

// The time in seconds that the decal clock reports. It lives outside the test so that the lambda
// can read it without a capture.
float decalTestNow = 0.0f;

TEST_F(LensFlareTest, DecalSetsOverwriteTheirFirstDecalAndExpireAfterTenSeconds)
{
    world::setDecalClock([] { return decalTestNow; });
    RefPtr<world::DecalManager> manager(new world::DecalManager);
    // Creating a manager makes it the current one, and its destruction at the end of the test
    // clears that again.
    EXPECT_EQ(world::decalManager(), manager.get());
    RefPtr<world::DecalSet> set(manager->createDecalSet());
    ASSERT_TRUE(set);
    EXPECT_EQ(manager->getSetCount(), 1u);
    decalTestNow = 5.0f;
    set->addDecal(Vec3(1, 0, 0), Vec3(0, 0, 1), 1); // U = (1, 0, 0), W = (0, 1, 0)
    const world::Decal& first = set->getDecals().front();
    // Corners are the centre plus or minus U and W. From centre (1, 0, 0), corner 0 is +U +W = (2,
    // 1, 0), corner 2 is -U -W = (0, -1, 0) and corner 3 is +U -W = (2, -1, 0).
    EXPECT_EQ(first.vertices[0].position, Vec3(2, 1, 0));
    EXPECT_EQ(first.vertices[2].position, Vec3(0, -1, 0));
    EXPECT_EQ(first.vertices[3].position, Vec3(2, -1, 0));
    for (u32 k = 2; k <= 128; ++k)
        set->addDecal(Vec3(), Vec3(0, 0, 1), k);
    EXPECT_EQ(set->getDecals().size(), 128u);
    set->addDecal(Vec3(), Vec3(0, 0, 1), 129);
    set->addDecal(Vec3(), Vec3(0, 0, 1), 130);
    EXPECT_EQ(set->getDecals().size(), 128u);
    // A set holds 128 decals. Number 129 replaces the first and 130 replaces that one again, so
    // the overwriting does not move on through the set and the last decal is still 128.
    EXPECT_EQ(set->getDecals().front().kind, 130u);
    EXPECT_EQ(set->getDecals().back().kind, 128u);

    decalTestNow = 15.0f; // exactly ten seconds: kept
    manager->draw(0);
    EXPECT_EQ(set->getDecals().size(), 128u);
    // Every decal was added at 5 seconds, so all are now 10.5 seconds old and a single draw
    // empties the set.
    decalTestNow = 15.5f;
    manager->draw(0);
    EXPECT_TRUE(set->getDecals().empty());
    world::setDecalClock(nullptr);
    // The test still holds its reference to the set here, so a set may outlive its manager.
    manager.reset();
    EXPECT_EQ(world::decalManager(), nullptr);
}

// ---- on the device

class FlaresOnDevice : public rend::test::RendererStartedTest
{
protected:
    void SetUp() override
    {
        // The effects are started before the renderer, and TearDown undoes the two in the opposite
        // order.
        startEffects();
        RendererStartedTest::SetUp();
        ASSERT_NE(renderer, nullptr);
        saved = io::currentConsole;
        io::currentConsole = &console;
        savedFiles = io::fileManager();
        // The extra reference keeps the former file manager alive while the temporary one is
        // installed. TearDown gives it up only after putting that manager back.
        if (savedFiles) savedFiles->addRef();
        files = installTempFileManager("kvflare");
        ASSERT_TRUE(files);
        // The temporary directory starts without the shader, which the flare's renderer needs when
        // the lamp is created below.
        copyShippedFile(*files, "Shaders/FlareShader.vs");
        view = RefPtr<rend::IRenderView>(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
        ASSERT_TRUE(view);
        view->setFieldOfView(3.14159265f / 2.0f);
        view->setNearPlane(0.1f);
        view->setFarPlane(1000.0f);
        view->setCameraMatrix(Mat4::identity()); // at the origin, looking along +z
        world::objectManager()->initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
        addSkyTemplate("Block", TestSkyGeometry::Box, 0xFF808080u, nullptr, 2.0f);
        // The flare has size 0, so the red corona alone can colour pixels. The lamp lies on the
        // view axis, which puts it at the middle of the screen, and a visible corona gives
        // 0xFFFF0000 there.
        runConsoleText(console,
                       "ObjectTemplate.create LensFlare lamp\nObjectTemplate.setLensFlareCount 1\n"
                       "ObjectTemplate.setCoronaCount 1\nObjectTemplate.initLensFlares\n"
                       "ObjectTemplate.setFlareSize 0/0 0\n"
                       "ObjectTemplate.setCoronaSize 4/4 0\nObjectTemplate.setCoronaColor 255/0/0/255 0\n"
                       "Object.create lamp\nObject.absolutePosition 0/0/50\n");
    }
    void TearDown() override
    {
        // Effects and view are dropped while the device still exists; the base class shuts that
        // down last. The renderer is tested for null because this also runs after a SetUp that
        // failed.
        resetEffects();
        io::setFileManager(savedFiles);
        if (savedFiles) savedFiles->release();
        io::currentConsole = saved;
        view.reset();
        if (renderer) renderer->present();
        RendererStartedTest::TearDown();
    }

    // Draws one frame with nothing but flares on black and returns the centre pixel, so black
    // means that no flare was drawn. The grid is updated first so that objects created or moved
    // since the last frame are in their places.
    u32 drawFrame()
    {
        world::objectManager()->updateGrid();
        renderer->beginScene();
        renderer->clear(rend::CF_Target | rend::CF_Depth, rend::test::Black, 1.0f, 0);
        world::lensFlareRegistry().drawAll(view.get());
        renderer->endScene();
        return rend::test::backBufferPixel(renderer->getD3DDevice(), 320, 240);
    }
    bool flareVisible()
    {
        // Looks only at the first registered flare, and its answer belongs to the latest draw:
        // call drawFrame before it and keep a single lamp in the scene.
        const auto& flares = world::lensFlareRegistry().getFlares();
        LensFlare* lamp = flares.empty() ? nullptr : flares.front();
        return lamp && lamp->getRenderer() && lamp->getRenderer()->wasVisible();
    }

    io::Console console;
    io::IConsole* saved = nullptr;
    io::FileManager* savedFiles = nullptr;
    std::unique_ptr<testsupport::TempDir> files;
    RefPtr<rend::IRenderView> view;
};

// Only the sun's flare is drawn: one whose template is marked (before or, by the sky, after
// the object is made) or an object named "sun".
TEST_F(FlaresOnDevice, OnlyTheSunsFlareIsDrawn)
{
    EXPECT_EQ(drawFrame(), 0xFF000000u) << "a lamp that is not the sun";
    EXPECT_FALSE(flareVisible());
    // The template lines run before the object is created and the object lines after it. The
    // second case is named "daylight", so only Sky.setSun can make it the sun.
    const struct
    {
        const char* templateLines;
        const char* objectLines;
        const char* why;
    } cases[] = {
        {"", "Object.name sun\n", "an object named sun"},
        {"", "Object.name daylight\nSky.setSun daylight\n", "the sky's sun"},
        {"ObjectTemplate.setIsSun 1\n", "", "a sun template"},
    };
    int made = 0;
    for (const auto& c : cases)
    {
        world::objectManager()->setActiveObject(nullptr);
        // The previous lamp goes first, or its red corona would let the next case pass. Templates
        // are not removed with the objects, hence a new name for each round.
        world::objectManager()->removeAllObjects();
        const std::string name = "lamp" + std::to_string(++made);
        runConsoleText(console, "ObjectTemplate.create LensFlare " + name +
                                    "\nObjectTemplate.setCoronaCount 1\nObjectTemplate.initLensFlares\n"
                                    "ObjectTemplate.setCoronaSize 4/4 0\n"
                                    "ObjectTemplate.setCoronaColor 255/0/0/255 0\n" +
                                    c.templateLines + "Object.create " + name +
                                    "\nObject.absolutePosition 0/0/50\n" + c.objectLines);
        EXPECT_EQ(drawFrame(), 0xFFFF0000u) << c.why;
    }
}

// The whole square of every sprite, the last one too (here the corona), is drawn through
// the flare shader.
TEST_F(FlaresOnDevice, EverySpriteIsAWholeQuad)
{
    runConsoleLine(console, "Object.name sun");
    EXPECT_EQ(drawFrame(), 0xFFFF0000u);
    EXPECT_TRUE(flareVisible());
    EXPECT_NE(world::lensFlareRegistry().getFlares().front()->getRenderer()->getVertexShader(), nullptr);
    // The corona is 4 units of 15 pixels: 60 pixels square around the centre.
    platform::d3d8::Device* device = renderer->getD3DDevice();
    // The square reaches 30 pixels from the centre. The points 25 pixels out lie near three
    // different corners, so a quad missing one of its two triangles would fail, and the point 40
    // pixels out has to stay black.
    for (const auto& [x, y] : {std::pair{320 + 25, 240 - 25}, {320 - 25, 240 + 25}, {320 + 25, 240 + 25}})
        EXPECT_EQ(rend::test::backBufferPixel(device, x, y), 0xFFFF0000u) << x << "," << y;
    EXPECT_EQ(rend::test::backBufferPixel(device, 320 + 40, 240), 0xFF000000u);
}

TEST_F(FlaresOnDevice, NoFlareForASourceBehindTheCameraOrWhenSwitchedOff)
{
    runConsoleLine(console, "Object.name sun");
    // A half turn about the y axis: the camera now looks along -z, and the lamp at z = 50 is
    // behind it.
    view->setCameraMatrix(Mat4(Vec4(-1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, -1, 0), Vec4(0, 0, 0, 1)));
    EXPECT_EQ(drawFrame(), 0xFF000000u);
    EXPECT_FALSE(flareVisible());
    view->setCameraMatrix(Mat4::identity());
    runConsoleLine(console, "lensFlare.enable 0");
    EXPECT_EQ(drawFrame(), 0xFF000000u);
    runConsoleLine(console, "lensFlare.enable 1");
    // Red again in the first frame after switching on shows that the black one came from the
    // switch and not from a lost lamp. It also leaves the global switch on.
    EXPECT_EQ(drawFrame(), 0xFFFF0000u);
}
} // namespace
} // namespace fxscenetest
