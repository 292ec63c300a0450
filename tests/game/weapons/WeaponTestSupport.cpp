/*
 * Builds the small world the weapon tests run in and takes it down again: ground, grid, recorders
 * in place of the game, and a known damage for the shell material. Objects are placed first and
 * initialised second, then looked up again through the object manager. Each physics pass moves
 * them by one fixed step, and what they ask of the game collects in the recorders. The destructor
 * restores the shared state the constructor changed.
 */
#include "WeaponTestSupport.h"

#include "foundation/Random.h"
#include "world/IMaterialManager.h"
#include "world/IObjectManager.h"
#include "world/MaterialManager.h"
#include "world/ObjectTemplateManager.h"
#include "world/physics/PhysicsPass.h"

namespace weapontest
{
namespace
{
// Stands for the networkable the server's spawn gives a networked object.
class StandInNetworkable final : public RefCounted<IBase>
{
public:
    // Answers for the base and networkable ids and adds no reference to the pointer it returns.
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == world::ComponentId::Networkable ? this : nullptr;
    }
};
} // namespace

std::vector<world::IObject*> RecordingGame::multiSpawn(world::IObjectTemplate* t, i32 count)
{
    // Noted before the server check, so a request made off the server is still visible to a test.
    multiSpawnCounts.push_back(count);
    std::vector<world::IObject*> made;
    if (!server) return made;
    for (i32 i = 0; i < count; ++i)
        if (world::IObject* o = t->createObject())
        {
            auto* networkable = new StandInNetworkable;
            o->setComponent(world::ComponentId::Networkable, networkable);
            networkable->release();
            o->init();
            made.push_back(o);
        }
    return made;
}

// terrain is declared before scopedTerrain, which is built from it; swapping the two members would
// hand over an unset pointer.
WeaponFixture::WeaponFixture()
    : terrain(new physicstest::FlatTerrain(0.0f, 7, -100.0f)), scopedTerrain(terrain),
      savedRandomState(globalRandomGenerator.getState())
{
    terrain->release();
    if (world::IObjectManager* m = world::objectManager())
        m->initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
    kv::game::setWeaponGame(&game);
    world::setSimpleObjectGame(&impacts);
    // A manager that already exists is kept, and ownsMaterials makes the destructor destroy only
    // one made here.
    if (!world::materialManager())
    {
        world::MaterialManager::create(world::MaterialManager::ClassId);
        ownsMaterials = true;
    }
    if (world::IMaterialManager* m = world::materialManager())
    {
        const u32 active = m->getActiveMaterial();
        m->setActiveMaterial(ShellMaterial); // makes the record when it is missing
        if (world::Material* material = m->getMaterial(ShellMaterial))
        {
            savedShellDamage = material->damage;
            material->damage = ShellDamage;
        }
        m->setActiveMaterial(active);
    }
}

WeaponFixture::~WeaponFixture()
{
    // Objects go first, while the recorders and the material manager they may call are still
    // installed.
    if (world::IObjectManager* m = world::objectManager()) m->removeAllObjects();
    kv::game::setWeaponGame(nullptr);
    world::setSimpleObjectGame(nullptr);
    if (world::IMaterialManager* m = world::materialManager())
        if (world::Material* material = m->getMaterial(ShellMaterial)) material->damage = savedShellDamage;
    if (ownsMaterials) world::MaterialManager::destroy();
    globalRandomGenerator.setState(savedRandomState);
    // The spare normal value is not part of the restored state, so it is cleared separately.
    RandomGenerator::clearNormalSpare();
}

KVFireArms* WeaponFixture::makeFireArms(const std::string& templateName, const Vec3& position)
{
    world::IObject* o = makeObject(findTemplate(templateName));
    if (!o) return nullptr;
    Mat4 m = Mat4::identity();
    m.rows[3] = Vec4(position, 1.0f);
    o->setAbsoluteMatrix(m);
    o->init();
    return KVFireArms::from(o);
}

KVProjectile* WeaponFixture::makeProjectile(const std::string& templateName, const Vec3& position)
{
    world::IObject* o = makeObject(findTemplate(templateName));
    if (!o) return nullptr;
    o->setAbsolutePosition(position);
    o->init();
    return KVProjectile::from(o);
}

std::vector<KVProjectile*> WeaponFixture::projectiles()
{
    std::vector<KVProjectile*> out;
    if (world::IObjectManager* m = world::objectManager())
        for (const auto& [id, o] : *m->getObjects())
            if (KVProjectile* p = KVProjectile::from(o); p && !o->isRemoved()) out.push_back(p);
    return out;
}

std::vector<KVProjectile*> WeaponFixture::launchedProjectiles()
{
    std::vector<KVProjectile*> out;
    for (KVProjectile* p : projectiles())
        if (p->isLaunched()) out.push_back(p);
    return out;
}

void WeaponFixture::pass()
{
    world::physics::runPhysicsPass(Dt);
}
} // namespace weapontest
