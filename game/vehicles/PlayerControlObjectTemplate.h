// The player control object template (type "PlayerControlObject", class 50370): a bundle
// template for one crew position of a vehicle. It holds the position's number, where a
// soldier gets out, name tag and direction bar display values, the vehicle category and
// type the menus and AI read, submarine numbers and the switches for team and spawn-point
// handling when players get in and out. Scripts fill it through the "ObjectTemplate"
// console; printScript writes every setting back.
//
//   ObjectTemplate.create PlayerControlObject tank_driver
//   ObjectTemplate.setPcoId 0
//   ObjectTemplate.setSoldierExitLocation 2/0/0 0/0/0
//   ObjectTemplate.setVehicleType VTHeavyTank
//   ObjectTemplate.submarineData 1 2 3 4 5 60 7
#pragma once

#include "game/classes/GameClassIds.h"
#include "game/classes/GameEnums.h"
#include "world/BundleTemplate.h"

#include <vector>

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::VehicleCategory;
using vesk::tyr3::world::VehicleType;

// The template's values as other subsystems read and set them (50372).
class IPlayerControlObjectTemplate : public IBase
{
public:
    static constexpr u32 IID = InterfaceIds::PlayerControlObjectTemplate;

    virtual void setPcoId(i32 id) = 0;
    virtual i32 getPcoId() = 0;
    // ORs the bits into the flags.
    virtual void addPcoFlags(i32 flags) = 0;
    virtual i32 getPcoFlags() = 0;
    virtual void setGUIIndex(i32 index) = 0;
    virtual i32 getGUIIndex() = 0;
    virtual void setVehicleCategory(VehicleCategory category) = 0;
    virtual VehicleCategory getVehicleCategory() = 0;
    virtual void setVehicleType(VehicleType type) = 0;
    virtual VehicleType getVehicleType() = 0;
    // The exit point and rotation (angles about x, y, z) in the vehicle.
    virtual void setSoldierExitLocation(const Vec3& position, const Vec3& rotation) = 0;
    virtual void setArtPos(bool on) = 0;
    virtual bool isArtPos() = 0;
    virtual void setSubPos(bool on) = 0;
    virtual bool isSubPos() = 0;
    virtual void setSonarPos(bool on) = 0;
    virtual bool isSonarPos() = 0;
    // ---- the direction bar
    virtual void setDirBarXScale(f32 value) = 0;
    virtual f32 getDirBarXScale() = 0;
    virtual void setDirBarYScaleAbove(f32 value) = 0;
    virtual f32 getDirBarYScaleAbove() = 0;
    virtual void setDirBarYScaleBelow(f32 value) = 0;
    virtual f32 getDirBarYScaleBelow() = 0;
    virtual void setDirBarRotate(f32 value) = 0;
    virtual f32 getDirBarRotate() = 0;
    virtual void setDirBarYScaleMin(f32 value) = 0;
    virtual f32 getDirBarYScaleMin() = 0;
    virtual void setDirBarYScaleMax(f32 value) = 0;
    virtual f32 getDirBarYScaleMax() = 0;
    // ---- display offsets
    virtual void setNameTagOffset(const Vec3& offset) = 0;
    virtual const Vec3& getNameTagOffset() = 0;
    virtual void setOffset2(const Vec3& offset) = 0;
    virtual const Vec3& getOffset2() = 0;
    virtual void setScale(f32 scale) = 0;
    virtual f32 getScale() = 0;

protected:
    ~IPlayerControlObjectTemplate() override = default;
};

// The seven submarine numbers, in console order.
struct SubmarineData
{
    f32 oxygenUsagerate = 0.0f;
    f32 oxygenFillrate = 0.0f;
    f32 oxygenDamageRate = 0.0f;
    f32 periscopeMinDepth = 0.0f;
    f32 periscopeMaxDepth = 0.0f;
    // -1: not a submarine (nothing written); a submarine needs a depth above 0.
    f32 maxDepth = -1.0f;
    f32 maxDepthDamageRate = 0.0f;
};

class PlayerControlObjectTemplate final : public vesk::tyr3::world::BundleTemplate
{
public:
    static constexpr u32 ClassId = ClassIds::PlayerControlObject;

    PlayerControlObjectTemplate() = default;

    // 50372: the template's values; the rest as every bundle template.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    vesk::tyr3::world::IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A PlayerControlObject; null when the world object pool gives no block.
    vesk::tyr3::world::IObject* createObject() override;
    // The bundle lines, then every setting that differs from its initial value (the exit
    // location, GUI index, vehicle category and type and the spawn-point switch always).
    void appendScript(std::string& text) override;

    void addPcoPosId(i32 id) { pcoPosIds.push_back(id); }
    const std::vector<i32>& getPcoPosIds() const { return pcoPosIds; }
    void setSubmarineData(const SubmarineData& data) { submarine = data; }
    const SubmarineData& getSubmarineData() const { return submarine; }
    bool isSubmarine() const { return submarine.maxDepth > 0.0f; }
    IPlayerControlObjectTemplate* values() { return &part; }

    Vec3 soldierExitPosition;
    Vec3 soldierExitRotation;
    Vec3 nameTagOffset;
    Vec3 offset2;
    f32 scale = 1.0f;
    // Damage per second outside the world area.
    f32 damageForBeingOutSideWorld = 999999.0f;
    bool dontClearTeamOnExit = false;
    bool hasRestrictedExit = false;
    Vec3 altSoldierExitPosition;
    i32 pcoId = -1;
    i32 pcoFlags = 0;
    i32 GUIIndex = 0;
    VehicleCategory vehicleCategory = vesk::tyr3::world::VCLand;
    VehicleType vehicleType = vesk::tyr3::world::VTNone;
    bool artPos = false;
    bool subPos = false;
    bool sonarPos = false;
    f32 dirBarXScale = 100.0f;
    f32 dirBarYScaleAbove = 100.0f;
    f32 dirBarYScaleBelow = 100.0f;
    f32 dirBarRotate = 0.0f;
    f32 dirBarYScaleMax = 0.0f;
    f32 dirBarYScaleMin = 0.0f;
    f32 exitSpeedMod = 1.0f;
    bool disableSpawnPointsOnEnter = false;

protected:
    ~PlayerControlObjectTemplate() override = default;

private:
    class Values final : public IPlayerControlObjectTemplate
    {
    public:
        explicit Values(PlayerControlObjectTemplate& owner) : t(owner) {}
        u32 addRef() override { return t.addRef(); }
        u32 release() override { return t.release(); }
        IBase* queryInterface(u32 iid) override { return t.queryInterface(iid); }
        void setPcoId(i32 id) override { t.pcoId = id; }
        i32 getPcoId() override { return t.pcoId; }
        void addPcoFlags(i32 flags) override { t.pcoFlags |= flags; }
        i32 getPcoFlags() override { return t.pcoFlags; }
        void setGUIIndex(i32 index) override { t.GUIIndex = index; }
        i32 getGUIIndex() override { return t.GUIIndex; }
        void setVehicleCategory(VehicleCategory c) override { t.vehicleCategory = c; }
        VehicleCategory getVehicleCategory() override { return t.vehicleCategory; }
        void setVehicleType(VehicleType type) override { t.vehicleType = type; }
        VehicleType getVehicleType() override { return t.vehicleType; }
        void setSoldierExitLocation(const Vec3& position, const Vec3& rotation) override
        {
            t.soldierExitPosition = position;
            t.soldierExitRotation = rotation;
        }
        void setArtPos(bool on) override { t.artPos = on; }
        bool isArtPos() override { return t.artPos; }
        void setSubPos(bool on) override { t.subPos = on; }
        bool isSubPos() override { return t.subPos; }
        void setSonarPos(bool on) override { t.sonarPos = on; }
        bool isSonarPos() override { return t.sonarPos; }
        void setDirBarXScale(f32 v) override { t.dirBarXScale = v; }
        f32 getDirBarXScale() override { return t.dirBarXScale; }
        void setDirBarYScaleAbove(f32 v) override { t.dirBarYScaleAbove = v; }
        f32 getDirBarYScaleAbove() override { return t.dirBarYScaleAbove; }
        void setDirBarYScaleBelow(f32 v) override { t.dirBarYScaleBelow = v; }
        f32 getDirBarYScaleBelow() override { return t.dirBarYScaleBelow; }
        void setDirBarRotate(f32 v) override { t.dirBarRotate = v; }
        f32 getDirBarRotate() override { return t.dirBarRotate; }
        void setDirBarYScaleMin(f32 v) override { t.dirBarYScaleMin = v; }
        f32 getDirBarYScaleMin() override { return t.dirBarYScaleMin; }
        void setDirBarYScaleMax(f32 v) override { t.dirBarYScaleMax = v; }
        f32 getDirBarYScaleMax() override { return t.dirBarYScaleMax; }
        void setNameTagOffset(const Vec3& v) override { t.nameTagOffset = v; }
        const Vec3& getNameTagOffset() override { return t.nameTagOffset; }
        void setOffset2(const Vec3& v) override { t.offset2 = v; }
        const Vec3& getOffset2() override { return t.offset2; }
        void setScale(f32 v) override { t.scale = v; }
        f32 getScale() override { return t.scale; }

    private:
        PlayerControlObjectTemplate& t;
    };

    std::vector<i32> pcoPosIds;
    SubmarineData submarine;
    Values part{*this};
};

// Whether the object's template is an artillery position ("artPos"): its player may view the
// artillery targets from it.
bool isArtilleryPosition(vesk::tyr3::world::IObject* object);
} // namespace kv::game
