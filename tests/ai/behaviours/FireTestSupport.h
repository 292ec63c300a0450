// Test doubles of the fire behaviours' tests: AI entries with the components the behaviours
// read (physical, unit, mobile, armament, aim limits), a bot with a memory, a fire builder
// that records what it is handed, and an AI world and strategic areas whose answers the test
// sets.
#pragma once

#include "AiTestSupport.h"
#include "NullBot.h"
#include "PlanTestDoubles.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AIInterfaces/IFirePlanBuilder.h"
#include "AIInterfaces/IStrategicAreas.h"
#include "AIInterfaces/PublishedInterface.h"
#include "ai/AiArmamentInstance.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiHelpers.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiObjectGrid.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiWorld.h"
#include "ai/BehaviourSelector.h"
#include "ai/planbuilders/PlanBuilderBase.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace firetest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// The count RecordingFireBuilder hands to its base. FireBot's default index of 1 lies inside it; a
// test that makes more bots should keep their indexes below 4.
constexpr i32 BotCount = 4;

// Answers each physical query from a public field, so a test can change health, size or mass
// between two calls of the behaviour under test. Nothing is derived: moving centre leaves box as
// it was, and neither follows the entry's position.
class TestPhysical final : public AiPhysicalComponentBase
{
public:
    TestPhysical(AiUnitEntry* e, CombatStrengthType type) : AiPhysicalComponentBase(e), type(type) {}
    void update(f32) override {}
    f32 getBoundingRadius() override { return radius; }
    f32 getHitPointFraction() override { return health; }
    CombatStrengthType getStrType() const override { return type; }
    Vec3 getCenter() override { return centre; }
    BoundingBox getBoundingBox() override { return box; }
    f32 getMass() const override { return mass; }
    CombatStrengthType type;
    f32 health = 1.0f;
    f32 radius = 1.0f;
    Vec3 centre;
    BoundingBox box;
    f32 mass = 0.0f;
};

// The unit part of an entry. By default it is occupied, has no exposed soldier, has strength 0
// against every type and has never been used, so a test sets just the values its case turns on.
class TestUnit final : public AiUnitComponentBase
{
public:
    explicit TestUnit(AiUnitEntry* e) : AiUnitComponentBase(e) {}
    void update(f32) override {}
    f32 getBattleStrength(i32 type) const override
    {
        // Types outside 0..5 answer 0 instead of reading past the six strengths.
        return type >= 0 && type < 6 ? strengths[size_t(type)] : 0.0f;
    }
    // The argument is ignored: one vehicle handle answers for whatever the caller passes.
    AiHandle getVehicleEntry(i32) const override { return vehicle; }
    bool getRootPcoFlag() const override { return occupied; }
    bool hasExposedSoldier() const override { return exposed; }
    f32 getLastUseTime() const override { return lastUse; }
    std::array<f32, 6> strengths{};
    f32 lastUse = AiUnitInstanceBase::NeverUsed;
    AiHandle vehicle = NoAiHandle;
    bool occupied = true;
    bool exposed = false;
};

// The mobile part of an entry. Its fields are independent answers: setting velocity does not move
// the entry, and maxSpeed does not limit velocity.
class TestMobile final : public AiMobileComponentBase
{
public:
    explicit TestMobile(AiUnitEntry* e) : AiMobileComponentBase(e) {}
    void update(f32) override {}
    Vec3 getVelocity() override { return velocity; }
    Vec3 getRotationVelocity() override { return {}; }
    // Reports that there is no last valid position and leaves the caller's vector untouched.
    bool getLastValidPosition(Vec3&) override { return false; }
    // The prediction ignores both the time and the velocity field and gives the entry's present
    // position. A test that needs a target elsewhere must move the entry itself.
    void predictPosition(f32, Vec3& out) override { out = entry->getPosition(); }
    void predictPositionNow(Vec3& out) override { out = entry->getPosition(); }
    AiHandle getPortalOwnerEntry() override { return portalOwner; }
    i32 getPortalCell() override { return -1; }
    f32 getMaxSpeed() const override { return maxSpeed; }
    i32 getVehicleNumber() const override { return vehicleNumber; }
    f32 getAvoidLookAhead() const override { return lookAhead; }
    f32 getCoverSearchRadius() const override { return coverRadius; }
    f32 getTurnRadius() const override { return turnRadius; }
    Vec3 velocity;
    f32 maxSpeed = 0.0f;
    f32 turnRadius = 0.0f;
    i32 vehicleNumber = 0;
    f32 lookAhead = 5.0f;
    f32 coverRadius = 0.0f;
    AiHandle portalOwner = NoAiHandle;
};

// The armament part of an entry. The list holds borrowed pointers that are not deleted here, so
// the weapons, usually Gun members or locals, must outlive their use through it.
class TestArmament final : public AiArmamentComponentBase
{
public:
    explicit TestArmament(AiUnitEntry* e) : AiArmamentComponentBase(e) {}
    void update(f32) override {}
    // Slot 0 is reported as selected even while the weapon list is empty; getWeapon(0) then gives
    // null.
    i32 getSelectedWeaponSlot() override { return 0; }
    AiWeapon* getWeapon(i32 slot) override
    {
        return slot >= 0 && slot < i32(weapons.size()) ? weapons[size_t(slot)] : nullptr;
    }
    const std::vector<AiWeapon*>& getWeapons() override { return weapons; }
    bool isAntiAircraft() const override { return antiAircraft; }
    std::vector<AiWeapon*> weapons;
    bool antiAircraft = false;
};

// The aim limits of an entry. By default every point and direction is within them.
class TestControl final : public AiControlInfoComponent
{
public:
    explicit TestControl(AiUnitEntry* e) : AiControlInfoComponent(e) {}
    bool isPointWithinLimits(const Vec3&) const override { return within; }
    // A set admits function decides directions by itself and within is then not consulted. Points
    // still go by within, so a test that restricts both has to set both.
    bool isDirectionWithinLimits(const Vec3& d) const override { return admits ? admits(d) : within; }
    Mat4 getControlTransform() const override { return controlTransform; }
    bool within = true;
    std::function<bool(const Vec3&)> admits;
    Mat4 controlTransform = Mat4::identity();
};

// A weapon of a given strength against every type, range and ammunition (-1 unlimited).
struct Gun
{
    // The ammunition becomes a single magazine: 10 gives one magazine of ten rounds, and 0 gives a
    // weapon with a magazine but nothing in it.
    Gun(i32 strength, f32 maxRange, i32 ammo, f32 minRange = 0.0f)
    {
        // Covers the same six types as TestUnit's strengths, so the choice of a target's type does
        // not change what this gun can do to it.
        for (i32 t = 0; t < 6; ++t)
            weapon.weaponTemplate.setStrength(t, strength);
        weapon.weaponTemplate.maxRange = maxRange;
        weapon.weaponTemplate.minRange = minRange;
        weapon.weapon.setMagazines({ammo});
    }
    plantest::TestWeapon weapon;
    // Points into this object, so the Gun must stay alive and in place for as long as an armament
    // lists it.
    AiWeapon* get() { return &weapon.weapon; }
};

// An entry with the components the test gives it; a unit group of secondaries by handle.
class FireEntry final : public AiUnitEntry
{
public:
    // The entry owns its components. Slots that were never filled hold null, which delete accepts.
    ~FireEntry() override
    {
        for (AiPlugInComponent* c : components)
            delete c;
    }
    Vec3 getPosition() const override { return position; }
    Mat4 getTransform() const override
    {
        Mat4 m = Mat4::identity();
        // Up, heading and position are copied in as they stand, neither normalised nor made
        // perpendicular. m[0] keeps the identity's x axis whatever the heading is.
        m[1] = Vec4(up, 0.0f);
        m[2] = Vec4(heading, 0.0f);
        m[3] = Vec4(position, 1.0f);
        return m;
    }
    void getDirection(Vec3& out) const override { out = heading; }
    u32 getInformationTypes() const override { return informationTypes; }
    i32 getSide() const override { return side; }
    AiPlugInComponent* getComponent(i32 slot) const override
    {
        return slot >= 0 && slot < ComponentCount ? components[size_t(slot)] : nullptr;
    }
    // An entry is primary until the test gives it a primary handle, so the two queries cannot
    // disagree.
    bool isPrimary() const override { return primary == NoAiHandle; }
    AiHandle getPrimaryEntry(i32) const override { return primary; }
    AiHandle nextSecondaryEntry(i32& iterator, i32) const override
    {
        // The iterator is the index of the next secondary, and -1 once the list is used up. With
        // two secondaries the calls leave it at 1, then 2, then -1 with NoAiHandle. A further call
        // with -1 ends here again instead of starting over.
        if (iterator < 0 || iterator >= i32(secondaries.size()))
        {
            iterator = -1;
            return NoAiHandle;
        }
        return secondaries[size_t(iterator++)];
    }
    AiHandle firstSecondaryEntry(i32& iterator, i32 side) const override
    {
        // Restarts at index 0 and shares the end check above, so an entry without secondaries
        // answers NoAiHandle and sets the iterator to -1 at once.
        iterator = 0;
        return nextSecondaryEntry(iterator, side);
    }
    f32 getBasicTemperature() const override { return basicTemp; }
    world::IObject* getWorldObject() const override { return worldObject; }
    // Derived from the carrier handle, so setting spawnCarrier is enough to make the entry count
    // as spawned.
    bool getSpawnFlag() const override { return spawnCarrier != NoAiHandle; }
    AiHandle getSpawnerCarrierEntry(i32) const override { return spawnCarrier; }
    AiUnit* getUnit() const override { return unit; }
    f32 getFreshness() override { return freshness; }
    f32 getHeightAboveSurface() const override { return altitude; }

    // Builds a component with this entry as its first constructor argument and files it in the
    // slot its own getType() names. The entry takes ownership; the returned pointer is for setting
    // fields.
    template <class C, class... A> C* add(A&&... args)
    {
        auto* c = new C(this, std::forward<A>(args)...);
        // A second component of the same type replaces the first, so pointers to the earlier one
        // are invalid from here on. Deleting the null of an empty slot does nothing.
        delete components[size_t(c->getType())];
        components[size_t(c->getType())] = c;
        return c;
    }
    // Searches by class, not by slot, and returns the first match in slot order. The cast of an
    // empty slot's null gives null, so gaps need no check of their own.
    template <class C> C* get() const
    {
        for (AiPlugInComponent* c : components)
            if (auto* x = dynamic_cast<C*>(c)) return x;
        return nullptr;
    }
    void drop(AiPlugInType kind)
    {
        delete components[size_t(componentSlot(kind))];
        // Without this reset the destructor, or a later add of the same type, would delete the
        // component a second time.
        components[size_t(componentSlot(kind))] = nullptr;
    }
    // The type is a bit number, not a mask: type 3 sets or clears the value 8 and leaves the other
    // bits alone. It must lie in 0..31 for the shift to be defined.
    void setType(i32 type, bool on)
    {
        if (on)
            informationTypes |= 1u << type;
        else
            informationTypes &= ~(1u << type);
    }

    Vec3 position;
    Vec3 heading{0.0f, 0.0f, 1.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    u32 informationTypes = 0;
    // Differs from FireBot's default side of 1, so a fresh entry is on the other side. The fixture
    // changes its own vehicle to side 1.
    i32 side = 2;
    AiHandle primary = NoAiHandle;
    std::vector<AiHandle> secondaries;
    f32 basicTemp = 0.0f;
    world::IObject* worldObject = nullptr;
    // The carrier of the spawner the unit came from; NoAiHandle: not spawned on one.
    AiHandle spawnCarrier = NoAiHandle;
    // Stands for the unit the entry belongs to (compared, never read).
    AiUnit* unit = nullptr;
    f32 freshness = 1.0f;
    f32 altitude = 0.0f;
    // The empty braces make every slot null, which add, drop and the destructor rely on when they
    // delete what a slot holds.
    std::array<AiPlugInComponent*, ComponentCount> components{};
};

// A FireEntry filed in the handle table for the test's length.
struct Filed
{
    // Relies on entry being declared before handle: members are initialised in declaration order,
    // and the insert needs the entry already made.
    Filed() : entry(new FireEntry), handle(aiHandleTable()->insert(entry)) {}
    ~Filed() { aiHandleTable()->release(handle); }
    // A copy would hold the same handle and release it a second time.
    Filed(const Filed&) = delete;
    Filed& operator=(const Filed&) = delete;
    FireEntry* operator->() const { return entry; }
    FireEntry* entry;
    AiHandle handle;
};

// A bot with a memory of records, an order, a strength threshold and the fire demand.
class FireBot : public aitest::NullBot
{
public:
    explicit FireBot(u32 index = 1) : index(index) {}
    // The bot owns the records in memory. Records a test puts into neutral are not deleted here.
    ~FireBot() override { forget(); }
    // Invalidates each pointer that remember returned. The target, the order and the fire demand
    // stay as they were.
    void forget()
    {
        for (KnownEntry* e : memory)
            delete e;
        memory.clear();
    }
    u32 getIndex() const override { return index; }
    u32 getSide() override { return side; }
    AiHandle getVehicleHandle() override { return vehicle; }
    KnownEntryList& getEnemyKnown() override { return memory; }
    KnownEntryList& getNeutralKnown() override { return neutral; }
    // Answers the handle itself when a record in memory has it, and 0 otherwise. The neutral list
    // is not searched.
    AiHandle findKnown(AiHandle h) override
    {
        for (KnownEntry* e : memory)
            if (e->handle == h) return h;
        return 0;
    }
    void setTargetHandle(AiHandle h) override { target = h; }
    AiHandle getTargetHandle() override { return target; }
    i32 getStrengthThreshold() override { return threshold; }
    // Demands add up over calls: 1.0 followed by 0.5 leaves 1.5. A test that looks at one step
    // alone resets the field first.
    void addFireDemand(f32 v) override { fireDemand += v; }
    bool getUseModifiers() override { return ordered; }
    // The ordered flag has to be checked too: orderBehaviour starts at 0, so without it behaviour
    // 0 would count as ordered on a bot that has no order.
    bool isModifierBehaviour(u8 b) override { return ordered && b == orderBehaviour; }
    // The argument is ignored: one list serves every behaviour.
    std::list<u32>& getIdList(u8) override { return orderObjects; }
    BehaviourState* getBehaviourState() override { return &state; }
    bool getLatestEventTime(u32 key, f32* time) override
    {
        // One key has a time the test sets; other keys get the answer of the IBot base. The time
        // pointer must not be null for the matching key, as it is written without a check.
        if (key != dangerKey) return IBot::getLatestEventTime(key, time);
        *time = dangerTime;
        return true;
    }

    // Remembers the entry as last seen at its position (in sight).
    KnownEntry* remember(AiHandle h, const Vec3& at)
    {
        // The fields not set below keep the record's own defaults. Handles are not checked for
        // duplicates, so remembering one twice files two records.
        auto* e = new KnownEntry;
        e->handle = h;
        e->worldSample = at;
        memory.push_back(e);
        return e;
    }

    u32 index;
    u32 side = 1;
    AiHandle vehicle = NoAiHandle;
    KnownEntryList memory, neutral;
    AiHandle target = NoAiHandle;
    i32 threshold = -1;
    f32 fireDemand = 0.0f;
    bool ordered = false;
    u8 orderBehaviour = 0;
    std::list<u32> orderObjects;
    BehaviourState state;
    // The key whose latest event time is dangerTime; a test sets both together.
    u32 dangerKey = NoAiHandle;
    f32 dangerTime = 0.0f;
};

// A fire builder that records the last hand-over per bot.
class RecordingFireBuilder final : public PlanBuilderBase, public IFirePlanBuilder
{
public:
    // The kind is what getVehicleKind answers, so a test can stand in for another kind of builder
    // by passing it here.
    explicit RecordingFireBuilder(i32 kind = FireInfantry, i32 planId = 7)
        : PlanBuilderBase(planId, "RecordingFireBuilder", BotCount), kind(kind)
    {
    }
    BAPStatement* build(IBot*) override { return nullptr; }
    void setTarget(IBot* bot, AiHandle t, i32 weapon, u8 a, u8 b) override
    {
        record(bot, t, weapon, a != 0, b != 0, false);
        // Tells which of the two setters came last. The option alone cannot, since it is false
        // here and also after setTargetWithOption with option 0.
        withOption = false;
    }
    void setTargetWithOption(IBot* bot, AiHandle t, i32 weapon, u8 a, u8 b, u8 option) override
    {
        record(bot, t, weapon, a != 0, b != 0, option != 0);
        withOption = true;
    }
    i32 getVehicleKind() override { return kind; }

    i32 kind;
    i32 calls = 0;
    AiHandle target = NoAiHandle;
    // Neither a slot nor the -1 that stands for no slot, so a test can tell a builder that was
    // never handed anything from one that was handed no weapon.
    i32 weapon = -2;
    bool flagA = false, flagB = false, option = false, withOption = false;

private:
    // The fields are one set for the whole builder: a hand-over for a second bot overwrites the
    // first one's. Just the enabling below is done for the given bot.
    void record(IBot* bot, AiHandle t, i32 w, bool a, bool b, bool o)
    {
        ++calls;
        target = t;
        weapon = w;
        flagA = a;
        flagB = b;
        option = o;
        // Enables the plan whatever was handed over, even NoAiHandle or slot -1; nothing is
        // refused in this double.
        enable(bot);
    }
};

// An AI world of flat ground and water whose answers the test sets; the other queries
// answer nothing.
class FireWorld final : public IAiWorld
{
public:
    DangerEventList* getDangerEvents(IBot*) override { return nullptr; }
    // The reserved and bot-handle lists empty the caller's vector. The queries below that hand out
    // friends, covers, nearby units and enemies append to it instead, so earlier contents stay in
    // front.
    void reservedListQueryA(std::vector<AiHandle>& out, u32, u32) override { out.clear(); }
    void getBotHandleList(std::vector<AiHandle>& out, u32, IBot*) override { out.clear(); }
    void reservedListQueryB(std::vector<AiHandle>& out, u32) override { out.clear(); }
    void reservedListQueryC(std::vector<AiHandle>& out, u32, u32) override { out.clear(); }
    void reservedNoOp() override {}
    void findFriendlyUnits(std::vector<AiHandle>& out, const Vec3&, IBot*) override
    {
        out.insert(out.end(), friends.begin(), friends.end());
    }
    void findCoverCandidates(IBot*, std::vector<AiHandle>& out) override
    {
        out.insert(out.end(), covers.begin(), covers.end());
    }
    f32 findUnitsNear(std::vector<AiHandle>&, const Vec3&, f32 r, i32, AiUnitEntry*) override { return r; }
    // Hands out the nearby list without comparing distances. The returned radius is a set value
    // too and need not cover the listed units.
    f32 findUnitsNearBot(std::vector<AiHandle>& out, const Vec3&, IBot*) override
    {
        out.insert(out.end(), nearby.begin(), nearby.end());
        return nearRadius;
    }
    void findEnemyUnits(std::vector<AiHandle>& out, IBot*, f32 radius) override
    {
        // The count and the last radius let a test check whether and how widely the behaviour
        // searched. The radius does not filter: enemies beyond it are handed out as well.
        ++enemyQueries;
        lastRadius = radius;
        out.insert(out.end(), enemies.begin(), enemies.end());
    }
    // As the AI world: the side-0 grid, then the side's.
    void queryUnitsInCircle(std::vector<AiHandle>& out, const Vec3& position, f32 radius, i32 side, bool unitGrid,
                            AiObjectFilter* filter) override
    {
        // The circle lies in the x-z plane, so height plays no part. A side without a grid is
        // passed over.
        for (i32 s : {0, side})
            if (AiObjectGrid* grid = getGrid(s, unitGrid))
                grid->queryCircle(Vec2(position.x, position.z), radius, out, filter);
    }
    void queryUnitsAroundBot(std::vector<AiHandle>&, f32, IBot*, bool, AiObjectFilter*) override {}
    void queryUnitsInRect(std::vector<AiHandle>&, Vec2, Vec2, i32, bool, AiObjectFilter*) override {}
    void findAiUnitsInRegion(std::vector<AiUnit*>&, const Vec3&, f32, AiUnitFilter*) override {}
    f32 getAreaTemperature(i32, i32) override { return 0.0f; }
    f32 getAreaValue(i32, i32, i32) override { return 0.0f; }
    f32 getBotAreaTemperature(IBot*) override { return 0.0f; }
    f32 getBotAreaValue(i32, IBot*) override { return 0.0f; }
    i32 getBotStrategyValueA(IBot*) override { return area; }
    i32 getBotStrategyValueB(IBot*) override { return areaB; }
    i32 getTeamTickets(i32) override { return 0; }
    i32 countControlPointsOfTeam(i32) override { return 0; }
    bool getControlPoint(i32, Vec3&, f32&) override { return false; }
    i32 getControlPointTeam(i32) override { return -1; }
    i32 findControlPointInRect(Vec2, Vec2) override { return -1; }
    // heightAt shapes this query alone. The height above ground and the combined height and normal
    // query keep to the flat ground value.
    f32 getGroundHeight(f32 x, f32 z) override { return heightAt ? heightAt(x, z) : ground; }
    f32 getHeightAboveGround(const Vec3& p) override { return p.y - ground; }
    i32 getGroundMaterial(f32, f32) override { return 0; }
    void getGroundNormal(f32, f32, Vec3& n) override { n = Vec3(0.0f, 1.0f, 0.0f); }
    f32 getGroundHeightAndNormal(f32, f32, Vec3& n) override
    {
        n = Vec3(0.0f, 1.0f, 0.0f);
        return ground;
    }
    f32 getGroundSlope(f32, f32) override { return 0.0f; }
    f32 getWaterLevel(f32, f32) override { return water; }
    std::vector<u32> getSpawnGroupsOfTeam(i32) override { return {}; }
    std::vector<world::ISpawnPoint*> getSpawnPointsOfGroup(u32) override { return {}; }
    bool isSpawnGroupUsable(i32, u32) override { return false; }
    bool spawnGroupHasTemplateFlag(u32) override { return false; }
    AiHandle getSpawnEntryHandle(u32, i32) override { return 0; }
    void spawnPlayer(AiObjectHandle*) override {}
    void damageObject(AiUnitEntry*, IBot*, f32) override {}
    u32 queueEvent(Vec3, u32, u32) override { return 0; }
    AiObjectGrid* getGrid(i32 side, bool unitGrid) override
    {
        // Two grids per side: side 2 has its object grid at 4 and its unit grid at 5, so the
        // vector needs six entries to serve it. A negative side wraps to a huge index here, but
        // the check below rejects it before the index is used.
        const size_t k = size_t(side) * 2 + (unitGrid ? 1 : 0);
        return side >= 0 && k < grids.size() ? grids[k] : nullptr;
    }
    f32 getGravity() override { return 9.81f; }
    Aimer* getAimer() override { return nullptr; }
    bool isLineBlocked(const Vec3&, const Vec3&, const std::vector<AiUnit*>*, bool, f32, bool) override
    {
        // Counted so that a test can check that a line was, or was not, tested. The answer is the
        // same for every pair of points.
        ++lineTests;
        return blocked;
    }
    bool isBallisticPathClear(AiWeapon*, const Vec3&, const Vec3&, const std::vector<AiUnit*>*) override
    {
        ++ballisticTests;
        return ballisticClear;
    }
    void getRandomSurfacePoint(Vec3& w, Vec3& f, AiUnit*) override
    {
        w = surfacePoint;
        f = Vec3();
    }
    bool getRandomSkeletonPoint(Vec3&, i32&, AiUnit*) override { return false; }
    bool getSkeletonPoint(Vec3&, i32, AiUnit*) override { return false; }
    bool probeSupportBelow(IBot*, f32, f32, f32&, Vec3&, f32&) override { return false; }
    void collectStandingObjectsAround(AiUnitEntry*, i32, AiUnitList&) override {}
    geom::IGeometry* getObjectGeometry(world::IObject*) override { return nullptr; }

    f32 ground = 0.0f;
    // The ground's height where set (ground otherwise).
    std::function<f32(f32, f32)> heightAt;
    // The point every surface query answers.
    Vec3 surfacePoint;
    // Ten metres under the default ground, so the world is dry until a test raises it.
    f32 water = -10.0f;
    i32 area = -44;
    i32 areaB = -22;
    bool blocked = false;
    int lineTests = 0;
    bool ballisticClear = true;
    int ballisticTests = 0;
    int enemyQueries = 0;
    f32 lastRadius = 0.0f;
    std::vector<AiHandle> enemies;
    std::vector<AiHandle> covers;
    // Per side the object grid (kind 0) and the unit grid (kind 1); null: none.
    std::vector<AiObjectGrid*> grids;
    std::vector<AiHandle> friends, nearby;
    f32 nearRadius = 50.0f;
};

// Strategic areas: index 0 holds the points with x below a limit.
class FireAreas final : public IStrategicAreaManager
{
public:
    FireAreas() = default;
    // Index 0 is the one area there is; others give null, which ends a caller's search.
    IStrategicArea* getArea(i32 index) override { return index == 0 ? &area : nullptr; }
    struct Area final : IStrategicArea
    {
        // The limit itself is outside: with the default 0, a point at x = -1 is inside and one at
        // x = 0 is not.
        bool isInside(const Vec3& p) const override { return p.x < limit; }
        void getRandomPosition(u32, f32, Vec2&) override {}
        u32 getStatus(u32) const override { return 0; }
        f32 getRadius(u32) const override { return 0.0f; }
        f32 getSideValue(i32, i32) override { return 0.0f; }
        f32 limit = 0.0f;
    } area;
};
// A bot of side 1 in a mobile infantry vehicle with one gun (strength 1, range 100, 10
// rounds), a recording builder, and the enemies the test adds.
constexpr u8 FireId = 3;

class FireFixture : public aitest::AiFixture
{
protected:
    FireFixture()
    {
        fillRiseCurve();
        own->side = 1;
        own->add<TestPhysical>(CSTInfantry);
        own->add<TestUnit>();
        // The list points at a member of the fixture, which is built before this body runs, so the
        // pointer holds throughout the test.
        own->add<TestArmament>()->weapons = {rifle.get()};
        own->add<TestMobile>()->maxSpeed = 5.0f;
        own->add<TestControl>();
        // Ties the bot to the entry. Without it the bot would report NoAiHandle as its vehicle and
        // the components added above would not be found through it.
        bot.vehicle = own.handle;
    }
    // Puts back the manager that was published when the fixture was built, so a test may publish
    // its own FireAreas without leaving a pointer to it behind for later tests.
    ~FireFixture() override { PublishedInterface<IStrategicAreaManager>::publish(previousAreas); }

    // An enemy soldier at the point that the bot remembers in sight; basicTemp sets its value.
    FireEntry* enemy(const Vec3& at, f32 basicTemp = 1.0f, KnownEntry** record = nullptr)
    {
        // Held by pointer because Filed can be neither copied nor moved, which a growing vector
        // would need.
        targets.push_back(std::make_unique<Filed>());
        Filed& t = *targets.back();
        t->position = at;
        t->basicTemp = basicTemp;
        t->add<TestPhysical>(CSTInfantry);
        t->add<TestUnit>();
        // The record gets the same point as the entry's position. A test that wants the memory to
        // lag behind moves the entry afterwards or edits the record.
        KnownEntry* r = bot.remember(t.handle, at);
        if (record) *record = r;
        return t.entry;
    }
    // Knows the entries made by enemy() and nothing else; for the bot's own vehicle it answers
    // NoAiHandle, so use own.handle there.
    AiHandle handleOf(const FireEntry* e) const
    {
        for (const auto& t : targets)
            if (t->entry == e) return t->handle;
        return NoAiHandle;
    }

    // Read while the members are initialised, before the test body can publish anything else.
    IStrategicAreaManager* previousAreas = strategicAreaManager();
    FireWorld world;
    Filed own;
    Gun rifle{1, 100.0f, 10};
    RecordingFireBuilder builder;
    FireBot bot;
    std::vector<std::unique_ptr<Filed>> targets;
};

} // namespace firetest
