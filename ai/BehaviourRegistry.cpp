/*
 * Turns names into AI behaviours and plan builders by looking up registered factories, and keeps
 * the behaviour ids and named utility curves that building a behaviour draws on. The factory
 * tables live outside the registry object, so they can be filled before one exists. The
 * constructor copies the behaviour factories of the listed types, so one registered later does not
 * reach an existing registry, whereas plan builder factories are looked up afresh at each
 * creation. A behaviour can be constructed only after setBehaviourName has given its name an id.
 */
#include "ai/BehaviourRegistry.h"

#include "AIInterfaces/AiFixedPool.h"
#include "AIInterfaces/IAISettings.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <utility>

namespace vesk::tyr3::ai
{
namespace
{
BehaviourRegistry* behaviourRegistryInstance = nullptr;

std::map<std::string, BehaviourFactory>& registeredFactories()
{
    // Created on first use and never deleted, so it can be used from static initialisers in any
    // order and still exists while other statics are being destroyed.
    static auto* table = new std::map<std::string, BehaviourFactory>;
    return *table;
}

std::map<std::string, PlanBuilderFactory>& registeredPlanBuilders()
{
    static auto* table = new std::map<std::string, PlanBuilderFactory>;
    return *table;
}
} // namespace

const std::vector<BehaviourRegistry::TypeRow>& BehaviourRegistry::typeRows()
{
    // Types with an empty variant list get no plan builder from createListedPlanBuilder. Only
    // types named here receive an entry in a registry's factory map.
    static const auto* rows = new std::vector<TypeRow>{
        {"BBAvoid", {"BBPAvoidCollision2d", "BBPAvoidCollision3d", "BBPAvoidCollisionInfantery"}},
        {"BBMoveTo",
         {"BBPGotoWaypoint2d", "BBPGotoWaypointBoat", "BBPGotoWaypoint3d", "BBPGotoWaypointInfantery"}},
        {"BBMoveToFixed", {}},
        {"BBMedicAssist", {"BBPMedicAssist"}},
        {"BBIdle", {"BBPIdle2d", "BBPIdle3d", "BBPIdleInfantery"}},
        {"BBScout", {"BBPScout", "BBPScoutInfantery"}},
        {"BBFire", {"BBPFire2d", "BBPFireInfantery"}},
        {"BBFire3d", {"BBPFire3d"}},
        {"BBFireInfantery", {"BBPFireInfantery"}},
        {"BBFireUnarmed", {}},
        {"BBFireLargeBore", {"BBPFire2d", "BBPFireInfantery"}},
        {"BBFireDriver", {"BBPFire2dDriver"}},
        {"BBRoam", {"BBPRoam2d", "BBPRoam3d"}},
        {"BBTakeCover", {"BBPTakeCover"}},
        {"BBTakeCoverInfantry", {"BBPTakeCoverInfantry"}},
        {"BBTakeCover3d", {"BBPTakeCover3d"}},
        {"BBBailOut", {"BBPBailOut"}},
        {"BBChange", {"BBPChange"}},
        {"BBChangeLandingCraft", {"BBPChangeLandingCraft"}},
        {"BBChangeTeleport", {"BBPChangeTeleport"}},
    };
    return *rows;
}

BehaviourFactory BehaviourRegistry::registerFactory(const std::string& typeName, BehaviourFactory factory)
{
    // Returns the factory that was registered before, or null for a new name, so a caller can put
    // it back later.
    return std::exchange(registeredFactories()[typeName], factory);
}

PlanBuilderFactory BehaviourRegistry::registerPlanBuilder(const std::string& variant,
                                                          PlanBuilderFactory factory)
{
    return std::exchange(registeredPlanBuilders()[variant], factory);
}

PlanBuilderBase* BehaviourRegistry::createPlanBuilder(const std::string& variant, i32 planId)
{
    auto it = registeredPlanBuilders().find(variant);
    // A name can be present with a null factory, since registerPlanBuilder stores whatever it is
    // given, so both cases are tested.
    if (it == registeredPlanBuilders().end() || !it->second) return nullptr;
    PlanBuilderBase* made = it->second(planId);
    if (!checkAiAllocation(made)) return nullptr;
    // The registry keeps the builder in planBuilders until clear empties it; the caller gets a
    // plain pointer.
    planBuilders.emplace_back(made);
    return made;
}

PlanBuilderBase* BehaviourRegistry::createListedPlanBuilder(const std::string& typeName, const std::string& variant,
                                                            i32 planId)
{
    BehaviourRegistry* registry = getInstance();
    if (!registry) return nullptr;
    for (const TypeRow& row : typeRows())
    {
        if (typeName != row.typeName) continue;
        // The variant must stand in the row of its own type: BBFire with BBPFire2d is built, but
        // BBFire with BBPFire3d gives null, although BBFire3d lists that variant.
        for (const char* listed : row.variants)
            if (variant == listed) return registry->createPlanBuilder(variant, planId);
    }
    return nullptr;
}

BehaviourRegistry::BehaviourRegistry()
{
    // The registry built last is the one getInstance answers.
    behaviourRegistryInstance = this;
    for (const TypeRow& row : typeRows())
    {
        auto it = registeredFactories().find(row.typeName);
        // A listed type without a registered factory is stored as null, which constructBehaviour
        // reports as an error.
        factories[row.typeName] = it == registeredFactories().end() ? nullptr : it->second;
    }
}

BehaviourRegistry::~BehaviourRegistry()
{
    // Tested so that an older registry's end does not unpublish a newer one.
    if (behaviourRegistryInstance == this) behaviourRegistryInstance = nullptr;
}

BehaviourRegistry* BehaviourRegistry::getInstance()
{
    return behaviourRegistryInstance;
}

bool BehaviourRegistry::clear()
{
    // The factories stay, so behaviours can be named and built again afterwards. A curve already
    // handed out lives on through its shared pointer.
    behaviourIds.clear();
    curves.clear();
    planBuilders.clear();
    behaviourNames.clear();
    return true;
}

void BehaviourRegistry::setBehaviourName(i32 id, const std::string& name)
{
    IAISettings* settings = getAISettings();
    // Without settings the limit is -1, so every id is refused.
    const i32 n = settings ? settings->getNBehaviours() : -1;
    if (id < 0 || id >= n) return;
    // Grows only as far as needed: naming id 3 first gives four entries, with 0 to 2 empty until
    // they are named.
    if (behaviourNames.size() < size_t(id) + 1) behaviourNames.resize(size_t(id) + 1);
    behaviourNames[size_t(id)] = name;
    behaviourIds[name] = id;
}

i32 BehaviourRegistry::getBehaviourId(const std::string& name) const
{
    auto it = behaviourIds.find(name);
    return it == behaviourIds.end() ? -1 : it->second;
}

std::string BehaviourRegistry::getBehaviourName(u32 id) const
{
    return id < behaviourNames.size() ? behaviourNames[id] : std::string();
}

std::string BehaviourRegistry::createUCConstant(const std::string& name, f32 value)
{
    // A curve of the same name is replaced; holders of the former one keep it.
    curves[name] = std::make_shared<UCConstant>(value);
    return "UCConstant created";
}

std::string BehaviourRegistry::createUCLinear(const std::string& name, f32 a, f32 b)
{
    curves[name] = std::make_shared<UCLinear>(a, b);
    return "UCLinear created";
}

std::string BehaviourRegistry::createUCXInverse(const std::string& name, f32 a, f32 b, f32 c, f32 d)
{
    curves[name] = std::make_shared<UCXInverse>(a, b, c, d);
    return "UCXInverse created";
}

std::shared_ptr<UtilityCurve> BehaviourRegistry::findCurve(const std::string& name) const
{
    auto it = curves.find(name);
    return it == curves.end() ? nullptr : it->second;
}

std::vector<u8> BehaviourRegistry::maskBits(u32 mask)
{
    std::vector<u8> bits;
    // Lists the set bits in ascending order: mask 13 (binary 1101) gives 0, 2, 3, and mask 0 gives
    // an empty list.
    for (u32 bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit)) bits.push_back(u8(bit));
    return bits;
}

IBehaviour* BehaviourRegistry::constructBehaviour(const std::string& name, const std::string& typeName,
                                                  const std::string& variant, i32 group, u32 mask,
                                                  const std::string& curveName, const f32* modifiers,
                                                  std::string& errorText)
{
    const i32 id = getBehaviourId(name);
    if (id == -1)
    {
        errorText = "Error: Behaviour '" + name + "' doesn't exist";
        return nullptr;
    }
    // An unknown curve name is not reported here; the factory then receives a null curve.
    std::shared_ptr<UtilityCurve> curve = findCurve(curveName);
    const std::vector<u8> bits = maskBits(mask);
    auto it = factories.find(typeName);
    // Covers both a type missing from the rows and a listed one that had no factory when this
    // registry was built.
    if (it == factories.end() || !it->second)
    {
        errorText = "AIConsole::constructBehaviour, internal error";
        return nullptr;
    }
    // errorText is written only on the two failures above, so after this call it still holds what
    // the caller put in.
    return it->second(id, variant, group, bits, std::move(curve), modifiers);
}
} // namespace vesk::tyr3::ai
