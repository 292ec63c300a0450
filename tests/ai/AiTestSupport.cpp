/*
 * Brings the modules up for the AI tests and gives bots bodies to control. Registration sits in
 * function-local statics, so it happens once per process however many fixtures ask for it, while
 * the AI singletons are shut down and started again around each FreshAI. BotBodies joins a
 * vehicle, an AI unit and a player, and undoes the join in its destructor.
 */
#include "AiTestSupport.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/RendererTypes.h"

#include "AIInterfaces/AiEnumerations.h"
#include "ai/AILifecycle.h"
#include "ai/AIModule.h"
#include "ai/AiUnit.h"
#include "foundation/ClassRegistry.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/KVClassModule.h"
#include "world/SimpleObjectParts.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/VehiclePhysicsModule.h"

namespace aitest
{
using namespace vesk::tyr3;

void startAiModule()
{
    servertest::startSession();
    static const bool started = []
    {
        classRegistry().registerModule(ai::aiModule());
        return ai::aiModule()->init();
    }();
    (void)started;
}

FreshAI::FreshAI()
{
    startAiModule();
    // The module's init runs once per process, so whatever an earlier test left in the singletons
    // has to be cleared here.
    ai::shutdownAI();
    ai::startAI();
}

FreshAI::~FreshAI()
{
    ai::shutdownAI();
    ai::startAI();
}

void startRendererClasses()
{
    static const bool registered = []
    {
        std::string name;
        // The lookup serves as a probe: it succeeds when another test has registered the module
        // already. The name it fills in is not used.
        if (!classRegistry().getClassName(rend::CLSID_RenderView, name))
            classRegistry().registerModule(rend::rendererModule());
        return true;
    }();
    (void)registered;
}

void startGameClasses()
{
    static const bool registered = []
    {
        std::string name;
        // The game's objects take their physics parts from the physics classes (a shell its
        // point node): registered with them, as in the program.
        u32 id = 0;
        if (!classRegistry().getClassId(world::PartClassName::PointPhysicsNode, id))
        {
            classRegistry().registerModule(world::physics::physicsModule());
            classRegistry().registerModule(world::vehiclePhysicsModule());
            // The world made its singletons before their classes were here: made again now.
            using namespace world::physics;
            classRegistry().setSingletonClass("BasicPhysicsSystem", PhysicsClass::PhysicsSystem);
            classRegistry().setSingletonClass("PhysicsNodeManager", PhysicsClass::PhysicsNodeManager);
            classRegistry().setSingletonClass("ResponsePhysicsManager", PhysicsClass::ResponsePhysicsManager);
        }
        if (!classRegistry().getClassName(kv::game::ClassIds::Projectile, name))
            classRegistry().registerModule(kv::game::kvClassModule());
        return true;
    }();
    (void)registered;
    // These stand outside the static, so each call starts the modules again, while registration is
    // not repeated.
    world::physics::physicsModule()->init();
    world::vehiclePhysicsModule()->init();
    kv::game::kvClassModule()->init();
}

world::IObject* placeObject(const std::string& templateName, const Vec3& at)
{
    world::IObjectTemplate* t = worldtest::templates().findTemplate(templateName);
    world::IObject* o = t ? t->createObject() : nullptr;
    if (!o) return nullptr;
    o->setAbsolutePosition(at);
    o->init();
    return o;
}

AiFixture::AiFixture()
{
    servertest::startSession();
}

AiServerFixture::AiServerFixture() = default;

worldtest::FakeVehicle* BotBodies::give(IPlayer* player, world::IObjectTemplate* objectTemplate, bool aircraft)
{
    // Both masks are rebuilt on each call to take in the current extraInformationTypes.
    aircraftTemplate.informationTypes = (1u << ai::ITAir) | extraInformationTypes;
    bodyTemplate.informationTypes = extraInformationTypes;
    auto* body = new worldtest::FakeVehicle(objectTemplate);
    body->getCameras().push_back(nullptr);
    ai::AiUnit* unit = ai::AiUnitFactory::create(aircraft ? &aircraftTemplate : &bodyTemplate, 0, body);
    body->setComponent(world::ComponentId::AiUnitPart, unit);
    // The body's component slot keeps the unit, so the creator's reference is dropped here.
    unit->release();
    kv::game::KVPlayer::from(player)->setVehicle(body, 0);
    bodies.emplace_back(player, body);
    return body;
}

BotBodies::~BotBodies()
{
    for (auto& [player, body] : bodies)
    {
        // A test may have moved the player elsewhere since; it is taken out only if it still sits
        // in this body.
        if (kv::game::KVPlayer* p = kv::game::KVPlayer::from(player); p && p->getVehicle() == body)
            p->setVehicle(nullptr, -1);
        body->release();
    }
}
} // namespace aitest
