/*
 * Makes the vehicle part templates known in three places. The class list is filled during static
 * initialisation; vehiclePhysicsInit then adds the console members and engine constants and enters
 * the type names with the object template manager, which therefore has to exist before init can
 * succeed.
 */
#include "world/physics/VehiclePhysicsModule.h"

#include "console/ConsoleConstants.h"
#include "console/ConsoleRegistry.h"
#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/VehicleTemplates.h"

namespace vesk::tyr3::world
{
KV_MODULE_CLASS_LIST(vehiclePhysicsClasses)

namespace
{
// In the order the registry lists them.
KV_REGISTER_CLASS(vehiclePhysicsClasses, EngineTemplate, EngineTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Engine");
KV_REGISTER_CLASS(vehiclePhysicsClasses, FloatingBundleTemplate, FloatingBundleTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.FloatingBundle");
KV_REGISTER_CLASS(vehiclePhysicsClasses, SpringTemplate, SpringTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Spring");
KV_REGISTER_CLASS(vehiclePhysicsClasses, WingTemplate, WingTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Wing");
KV_REGISTER_CLASS(vehiclePhysicsClasses, LandingGearTemplate, LandingGearTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.LandingGear");

bool vehiclePhysicsInit()
{
    // The console keeps descriptors for the life of the process: registered once.
    static bool registered = false;
    // Only the console members are guarded; the constants and type names are entered anew at every
    // call.
    if (!registered)
    {
        registered = true;
        io::consoleRegistry().registerMethods(vehiclePhysicsConsoleMethods());
    }
    for (const EngineTypeName& n : EngineTypeNames)
        io::defineConsoleConstant(n.name, u32(n.value));
    ObjectTemplateManager* m = objectTemplateManager();
    // Fails after the console part is done; a later call with a manager present completes the type
    // names.
    if (!m) return false;
    static const struct
    {
        u32 classId;
        const char* typeName;
    } typeNames[] = {
        {VehicleClassId::Engine, "Engine"},           {VehicleClassId::FloatingBundle, "FloatingBundle"},
        {VehicleClassId::Spring, "Spring"},           {VehicleClassId::Wing, "Wing"},
        {VehicleClassId::LandingGear, "LandingGear"},
    };
    for (const auto& t : typeNames)
        m->registerTypeName(t.classId, t.typeName);
    return true;
}
} // namespace

ClassModule* vehiclePhysicsModule()
{
    // Built on the first call; every caller gets the same module, so the one registered is the one
    // initialised.
    static ClassModule* module = new StandardClassModule(vehiclePhysicsClasses(), &vehiclePhysicsInit);
    return module;
}
} // namespace vesk::tyr3::world
