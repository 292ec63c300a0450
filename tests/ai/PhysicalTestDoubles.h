// A Physical plug-in whose units' physical components answer the health the test sets in the
// plug-in (the plug-in outlives the units made from its template).
//
//   auto* physical = new TestPhysicalPlugIn;
//   aiTemplate.addPlugIn(physical);
//   physical->health = 0.5f;   // every entry's getHitPointFraction from now on
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiPlugInInstance.h"

namespace aitest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// A physical component whose health the test sets.
struct TestPhysicalComponent final : AiPhysicalComponentBase
{
    TestPhysicalComponent(AiUnitEntry* e, const f32* health) : AiPhysicalComponentBase(e), health(health) {}
    void update(f32) override {}
    f32 getBoundingRadius() override { return 1.0f; }
    f32 getHitPointFraction() override { return *health; }
    const f32* health;
};

struct TestPhysicalInstance final : AiPlugInInstance
{
    TestPhysicalInstance(AiUnit* u, const f32* health) : AiPlugInInstance(u), health(health) {}
    AiPlugInType getType() const override { return AiPlugInType::Physical; }
    AiPlugInComponent* createComponent(AiHandle h, bool) override
    {
        AiUnitEntry* e = lookupAiHandle(h);
        return e ? new TestPhysicalComponent(e, health) : nullptr;
    }
    void initialize() override {}
    const f32* health;
};

struct TestPhysicalPlugIn final : AITemplatePlugIn
{
    AiPlugInType getType() const override { return AiPlugInType::Physical; }
    AiPlugInInstance* createInstance(AiUnit* unit, AITemplate*) override
    {
        return new TestPhysicalInstance(unit, &health);
    }
    f32 health = 1.0f;
};
} // namespace aitest
