// The object assembler in the hosted sample level: the level's scripts load the sample car's
// template, a car placed high above the yard is rebuilt by F11 standing 4 units above the
// terrain at rest, F11 again rebuilds it with physics on where it stands, and F5 reloads the
// car's scripts and rebuilds it in place; the game server removes and makes the cars.
#include "HostedGame.h"

#include "net/replication/ObjectTreeWalks.h"
#include "tools/handler/ToolHandler.h"
#include "tools/objectassembler/ObjectAssembler.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace tyr = vesk::tyr3;
namespace world = vesk::tyr3::world;

// Runs one car through a chain of rebuilds, using the same tool handler and frame loop as the
// game. SetUp hosts the level and makes the assembler the active tool, tap() feeds it keys, and
// cars() reads the result back from the object manager. Each key press starts from the car the one
// before it left, so the order of the steps matters. A rebuild may replace the object, so the test
// asks cars() again after each key instead of keeping a pointer.
class ObjectAssemblerHostedTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        host("Sample", true);
        if (HasFatalFailure()) return;
        menu.loadingMode = false;
        tyr::tool::ToolHandler& handler = tyr::tool::toolHandlerInstance();
        // The handler outlives a single test, so the tool is added only when it cannot be
        // activated as it is.
        if (!handler.setToolActive("ObjectAssembler", true))
        {
            ASSERT_TRUE(handler.addTool("ObjectAssembler"));
            ASSERT_TRUE(handler.setToolActive("ObjectAssembler", true));
        }
        assembler = tyr::tool::activeObjectAssembler();
        ASSERT_NE(assembler, nullptr);
    }
    void TearDown() override
    {
        // The tools are put away before the base class tears the game down, so none stays active
        // past it.
        tyr::tool::toolHandlerInstance().unactivateAllTools();
        HostedGame::TearDown();
    }
    std::vector<world::IObject*> cars() const
    {
        std::vector<world::IObject*> found;
        // Objects marked removed are skipped: one still listed after a rebuild would otherwise
        // count as a second car.
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (!o->isRemoved() && o->getTemplate() && o->getTemplate()->getName() == "kv_car")
                found.push_back(o);
        return found;
    }
    void tap(SDL_Scancode key)
    {
        input.key(key, true);
        ASSERT_TRUE(input.frameAfter(1));
        input.key(key, false);
        ASSERT_TRUE(input.frameAfter(1));
    }

    tyr::tool::ObjectAssembler* assembler = nullptr;
};

TEST_F(ObjectAssemblerHostedTest, F11StandsTheCarOnTheGroundAtRestAndF5RebuildsItInPlace)
{
    world::IObjectTemplate* car = world::objectTemplateManager()->findTemplate("kv_car");
    ASSERT_NE(car, nullptr) << "the level's scripts load the sample car";
    std::string out;
    vesk::tyr3::io::mainConsole->executeProgramText("Object.create kv_car 262/21/246\n", out);
    ASSERT_EQ(cars().size(), 1u);
    tyr::Vec3 ground;
    ASSERT_TRUE(tyr::tool::intersectRayTerrain({262, 1000, 246}, {0, -2000, 0}, &ground));
    // Lifted well clear so that the height checked below can only come from the rebuild: with
    // ground at 20 the car hangs at 70 and must come down to 24.
    cars()[0]->setAbsolutePosition(ground + tyr::Vec3(0, 50, 0));
    ASSERT_TRUE(input.frameAfter(1));
    ASSERT_EQ(world::objectTemplateManager()->getActiveTemplate(), car);

    tap(SDL_SCANCODE_F11);
    EXPECT_FALSE(assembler->isPhysicsEnabled());
    ASSERT_EQ(cars().size(), 1u);
    world::IObject* resting = cars()[0];
    // A copy of the position, so the comparison three frames later would show any movement.
    const tyr::Vec3 at = *resting->getAbsolutePosition();
    EXPECT_NEAR(at.y, ground.y + 4.0f, 0.01f);
    EXPECT_NEAR(at.x, 262.0f, 0.01f);
    EXPECT_NEAR(at.z, 246.0f, 0.01f);
    EXPECT_TRUE(tyr::net::isObjectDeactivated(resting));
    ASSERT_TRUE(input.frameAfter(3));
    EXPECT_EQ(*cars()[0]->getAbsolutePosition(), at) << "at rest";

    tap(SDL_SCANCODE_F11);
    EXPECT_TRUE(assembler->isPhysicsEnabled());
    ASSERT_EQ(cars().size(), 1u);
    EXPECT_FALSE(tyr::net::isObjectDeactivated(cars()[0]));
    // Physics is on and frames have run since the rebuild, hence the wider tolerance than the 0.01
    // used at rest.
    EXPECT_NEAR(cars()[0]->getAbsolutePosition()->y, ground.y + 4.0f, 0.5f);

    const tyr::u32 before = cars()[0]->getObjectId();
    const tyr::Vec3 standing = *cars()[0]->getAbsolutePosition();
    tap(SDL_SCANCODE_F5);
    ASSERT_EQ(cars().size(), 1u);
    EXPECT_NE(cars()[0]->getObjectId(), before) << "a new car";
    const tyr::Vec3 rebuilt = *cars()[0]->getAbsolutePosition();
    EXPECT_NEAR(rebuilt.x, standing.x, 0.1f);
    EXPECT_NEAR(rebuilt.y, standing.y, 0.5f) << "where it stood, falling for a tick at most";
    EXPECT_NEAR(rebuilt.z, standing.z, 0.1f);
    // Compared with the new car's own template, since the pointer in car was looked up before F5
    // reloaded the scripts.
    EXPECT_EQ(world::objectTemplateManager()->getActiveTemplate(), cars()[0]->getTemplate());
}
} // namespace
