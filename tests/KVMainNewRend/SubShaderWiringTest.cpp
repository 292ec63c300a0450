// The graphics start-up's sub-shader builders: the shader handler step registers the
// StandardMesh builder with the shader manager, the Patch step registers the PatchTerrain
// builder and keeps its interface, the intensity scale switches the water's specular pass,
// and each frame hands the frame time to the water.
#include "FakeSubsystems.h"
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"

#include <gtest/gtest.h>

namespace
{
using namespace vesk::tyr3;
using graphicstest::RendererFixture;

// A fresh shader manager as the singleton for the life of a test.
class SubShaderWiring : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        previous = rend::shaderManagerSingletonVariable();
        rend::shaderManagerSingletonVariable() = static_cast<rend::IShaderManager*>(manager);
    }
    void TearDown() override
    {
        if (side) side->releaseGraphics();
        rend::shaderManagerSingletonVariable() = previous;
        manager->release();
        RendererFixture::TearDown();
    }
    rend::ShaderManager* manager = new rend::ShaderManager;
    IBase* previous = nullptr;
};

TEST_F(SubShaderWiring, StartUpRegistersBothBuildersByName)
{
    ASSERT_TRUE(side->createShaderHandler());
    rend::ISubShaderBuilder* mesh = manager->getSubShaderBuilder("StandardMesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_NE(mesh->queryInterface(rend::IStandardMeshSubShaderBuilder::IID), nullptr);
    EXPECT_EQ(manager->getSubShaderBuilder("PatchTerrain"), nullptr);
    mesh->addRef();
    EXPECT_EQ(mesh->release(), 1u) << "only the manager holds the StandardMesh builder";

    ASSERT_TRUE(side->createPatchSubShaderBuilder());
    ASSERT_NE(side->patchBuilder, nullptr);
    EXPECT_EQ(side->patchBuilder, kv::patchTerrainBuilder());
    side->patchBuilder->addRef();
    EXPECT_EQ(side->patchBuilder->release(), 2u) << "the manager's and the graphics side's";

    ASSERT_TRUE(side->createPatchSubShaderBuilder()); // a second start-up replaces both
    EXPECT_EQ(side->patchBuilder, kv::patchTerrainBuilder());
    EXPECT_TRUE(side->releaseGraphics());
    EXPECT_EQ(side->patchBuilder, nullptr);
}

TEST_F(SubShaderWiring, TheRendererStartHasTheMeshRendererTakeItsBuilder)
{
    apptest::FakeMeshRendering meshes;
    kv::ScopedSubsystem<kv::IMeshRenderingService, kv::NullMeshRenderingService> slot(&meshes);
    ASSERT_TRUE(side->createShaderHandler());
    rend::getRenderer()->shutdown(); // started again below
    ASSERT_TRUE(start(640, 480));
    EXPECT_EQ(meshes.calls, (std::vector<std::string>{"bind"}));
    setup->graphicsEnabled = false; // no graphics: no builder to take
    rend::getRenderer()->shutdown();
    ASSERT_TRUE(start(640, 480));
    EXPECT_EQ(meshes.calls.size(), 1u);
    setup->graphicsEnabled = true;
}

TEST_F(SubShaderWiring, TheIntensityScaleSwitchesTheWaterSpecularAndNeverTheReflection)
{
    kv::applyTerrainIntensityScale(); // no builder yet: nothing happens
    ASSERT_TRUE(side->createPatchSubShaderBuilder());
    rend::IPatchSubShaderBuilder* water = kv::patchTerrainBuilder();
    ASSERT_NE(water, nullptr);
    struct Case
    {
        float scale;
        bool specular;
    } cases[] = {{0.5f, true}, {0.49f, false}, {1.0f, true}, {0.0f, false}};
    for (const Case& c : cases)
    {
        water->setEnvMapEnable(true);
        setup->intensityScale = c.scale;
        kv::applyTerrainIntensityScale();
        EXPECT_EQ(water->getSpecularEnable(), c.specular) << c.scale;
        EXPECT_FALSE(water->getEnvMapEnable()) << c.scale;
    }
}

TEST_F(SubShaderWiring, EachFrameGivesTheWaterItsFrameTime)
{
    ASSERT_TRUE(side->createPatchSubShaderBuilder());
    rend::IPatchSubShaderBuilder* water = kv::patchTerrainBuilder();
    ASSERT_NE(water, nullptr);
    water->setFrameTime(-1.0f);
    setup->runFrame();
    EXPECT_GE(water->getFrameTime(), 0.0f);
    EXPECT_EQ(water->getFrameTime(), setup->frameTime);
}
} // namespace
