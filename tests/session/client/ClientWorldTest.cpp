// The client's world as its vehicle handlers and collisions use it: seating a player in a
// player control object and taking him out, the enclosing vehicle of a part, the vehicle
// entry's refusals, and the impact effect of two materials at the contact point.
#include "ClientTestSupport.h"

#include "game/KVPlayer.h"
#include "session/client/GameClientWorld.h"
#include "world/IObjectManager.h"
#include "world/MaterialManager.h"

using namespace clienttest;

namespace
{
class ClientWorldTest : public ClientFixture
{
protected:
    world::IObject* make(const std::string& typeName, const std::string& name, const Vec3& at = Vec3{})
    {
        if (!templates().findTemplate(name)) templates().createTemplateByTypeName(typeName, name);
        world::IObject* o = templates().findTemplate(name)->createObject();
        if (!o) return nullptr;
        o->setAbsolutePosition(at);
        o->init();
        return o;
    }
    // How many objects of the template the object manager holds.
    size_t countOf(const std::string& name)
    {
        size_t n = 0;
        for (auto& [id, o] : *world::objectManager()->getObjects())
            if (o && !o->isRemoved() && o->getTemplate() && o->getTemplate()->getName() == name) ++n;
        return n;
    }
    kv::session::GameClientWorld& clientWorld() { return client->getWorld(); }
};

TEST_F(ClientWorldTest, APlayerIsSeatedInAndTakenOutOfAPlayerControlObject)
{
    connect();
    announcePlayer(3, "Viper", 1, true);
    world::IObject* camera = make("FreeCamera", "TestCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(clientWorld().enclosingVehicle(camera), camera);
    EXPECT_FALSE(clientWorld().isSoldier(camera));

    clientWorld().seat(camera, 3);
    EXPECT_EQ(local()->getVehicle(), camera);
    EXPECT_EQ(clientWorld().controlObject(3), camera);
    clientWorld().unseat(camera, 3, false);
    EXPECT_EQ(local()->getVehicle(), nullptr);
    clientWorld().seat(camera, 3);
    clientWorld().unseat(camera, 3, true);
    EXPECT_EQ(local()->getVehicle(), nullptr);
    // The vehicle handlers seat him and tell the menu host.
    EXPECT_TRUE(clientWorld().vehicles().enterVehicle(3, camera, false));
    EXPECT_EQ(local()->getVehicle(), camera);
    EXPECT_EQ(menu.with("enter").size(), 1u);
    EXPECT_TRUE(clientWorld().vehicles().exitVehicle(3, false));
    EXPECT_EQ(local()->getVehicle(), nullptr);
    EXPECT_EQ(menu.with("exit").size(), 1u);
    // Seating a player nobody knows changes nothing.
    clientWorld().seat(camera, 99);
    EXPECT_EQ(clientWorld().controlObject(99), nullptr);

    world::IObject* rock = make("SimpleObject", "Rock");
    EXPECT_EQ(clientWorld().enclosingVehicle(rock), nullptr);
    EXPECT_EQ(clientWorld().netIdOf(rock), 0);
    EXPECT_EQ(clientWorld().findObject(i32(rock->getObjectId())), rock);
    EXPECT_EQ(clientWorld().findObject(-1), nullptr);
    camera->remove();
    rock->remove();
}

TEST_F(ClientWorldTest, TheArtilleryTargetNeedsAnArtilleryPosition)
{
    connect();
    announcePlayer(3, "Viper", 1, true);
    world::IObject* camera = make("FreeCamera", "TestCamera");
    world::IObject* rock = make("SimpleObject", "Rock");
    ASSERT_TRUE(camera && rock);
    EXPECT_FALSE(clientWorld().grantsTargetView(camera)) << "no artillery position";
    EXPECT_TRUE(clientWorld().vehicles().enterVehicle(3, camera, false));
    client->setArtilleryTarget(i32(rock->getObjectId()));
    EXPECT_EQ(clientWorld().vehicles().getViewedTargetId(), -1);
    EXPECT_TRUE(menu.with("target view").empty());
    // Without a target view there is nothing to end.
    client->setArtilleryTarget(-1);
    EXPECT_TRUE(menu.with("clear spot").empty());
    camera->remove();
    rock->remove();
}

TEST_F(ClientWorldTest, AVehicleEntryWithoutAnObjectChangesNothing)
{
    connect();
    announcePlayer(3, "Viper", 1, true);
    EXPECT_TRUE(clientWorld().vehicles().enterVehicleById(3, 0, true));
    EXPECT_TRUE(clientWorld().vehicles().enterVehicleById(3, 4321, true));
    EXPECT_EQ(local()->getVehicle(), nullptr);
    EXPECT_FALSE(clientWorld().vehicles().exitVehicle(3, false));
    EXPECT_FALSE(client->createObjectByName("Rock", Pos3{}, Vec3{}));
}

TEST_F(ClientWorldTest, AnImpactShowsTheMaterialsEffectAtTheContact)
{
    // An empty manager of the test's own.
    world::MaterialManager::create(world::MaterialManager::ClassId);
    struct Drop
    {
        ~Drop() { world::MaterialManager::destroy(); }
    } drop;
    templates().createTemplateByTypeName("SimpleObject", "Spark");
    world::IObject* rock = make("SimpleObject", "Rock", Vec3(10.0f, 0.0f, 0.0f));
    const Vec3 up(0.0f, 1.0f, 0.0f);
    // No effect for the materials yet, and nothing to place one at.
    client->showImpactEffect(rock, nullptr, Vec3(0.0f, -20.0f, 0.0f), up, Vec3{}, 0, 0);
    EXPECT_EQ(countOf("Spark"), 0u);
    lines("MaterialManager.material 0\n"
          "MaterialManager.materialAttGroup 1\n"
          "MaterialManager.materialDefGroup 1\n"
          "MaterialManager.attGroup 1\n"
          "MaterialManager.defGroup 1\n"
          "MaterialManager.setEffectTemplate Spark 0.5");
    client->showImpactEffect(nullptr, nullptr, Vec3(1.0f, 0.0f, 0.0f), up, Vec3{}, 0, 0);
    EXPECT_EQ(countOf("Spark"), 0u);
    // Glancing: factor 0.
    client->showImpactEffect(nullptr, rock, Vec3(20.0f, 0.0f, 0.0f), up, Vec3(0.0f, 1.0f, 0.0f), 0, 0);
    ASSERT_EQ(countOf("Spark"), 1u);
    for (auto& [id, o] : *world::objectManager()->getObjects())
        if (o->getTemplate() && o->getTemplate()->getName() == "Spark")
        {
            EXPECT_EQ(o->getAbsolutePosition()->x, 10.0f);
            EXPECT_EQ(o->getAbsolutePosition()->y, 1.0f);
            o->remove();
        }
    rock->remove();
}
} // namespace
