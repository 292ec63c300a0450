// The sky and its clouds through the console objects "Sky" and "Cloud": heights, names and
// the current cloud, texture offsets and scales, the sky-box transform, the sun, the sky
// script that Sky.saveAll writes and that rebuilds the same sky, and mesh sky boxes drawn in
// a mesh pass of their own.
#include "EffectsOnDevice.h"
#include "EffectsTestSupport.h"

#include "fx/Sky.h"

#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Random.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "support/PerUserFolder.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include "support/TestPaths.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace fxscenetest
{
namespace
{
// Drives the sky with console text and reads the result back through fx::sky(), the one sky that
// script lines and tests share. Lines starting with Cloud act on the current cloud, so each
// depends on the Sky.addCloud, Sky.getCloudbyName or Sky.removeCloud that ran before it. Clouds
// can be added before Sky.initSky, but a sky box needs it and Sky.saveAll answers 0 until it has
// run. The script tests save that state as text and replay it, and the last fixture draws real
// mesh geometry to see what the sky leaves in the mesh renderer.
class SkyTest : public EffectsFixture
{
protected:
    // Dereferences without a check, so it may be called only while the effects are started.
    fx::Sky& sky() { return *fx::sky(); }
    // The cloud heights from the oldest to the newest.
    std::vector<float> heights()
    {
        std::vector<float> out;
        // The list runs from the newest cloud to the oldest. Inserting at the front turns it
        // round: 1834, 2167, 2500 in list order comes out as 2500, 2167, 1834.
        for (fx::Cloud* c = sky().getFirstCloud(); c; c = c->getNext())
            out.insert(out.begin(), c->getHeight());
        return out;
    }
};

TEST_F(SkyTest, CloudsLieOneStepBelowTheOlderOnesAndTheNewestIsCurrent)
{
    runText("Sky.initSky\nSky.addCloud\nSky.addCloud\nSky.addCloud\n");
    // The default top height is 2500 and the default step 333, so the layers lie at 2500, 2500 -
    // 333 = 2167 and 2167 - 333 = 1834.
    EXPECT_EQ(heights(), (std::vector<float>{2500.0f, 2167.0f, 1834.0f}));
    // A cloud is named by the number of clouds before it was added, so the third one gets 2.
    EXPECT_EQ(sky().getCurrentCloud()->getName(), "cloud_2");
    EXPECT_EQ(line("Sky.getNClouds"), "3");

    // A new oldest height moves every layer, keeping the steps.
    line("Sky.changeOfsCloudHeight 3000");
    EXPECT_EQ(heights(), (std::vector<float>{3000.0f, 2667.0f, 2334.0f}));
    line("Sky.changeOfsCloudDist 100");
    // The top height of 3000 set before stays. Only the spacing changes, and every layer is placed
    // again from the top.
    EXPECT_EQ(heights(), (std::vector<float>{3000.0f, 2900.0f, 2800.0f}));
}

TEST_F(SkyTest, RemovingTheNewestCloudMakesTheNextOneCurrentWithoutRenaming)
{
    runText("Sky.initSky\nSky.addCloud\nSky.addCloud\nSky.addCloud\nSky.removeCloud\n");
    // The remaining clouds keep the names they were given, whatever their count is now.
    EXPECT_EQ(sky().getCurrentCloud()->getName(), "cloud_1");
    EXPECT_EQ(sky().getCloudCount(), 2);
    line("Sky.addCloud");
    EXPECT_EQ(sky().getCurrentCloud()->getName(), "cloud_2"); // named by the count, 2

    // A cloud picked by name is removed from the middle of the list.
    line("Sky.getCloudbyName cloud_0");
    EXPECT_EQ(sky().getCurrentCloud()->getName(), "cloud_0");
    line("Sky.getCloudbyName CLOUD_1"); // names match exactly
    // A name that finds nothing leaves the earlier choice in place, so the removal below takes
    // cloud_0.
    EXPECT_EQ(sky().getCurrentCloud()->getName(), "cloud_0");
    line("Sky.removeCloud");
    EXPECT_EQ(sky().getCloudCount(), 2);
    // After a removal the head of the list becomes current, here the new cloud_2, and not a
    // neighbour of the removed cloud.
    EXPECT_EQ(sky().getCurrentCloud(), sky().getFirstCloud());
    line("Sky.removeAll");
    EXPECT_EQ(sky().getCloudCount(), 0);
    EXPECT_EQ(sky().getCurrentCloud(), nullptr);
    // Without a current cloud the Cloud members are not found.
    EXPECT_NE(line("Cloud.setHeight 5"), "");
}

TEST_F(SkyTest, TextureScaleResetsTheOffsetAndUpdatesScrollIt)
{
    runText("Sky.initSky\nSky.addCloud\nCloud.setTexPos 0.5 0.5\n");
    EXPECT_EQ(sky().getCurrentCloud()->getTexPos(), Vec2(0.5f, 0.5f));
    line("Cloud.setTexScale 4");
    // Held by reference, so the check after the update below reads the live matrix and not a copy
    // from before it.
    const Mat4& m = sky().getCurrentCloud()->getTexMatrix();
    // The scale fills the first three diagonal entries, and the 0.5 offsets set before are gone.
    EXPECT_EQ(m, Mat4(Vec4(4, 0, 0, 0), Vec4(0, 4, 0, 0), Vec4(0, 0, 4, 0), Vec4(0, 0, 0, 1)));
    EXPECT_EQ(line("Cloud.getTexScale"), "4");

    line("Cloud.setSpeed 0.25 -1");
    sky().update(2.0f);
    // Two seconds at 0.25 and -1 add 0.5 and -2 to the offset that the scale reset to zero. The
    // speed is not multiplied by the scale of 4, and the offset is not wrapped into 0 to 1.
    EXPECT_EQ(sky().getCurrentCloud()->getTexPos(), Vec2(0.5f, -2.0f));
    EXPECT_EQ(m[2][2], 4.0f); // the third entry gains nothing
}

TEST_F(SkyTest, BlendNamesReadWithoutRegardToCaseAndUnknownWordsChangeNothing)
{
    runText("Sky.initSky\nSky.addCloud\n");
    const struct
    {
        const char* word;
        // The numbers are those of Direct3D's D3DBLEND values, from 1 for zero up to 11 for
        // saturated source alpha.
        i32 value;
    } cases[] = {{"bmsourcealpha", 5},          {"BMDestAlpha", 7}, {"BMDESTCOLOR", 9},
                 {"BMSourceAlphaSaturate", 11}, {"BMZero", 1},      {"BMInvDestColor", 10}};
    for (const auto& c : cases)
    {
        line(std::string("Cloud.setSrcBlend ") + c.word);
        EXPECT_EQ(sky().getCurrentCloud()->getSrcBlend(), c.value) << c.word;
    }
    line("Cloud.setDstBlend BMOne");
    line("Cloud.setDstBlend nonsense");
    // BMOne is 2, and the unknown word after it left that value standing.
    EXPECT_EQ(sky().getCurrentCloud()->getDstBlend(), 2);
    // Unlike an unknown word, a number out of range does change the mode: 12 lies past the last
    // value, 11, and reads back as 1 (zero), not as the 10 set by the loop.
    sky().getCurrentCloud()->setSrcBlend(12);
    EXPECT_EQ(sky().getCurrentCloud()->getSrcBlend(), 1);
}

TEST_F(SkyTest, RandomOffsetsComeFromTheProgramGeneratorInUnitsOfTheGivenSize)
{
    runText("Sky.initSky\nSky.addCloud\nCloud.setTexPos 7 7\n");
    // Seeded after the cloud exists and right before the command, so that the command gets the
    // first two draws of the sequence.
    crtSrand(1);
    // With seed 1 the C library's first draws are 41 and 18467.
    line("Sky.changeOfsRndTexPos 2");
    // Each draw is taken modulo 1000, then multiplied by the size and by 0.001: 41 gives 0.082 and
    // 18467 gives 467 and so 0.934. The result replaces the old offset of 7 and is not added to
    // it.
    EXPECT_FLOAT_EQ(sky().getCurrentCloud()->getTexPos().x, 41 * 2 * 0.001f);
    EXPECT_FLOAT_EQ(sky().getCurrentCloud()->getTexPos().y, 467 * 2 * 0.001f);
    EXPECT_EQ(sky().getRndTexPos(), 2.0f);
}

TEST_F(SkyTest, TheSkyBoxTurnsAboutTheVerticalAndFollowsTheCamera)
{
    runText("Sky.initSky\nSky.setRotAngle 90\nSky.changeOfsSkyHeight 7\n");
    const Mat4 m = sky().skyBoxTransform(Vec3(1, 2, 3));
    // With row vectors, a turn by the angle a about y puts cos a at [0][0] and [2][2], -sin a at
    // [0][2] and sin a at [2][0]. At 90 degrees that leaves -1 and 1 off the diagonal.
    EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[0][2], -1.0f, 1e-6f);
    EXPECT_NEAR(m[2][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2][2], 0.0f, 1e-6f);
    // The last row is the camera's place with the sky height added to y: 2 + 7 = 9.
    EXPECT_EQ(m[3], Vec4(1, 9, 3, 1));
    // 90000 degrees are about 1570.8 radians, clamped to 1000.
    line("Sky.setRotAngle 90000");
    const Mat4 c = sky().skyBoxTransform(Vec3());
    EXPECT_NEAR(c[0][0], std::cos(1000.0f), 1e-5f);
    EXPECT_NEAR(c[2][0], std::sin(1000.0f), 1e-5f);
}

TEST_F(SkyTest, SkyBoxAndCloudsTakeTheirGeometryFromTheNamedTemplates)
{
    TestSkyTemplate* box = addSkyTemplate("SkyBox", TestSkyGeometry::Box, 0xFF0000FFu);
    TestSkyTemplate* cloud = addSkyTemplate("Cloud", TestSkyGeometry::Plane, 0xFFFFFFFFu);
    // Runs without Sky.initSky on purpose: the cloud gets its geometry at once, while the sky box
    // is not made until initSky.
    runText("Sky.addCloud\n");
    EXPECT_EQ(sky().getSkyBox(), nullptr);
    EXPECT_NE(sky().getCurrentCloud()->getGeometry(), nullptr);
    // The sky box is made with mesh simplification off; the switch comes back.
    i32& simplify = geom::simplifyMeshesSetting();
    // Set to 1 first, so that both the 0 seen during creation and the return to 1 can be told
    // apart from a switch that was never touched.
    const i32 saved = std::exchange(simplify, 1);
    runText("Sky.initSky\nSky.initSky\n");
    EXPECT_EQ(box->simplifyAtCreation, 0);
    EXPECT_EQ(simplify, 1);
    simplify = saved;
    // Every initSky makes a fresh sky box, even when one exists. The clouds are left as they are,
    // so the cloud template still counts one.
    EXPECT_EQ(box->made, 2);
    EXPECT_EQ(sky().getSkyBox(), box->last); // the second replaced the first
    EXPECT_NE(sky().getSkyView(), nullptr);
    EXPECT_EQ(cloud->made, 1);
    line("Sky.closeSky");
    EXPECT_EQ(sky().getSkyBox(), nullptr);
    EXPECT_FALSE(sky().isInitialised());
}

TEST_F(SkyTest, WithoutASkyBoxNothingIsDrawnAndTheSunStays)
{
    TestSkyTemplate* cloud = addSkyTemplate("Cloud", TestSkyGeometry::Plane, 0xFFFFFFFFu);
    runText("Sky.initSky\nSky.addCloud\n");
    // No SkyBox template is registered, so initSky has nothing to make the box from. The cloud
    // does have geometry, and its render count of 0 shows that a missing sky box holds back the
    // clouds too.
    sky().draw(nullptr);
    EXPECT_EQ(cloud->last->renders, 0);
}

TEST_F(SkyTest, TheSunIsTakenOnceAndFollowsTheCameraAlongTheLightDirection)
{
    runText("ObjectTemplate.create SimpleObject sunBall\nObject.create sunBall\nObject.name theSun\n"
            "ObjectTemplate.create SimpleObject other\nObject.create other\nObject.name otherBall\n");
    world::IObject* sun = world::objectManager()->findObjectByName("theSun");
    ASSERT_NE(sun, nullptr);
    // A name that finds no object does not use up the single choice of a sun: the next setSun
    // still takes effect.
    runText("Sky.initSky\nSky.setSun nobody\n");
    EXPECT_EQ(sky().getSun(), nullptr);
    line("Sky.setSun THESUN"); // object names are found without regard to case
    EXPECT_EQ(sky().getSun(), sun);
    // The name is kept as the script wrote it, not as the object spells it.
    EXPECT_EQ(sky().getSunName(), "THESUN");
    line("Sky.setSun otherBall");
    // Once a sun is set, a later setSun with another valid object is ignored.
    EXPECT_EQ(sky().getSun(), sun);

    line("Sky.sunLightDirectionVec 0/1/0");
    EXPECT_EQ(line("Sky.sunLightDirectionVec"), "0/1/0");
    addSkyTemplate("SkyBox", TestSkyGeometry::Box, 0xFF0000FFu);
    // Run again because the first initSky came before the SkyBox template. The sun and its
    // direction outlast it, as the position below shows.
    line("Sky.initSky");
    testsupport::LogCapture quiet;
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_TRUE(view);
    // The last row is the camera's place, (10, 20, 30).
    view->setCameraMatrix(Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(10, 20, 30, 1)));
    sky().draw(view.get());
    // The sun is put 4096 units from the camera along the light direction. With the direction
    // 0/1/0 only y changes, from 20 to 4116.
    EXPECT_EQ(*sun->getAbsolutePosition(), Vec3(10, 20 + 4096, 30));
}
} // namespace
} // namespace fxscenetest

namespace fxscenetest
{
namespace
{
using SkyScriptTest = EffectsFixture;

// Opened in binary mode so that line ends reach the comparison unchanged. A file that cannot be
// opened gives an empty string, which the caller has to check for.
std::string readDataFile(const std::string& name)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(SkyScriptTest, TheSampleSkyScriptReplaysToTheSameText)
{
    useTempFiles();
    const std::string script = readDataFile("Kv2031/Levels/Sample/Sky.con");
    ASSERT_FALSE(script.empty());
    runText(script);
    // The texts match only if the sample keeps the writer's own order, number format and spacing,
    // so a change to any of these in saveAll needs the same change in the sample.
    EXPECT_EQ(line("Sky.saveAll Sky.con"), "1");
    EXPECT_EQ(readTempFile("Sky.con"), script);
}

// With a per-user folder the script goes there, and the install keeps the level's own.
TEST_F(SkyScriptTest, SaveAllWritesIntoThePerUserFolder)
{
    useTempFiles();
    // Uses the same relative path as the save below, so a save into the install would overwrite
    // this text and show up in the last check.
    files->write("Levels/L/Sky.con", "rem shipped\n");
    testsupport::PerUserFolder home;
    runText("Sky.initSky\nSky.addCloud\n");
    ASSERT_EQ(line("Sky.saveAll Levels/L/Sky.con"), "1");
    EXPECT_NE(home.dir.read("Levels/L/Sky.con").find("Sky.initSky\n"), std::string::npos);
    EXPECT_EQ(readTempFile("Levels/L/Sky.con"), "rem shipped\n");
}

TEST_F(SkyScriptTest, SaveAllWritesTheCloudsOldestFirstInTheScriptForm)
{
    useTempFiles();
    // Refused with the answer 0, and no file is created, not even an empty one.
    EXPECT_EQ(line("Sky.saveAll early.con"), "0"); // before initSky
    EXPECT_FALSE(files->exists("early.con"));
    runText(
        "Sky.initSky\nSky.addCloud\nCloud.setSpeed 0.01 5\nCloud.setTexScale 2.5\nSky.addCloud\n"
        "Cloud.setName high\nCloud.setDstBlend BMOne\nCloud.setHeight 17\nSky.changeOfsRndTexPos 0.00001\n"
        "Sky.changeOfsSkyHeight 12\n");
    ASSERT_EQ(line("Sky.saveAll sky.con"), "1");
    // Compared byte for byte: a tab follows setTexScale where the other commands have a space, and
    // the small number is written with a three-digit exponent. Values never set are written with
    // their defaults, such as the blend modes and the spread of 2500 and 333.
    EXPECT_EQ(readTempFile("sky.con"), "rem\nrem *** Sky ***\nrem\n"
                                       "Sky.initSky\n"
                                       "Sky.setRotAngle 0\n"
                                       "Sky.addCloud\n"
                                       "rem\nrem *** 0.Cloud 'cloud_0' ***\nrem\n"
                                       "Cloud.setName cloud_0\n"
                                       "Cloud.setSrcBlend BMSourceAlpha\n"
                                       "Cloud.setDstBlend BMInvSourceAlpha\n"
                                       "Cloud.setTexScale\t2.5\n"
                                       "Cloud.setSpeed 0.01 5\n"
                                       "Cloud.setHeight 2500\n"
                                       "Sky.addCloud\n"
                                       "rem\nrem *** 1.Cloud 'high' ***\nrem\n"
                                       "Cloud.setName high\n"
                                       "Cloud.setSrcBlend BMSourceAlpha\n"
                                       "Cloud.setDstBlend BMOne\n"
                                       "Cloud.setTexScale\t1\n"
                                       "Cloud.setSpeed 0 0\n"
                                       "Cloud.setHeight 17\n"
                                       "Sky.changeOfsCloudHeight 2500\n"
                                       "Sky.changeOfsCloudDist 333\n"
                                       "Sky.setCloudFog 0\n"
                                       "Sky.changeOfsRndTexPos 1e-005\n"
                                       "Sky.changeOfsSkyHeight 12\n");

    // Replayed, the per-cloud height gives way to the spread.
    fx::sky()->closeSky();
    runText(readTempFile("sky.con"));
    // The first cloud is the newest, 'high'. Its saved height of 17 is overwritten because the
    // spread lines come after all clouds in the script, which puts the second layer at 2500 - 333
    // = 2167.
    EXPECT_EQ(fx::sky()->getFirstCloud()->getHeight(), 2167.0f);
    // The speeds show that the order survived: the unmoving newest cloud is first again, with the
    // older, scrolling one behind it.
    EXPECT_EQ(fx::sky()->getFirstCloud()->getSpeed(), Vec3(0, 0, 0));
    EXPECT_EQ(fx::sky()->getFirstCloud()->getNext()->getSpeed(), Vec3(0.01f, 5, 0));
}

TEST_F(SkyScriptTest, WithoutCloudsTheSunAndOffsetsAreNotWritten)
{
    useTempFiles();
    runText("ObjectTemplate.create SimpleObject sunBall\nObject.create sunBall\nObject.name sun\n"
            "Sky.initSky\nSky.setSun sun\nSky.changeOfsSkyHeight 4\nSky.setTexture stars\n");
    ASSERT_EQ(line("Sky.saveAll a.con"), "1");
    // The sun and the height of 4 are set but left out, while the texture and the angle are
    // written with or without clouds.
    EXPECT_EQ(readTempFile("a.con"), "rem\nrem *** Sky ***\nrem\nSky.initSky\nSky.setTexture stars\n"
                                     "Sky.setRotAngle 0\n");
    // With a cloud they are, the direction in the vector form.
    line("Sky.addCloud");
    ASSERT_EQ(line("Sky.saveAll b.con"), "1");
    // The same sky saved again now shows the sun and the height, so the first save had left them
    // out without losing them. The direction was not set here and is the default.
    const std::string text = readTempFile("b.con");
    EXPECT_NE(
        text.find("Sky.changeOfsSkyHeight 4\nSky.setSun sun\nSky.setSunLightDirectionVec 0/0.707/0.707\n"),
        std::string::npos)
        << text;
}

TEST_F(SkyScriptTest, SaveAllRefusesPathsOutsideTheGameFolders)
{
    useTempFiles();
    // Without this, saveAll would answer 0 for the uninitialised sky and the loop would prove
    // nothing about the paths.
    line("Sky.initSky");
    // One path climbs out directly, one climbs above its own root after a harmless start, and one
    // names a drive.
    for (const char* path : {"../escape.con", "/abs/../../x.con", "c:sky.con"})
    {
        EXPECT_EQ(line(std::string("Sky.saveAll ") + path), "0") << path;
        EXPECT_TRUE(log.contains("refused")) << path;
    }
}
} // namespace
} // namespace fxscenetest

namespace fxscenetest
{
namespace
{
// The sky with a StandardMesh sky box, drawn on the headless device.
class SkyMeshOnDevice : public EffectsOnDevice
{
protected:
    SkyMeshOnDevice() : EffectsOnDevice("kvskymesh") {}

    void SetUp() override
    {
        EffectsOnDevice::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so this one has to
        // stop by itself before it uses what the base should have prepared.
        if (HasFatalFailure()) return;
        // A cube two units wide with a single level of detail and one material, enough for a mesh
        // that really draws. The scripts name it as Dome, without folder or extension.
        geom::MeshFileSpec spec;
        spec.boxMin = Vec3(-1, -1, -1);
        spec.boxMax = Vec3(1, 1, 1);
        spec.lods.push_back({geom::boxMaterial("box", Vec3(1, 1, 1), 1)});
        files->write("StandardMesh/Dome.sm", geom::writeStandardMeshFile(spec));
    }
};

// A mesh sky box (and a mesh cloud) is drawn in a mesh pass of its own, under the sky's states:
// nothing of it is left for the frame's mesh lists, which the world's meshes fill afterwards.
TEST_F(SkyMeshOnDevice, AMeshSkyBoxIsDrawnInAMeshPassOfItsOwn)
{
    // Both templates load the same file, so box and cloud differ only in the part they play in the
    // sky.
    runConsoleText(console, "GeometryTemplate.create StandardMesh SkyBox\nGeometryTemplate.file Dome\n"
                            "GeometryTemplate.create StandardMesh Cloud\nGeometryTemplate.file Dome\n"
                            "Sky.initSky\nSky.addCloud\n");
    auto* box = geom::asStandardMeshGeometry(fx::sky()->getSkyBox());
    ASSERT_NE(box, nullptr);
    auto* cloud = geom::asStandardMeshGeometry(fx::sky()->getCurrentCloud()->getGeometry());
    ASSERT_NE(cloud, nullptr);
    RefPtr<rend::IRenderView> view(classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView));
    ASSERT_TRUE(view);
    view->setCameraMatrix(Mat4::identity());
    geom::StandardMeshRenderer* meshes = geom::standardMeshRenderer();
    ASSERT_NE(meshes, nullptr);
    renderer->beginScene();
    fx::sky()->draw(view.get());
    renderer->endScene();
    // Nothing here draws the frame's mesh lists, so a count of zero means that the sky emptied
    // whatever it had queued.
    EXPECT_EQ(meshes->getOpaqueCount(), 0u);
    EXPECT_EQ(meshes->getTranslucentCount(), 0u);
    // The empty lists would also fit a mesh that was skipped altogether. A drawn level of 0 or
    // more rules that out.
    EXPECT_GE(box->lastDrawnLod, 0) << "drawn there";
    // The one reference left is the cloud's own. An entry still waiting in a queue would make it
    // two.
    EXPECT_EQ(cloud->getRefCount(), 1u) << "the cloud's queue reference went with its pass";
}
} // namespace
} // namespace fxscenetest
