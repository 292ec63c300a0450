// Test doubles for plan statements and conditions that read the AI core: a weapon whose
// magazines, heat and readiness the test sets, an armament part over such weapons, an AI
// object at a position the test moves, and a bot that controls one such object.
#pragma once

#include "AiTestSupport.h"
#include "NullBot.h"

#include "ai/AiArmamentInstance.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiBot.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiWeapon.h"
#include "ai/WeaponTemplate.h"

#include "AIBotActionPlan/BAPCondition.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAIMain.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IBAPInterpreter.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "input/PlayerInputSnapshot.h"

#include <array>
#include <optional>
#include <vector>

namespace plantest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

class FakeWeapon final : public AiWeapon
{
public:
    explicit FakeWeapon(WeaponTemplate* t) : AiWeapon(t, nullptr) {}
    ~FakeWeapon() override = default;

    i32 getWeaponKind() const override { return 0; }
    void attach() override {}
    i32 getRounds() override { return magazines.empty() ? 0 : magazines.front(); }
    i32 getMagazineCount() override { return magazineCount; }
    f32 getReloadTime() override { return 0.0f; }
    std::vector<i32> getMagazines() override { return magazines; }
    Mat4 getAimTransform() override { return aimTransform; }
    Vec3 getAimPosition() override { return {}; }
    Vec3 getLaunchOffset() override { return launchOffset; }
    bool getAutoReload() override { return autoReload; }
    bool canFire() override { return ready; }
    f32 getHeat() override { return heat; }
    bool usesHeat() override { return heats; }
    // Whether the weapon's shots spawn no projectiles.
    bool setFirearmFlag(bool on) override
    {
        projectilesSuppressed = on;
        return on;
    }
    bool getFirearmFlag() override { return projectilesSuppressed; }

    // The magazines, the first the current one; their count follows unless set apart.
    void setMagazines(std::vector<i32> m)
    {
        magazines = std::move(m);
        magazineCount = i32(magazines.size());
    }

    std::vector<i32> magazines;
    i32 magazineCount = 0;
    bool ready = false;
    f32 heat = 0.0f;
    Mat4 aimTransform = Mat4::identity();
    Vec3 launchOffset;
    bool projectilesSuppressed = false;
    bool autoReload = false;
    bool heats = true;
    // The last spread the weapon's aim update gave; none before the first.
    std::optional<f32> spread;

protected:
    void applyDeviation(f32 d) override { spread = d; }
};

// The second weapon-select input.
constexpr io::PlayerInputId SelectTwo = io::c_PIMenuSelect1 + 1;

// A weapon with its own template.
struct TestWeapon
{
    explicit TestWeapon(i32 activateInput = i32(SelectTwo))
    {
        weaponTemplate.weaponActivate = PlayerInputMap(activateInput);
    }
    WeaponTemplate weaponTemplate{6};
    FakeWeapon weapon{&weaponTemplate};
};

class FakeArmament final : public AiArmamentComponentBase
{
public:
    explicit FakeArmament(AiUnitEntry* entry) : AiArmamentComponentBase(entry), weapons(SlotCount, nullptr) {}
    static constexpr i32 SlotCount = 8;

    void update(f32) override {}
    i32 getSelectedWeaponSlot() override { return selected; }
    AiWeapon* getWeapon(i32 slot) override
    {
        return slot >= 0 && slot < i32(weapons.size()) ? weapons[size_t(slot)] : nullptr;
    }
    const std::vector<AiWeapon*>& getWeapons() override { return weapons; }

    std::vector<AiWeapon*> weapons;
    i32 selected = 0;
};

// A mobile part at a fixed velocity.
class SteadyMobile final : public AiMobileComponentBase
{
public:
    SteadyMobile(AiUnitEntry* entry, const Vec3& v) : AiMobileComponentBase(entry), velocity(v) {}
    void update(f32) override {}
    Vec3 getVelocity() override { return velocity; }
    Vec3 getRotationVelocity() override { return {}; }
    bool getLastValidPosition(Vec3&) override { return false; }
    void predictPosition(f32, Vec3&) override {}
    void predictPositionNow(Vec3&) override {}
    AiHandle getPortalOwnerEntry() override { return NoAiHandle; }
    i32 getPortalCell() override { return -1; }
    Vec3 velocity;
};

// The size and health of an object.
class FakePhysical final : public AiPhysicalComponentBase
{
public:
    using AiPhysicalComponentBase::AiPhysicalComponentBase;
    void update(f32) override {}
    f32 getBoundingRadius() override { return radius; }
    f32 getHitPointFraction() override { return health; }

    f32 radius = 1.0f;
    f32 health = 1.0f;
};

// An AI object at a position, with the components the test files.
class FakeObject final : public AiUnitEntry
{
public:
    ~FakeObject() override
    {
        for (AiPlugInComponent* c : components)
            delete c;
    }
    Vec3 getPosition() const override { return position; }
    // The transform's rows 0 to 2 with the position as row 3.
    Mat4 getTransform() const override
    {
        Mat4 m = axes;
        m[3] = Vec4(position, 1.0f);
        return m;
    }
    u32 getInformationTypes() const override { return informationTypes; }
    i32 getSide() const override { return side; }
    i32 getKind() const override { return kind; }
    u32 getViewFlags() const override { return flags; }
    AiPlugInComponent* getComponent(i32 slot) const override
    {
        return slot >= 0 && slot < ComponentCount ? components[size_t(slot)] : nullptr;
    }
    // The object owns the component.
    void file(AiPlugInComponent* c) { components[size_t(c->getType())] = c; }
    // The unit the parts read their templates through (not owned; null by default).
    AiUnit* getUnit() const override { return unit; }

    Vec3 position;
    Mat4 axes = Mat4::identity();
    u32 informationTypes = 0;
    i32 side = 1;
    i32 kind = 3;
    u32 flags = 0;
    std::array<AiPlugInComponent*, ComponentCount> components{};
    AiUnit* unit = nullptr;
};

// Files the object in the process-wide handle table (which deletes it on release) and
// releases it when the test ends.
struct ObjectScope
{
    ObjectScope() : object(new FakeObject), handle(aiHandleTable()->insert(object)) {}
    ~ObjectScope() { aiHandleTable()->release(handle); }
    ObjectScope(const ObjectScope&) = delete;
    ObjectScope& operator=(const ObjectScope&) = delete;

    FakeObject* object;
    AiHandle handle;
};

// A bot that drives the inputs a real bot drives and controls the object the test gives it.
class PlanBot : public aitest::NullBot
{
public:
    PlanBot() { inputs.mappedMask = AiBot::controlledMask(); }

    AiHandle getVehicleHandle() override { return vehicle; }
    u32 getSide() override { return side; }
    bool isOnLastLeg() override { return lastLeg; }
    KnownEntry* findKnownEntry(AiHandle h) override { return h == memory.handle ? &memory : nullptr; }
    AiObjectHandle* getBody() override { return body; }
    u32 getControlMode() const override { return lod; }
    IBAPInterpreter* getInterpreter() const override { return interpreter; }
    void markScouted() override { scouted = true; }
    bool hasScouted() override { return scouted; }
    void setLandingZone(ILandingZone* zone) override { landingZone = zone; }
    ILandingZone* getLandingZone() override { return landingZone; }

    AiHandle vehicle = NoAiHandle;
    AiObjectHandle* body = nullptr;
    u32 lod = BLLFull;
    u32 side = 1;
    bool lastLeg = false;
    KnownEntry memory;
    IBAPInterpreter* interpreter = nullptr;
    bool scouted = false;
    ILandingZone* landingZone = nullptr;
};

// A bot controlling an object, and a target object.
struct BotAndTargetFixture : aitest::AiFixture
{
    BotAndTargetFixture() { bot.vehicle = own.handle; }
    FakeObject& target() { return *other.object; }

    ObjectScope own;
    ObjectScope other;
    PlanBot bot;
};

// A condition that answers what the test's flag holds.
class AnswerCondition final : public BAPCondition
{
    KV_AI_POOLED_CLASS(AnswerCondition, 4)
public:
    explicit AnswerCondition(const bool* value) : value(value) {}
    bool evaluate(IBot*) override { return *value; }
    i32 getType() const override { return 34; }
    const bool* value;
};

// An AI clock at the time and frame time the test sets.
struct StepClock final : IAIMainCore
{
    f32 getTime() override { return time; }
    f32 getFrameTime() override { return frameTime; }
    f64 getRealTime() override { return 0.0; }
    bool reset() override { return true; }
    f32 time = 100.0f;
    f32 frameTime = 0.0f;
};
} // namespace plantest
