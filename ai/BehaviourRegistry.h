// The behaviour registry: the factories of the twenty behaviour type names ("BBAvoid",
// "BBFire", ...), the behaviour names the AI scripts bind to behaviour ids, and the named
// utility curves. One exists at a time, made with the other AI singletons:
//
//   aiSettings.setNBehaviours 8
//   aiSettings.setBehaviour 3 Attack          // getBehaviourId("Attack") == 3
//   aiSettings.createUCLinear fade -1 2
//
// A behaviour type's factory is registered by the code that builds its behaviour class;
// until then its row makes nothing and is refused like an unknown type name. Curves are
// shared: one replaced under its name lives on while a behaviour holds it. A factory makes
// the behaviour's plan builder first, by its variant name (createPlanBuilder); the registry
// owns the builders and frees them with its curves at clear (AI.reset and shutdown, after
// the AI settings have freed the behaviours).
#pragma once

#include "ai/UtilityCurve.h"
#include "foundation/Types.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
class IBehaviour;
class PlanBuilderBase;

// Makes the plan builder of one variant name for a behaviour id (its plan id); null when it
// cannot.
using PlanBuilderFactory = PlanBuilderBase* (*)(i32 planId);

// Makes a behaviour of one type name: (id, plan-builder variant, group, bit list, curve,
// modifiers); null when it cannot. The caller owns the behaviour.
using BehaviourFactory = IBehaviour* (*)(i32 id, const std::string& variant, i32 group,
                                         const std::vector<u8>& bits, std::shared_ptr<UtilityCurve> curve,
                                         const f32* modifiers);

class BehaviourRegistry
{
public:
    // The type names in table order, each with its plan-builder variants in the order tried.
    struct TypeRow
    {
        const char* typeName;
        std::vector<const char*> variants;
    };
    static const std::vector<TypeRow>& typeRows();
    // Registers the factory of a type name (the behaviour classes' code); answers the one
    // replaced. Existing registries keep their factories.
    static BehaviourFactory registerFactory(const std::string& typeName, BehaviourFactory factory);

    BehaviourRegistry();
    virtual ~BehaviourRegistry();
    BehaviourRegistry(const BehaviourRegistry&) = delete;
    BehaviourRegistry& operator=(const BehaviourRegistry&) = delete;

    static BehaviourRegistry* getInstance();

    // Registers the factory of a plan-builder variant name (the builders' code); answers the
    // one replaced.
    static PlanBuilderFactory registerPlanBuilder(const std::string& variant, PlanBuilderFactory factory);

    // Forgets the names and the curves and frees the plan builders; the factories stay.
    virtual bool clear();

    // Binds the name to the id (0 to the settings' behaviour count - 1; else ignored).
    void setBehaviourName(i32 id, const std::string& name);
    // -1 when the name is not bound.
    i32 getBehaviourId(const std::string& name) const;
    // "" for an id without a name.
    std::string getBehaviourName(u32 id) const;

    std::string createUCConstant(const std::string& name, f32 value);
    std::string createUCLinear(const std::string& name, f32 a, f32 b);
    std::string createUCXInverse(const std::string& name, f32 a, f32 b, f32 c, f32 d);
    // The curve of the name; null when none.
    std::shared_ptr<UtilityCurve> findCurve(const std::string& name) const;

    // The plan builder of the variant for the behaviour id, owned by the registry until clear;
    // null for a variant without a builder (or when it could not be allocated).
    PlanBuilderBase* createPlanBuilder(const std::string& variant, i32 planId);
    size_t getPlanBuilderCount() const { return planBuilders.size(); }
    // The behaviour factories' builder: made only for a variant the type's row lists (null
    // for any other name or without a registry).
    static PlanBuilderBase* createListedPlanBuilder(const std::string& typeName, const std::string& variant,
                                                    i32 planId);

    // Builds one behaviour from script words; null with errorText set as the failures say.
    IBehaviour* constructBehaviour(const std::string& name, const std::string& typeName,
                                   const std::string& variant, i32 group, u32 mask,
                                   const std::string& curveName, const f32* modifiers,
                                   std::string& errorText);
    // The bit numbers of the mask, ascending.
    static std::vector<u8> maskBits(u32 mask);
    bool hasFactoryRow(const std::string& typeName) const { return factories.count(typeName) != 0; }

private:
    std::map<std::string, BehaviourFactory> factories;
    std::map<std::string, i32> behaviourIds;
    std::map<std::string, std::shared_ptr<UtilityCurve>> curves;
    std::vector<std::unique_ptr<PlanBuilderBase>> planBuilders;
    std::vector<std::string> behaviourNames;
};
} // namespace vesk::tyr3::ai
