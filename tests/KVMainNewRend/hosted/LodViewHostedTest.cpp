// The object manager's camera in a hosted game: each drawn player view places it where the
// player looks from, so a level-of-detail object shows its detailed level once the player's
// view comes near it and its far level when the view goes away again.
#include "HostedGame.h"

#include "KVMainNewRend/PlayerViews.h"
#include "world/FreeCamera.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace vesk::tyr3;

class LodViewHosted : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        // Two plain levels behind a selector that switches at 50 units.
        folder.write("Kv2031/Levels/LodView/Init.con",
                     "ObjectTemplate.create FreeCamera RidezUrezirFreeCamera\n"
                     "ObjectTemplate.create SimpleObject crate_near\n"
                     "ObjectTemplate.create SimpleObject crate_far\n"
                     "LodSelectorTemplate.create DistanceSelector Crate\n"
                     "LodSelectorTemplate.addLodDistance 50\n"
                     "ObjectTemplate.create LodObject crate_lod\n"
                     "ObjectTemplate.addTemplate crate_near\n"
                     "ObjectTemplate.addTemplate crate_far\n"
                     "ObjectTemplate.lodSelector Crate\n");
        folder.write("Kv2031/Levels/LodView/StaticObjects.con",
                     "Object.create crate_lod\nObject.absolutePosition 1000/20/1000\n");
        host("LodView");
        if (HasFatalFailure()) return;
        settings.drawSky = false;
        settings.drawObjects = false;
        settings.drawTranslucent = false;
        lod = findLod();
        ASSERT_NE(lod, nullptr);
        camera = static_cast<world::IObject*>(player->getFreeCamera());
        ASSERT_NE(camera, nullptr) << "the player waits at his free camera";
    }

    world::IObject* findLod()
    {
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (o->getTemplate() && o->getTemplate()->getName() == "crate_lod") return o;
        return nullptr;
    }
    // The level shown after the player's view was drawn from that position.
    std::string shownFrom(const Vec3& eye)
    {
        camera->setAbsolutePosition(eye);
        views.renderPlayerView(setup->localPlayers.front(), nullptr, settings, 1.0f / 30.0f, false);
        world::IObject* level = lod->getFirstChild();
        return level && level->getTemplate() ? level->getTemplate()->getName() : "none";
    }

    kv::PlayerViews views;
    kv::GraphicsSettings settings;
    world::IObject* lod = nullptr;
    world::IObject* camera = nullptr;
};

TEST_F(LodViewHosted, TheDetailedLevelShowsAsThePlayersViewComesNear)
{
    EXPECT_EQ(shownFrom(Vec3(1000.0f, 20.0f, 1400.0f)), "crate_far") << "400 away";
    const Vec3 placed = *world::objectManager()->getCamera()->getAbsolutePosition();
    EXPECT_NEAR(placed.z, 1400.0f, 1.0f) << "the manager's camera stands where the player looks from";
    EXPECT_EQ(shownFrom(Vec3(1000.0f, 20.0f, 1020.0f)), "crate_near") << "20 away";
    EXPECT_EQ(shownFrom(Vec3(1300.0f, 20.0f, 1000.0f)), "crate_far") << "and away again";
}
} // namespace
