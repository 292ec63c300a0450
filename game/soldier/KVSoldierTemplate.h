// The soldier template (type "KVSoldier", class 38035): a bundle template whose children
// are the soldier's body parts, with the skeleton they hang on, which part follows which
// bone, collision bones, first-person and level-of-detail settings per part, the two
// start states of the body channels, aiming limits, camera values, the medic and engineer
// factors and the item slot count. Before the first soldier is built it resolves the bone
// indexes, animation state ids and kit item template ids the soldier code uses.
//
//   ObjectTemplate.create KVSoldier trooper
//   ObjectTemplate.createSkeleton Animations/Soldier/Soldier.ske
//   ObjectTemplate.addTemplate trooper_head
//   ObjectTemplate.bindToSkeletonPart Bip01_Head 1     rem underscores stand for blanks
//   ObjectTemplate.setAnimationState 0 Lb_Stand
#pragma once

#include "game/classes/GameClassIds.h"
#include "world/BundleTemplate.h"

#include <array>
#include <string>
#include <vector>

namespace vesk::tyr3::geom
{
class Skeleton;
}

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::Mat4;
using vesk::tyr3::u16;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

struct SoldierPartSettings
{
    i32 isFirstPersonPart = 0;
    f32 lodValue = 1.0f;
};

struct SoldierBoneBinding
{
    i32 childIndex = -1;
    i32 boneIndex = -1;
    i32 partId = 0;
};

// A setSkeletonCollisionBone call, kept for the script writer.
struct SoldierCollisionBone
{
    std::string bone;
    f32 first = 0.0f;
    f32 second = 0.0f;
    i32 third = 0;
};

// The soldier template's own interface (50331).
class ISoldierTemplate : public IBase
{
public:
    static constexpr u32 IID = InterfaceIds::SoldierTemplate;

    virtual void setInterfaceValue(i32 value) = 0;
    virtual i32 getInterfaceValue() = 0;

protected:
    ~ISoldierTemplate() override = default;
};

// The state names the soldier code looks up once, in resolution order.
namespace SoldierStates
{
// Single states.
enum : i32
{
    LbExplosionForward,
    LbExplosionBackward,
    LbParachuteFall,
    UbParachuteFall,
    LbStrafeLeft,
    LbStrafeRight,
    LbSitInVehicle,
    UbSitInVehicle,
    LbStandInVehicle,
    StopClimbing,
    LbClimbLadderExit,
    LbClimbLadderEnd1,
    BigExplosion,
    FireMachineGunShake,
    HitShake,
    DieShake,
    Count
};
constexpr i32 HitCount = 9;
constexpr i32 DieCount = 20;
extern const char* const SingleNames[Count];
extern const char* const HitNames[HitCount];
extern const char* const DieNames[DieCount];
} // namespace SoldierStates

// Kit item templates the soldier code finds by name.
namespace SoldierKitItems
{
enum : i32
{
    ExpPackProjectile,
    ExpPack,
    Detonator,
    MedPack,
    RepairPack,
    LandmineProjectile,
    Count
};
extern const char* const Names[Count];
} // namespace SoldierKitItems

class KVSoldierTemplate final : public vesk::tyr3::world::BundleTemplate
{
public:
    static constexpr u32 ClassId = ClassIds::KVSoldier;

    KVSoldierTemplate();

    // 50331: the soldier template interface; the rest as every bundle template.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    bool soundStartsWithObject() const override { return false; }
    vesk::tyr3::world::IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A soldier; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    void appendBeforeChildren(std::string& text) override;
    void appendChildSettings(i32 index, std::string& text) override;
    void appendScript(std::string& text) override;

    void setItemSlotCount(i32 n) { itemSlotCount = n; }
    i32 getItemSlotCount() const { return itemSlotCount; }
    void setControlVector1(const Vec3& v) { controlVector1 = v; }
    const Vec3& getControlVector1() const { return controlVector1; }
    void setControlVector2(const Vec3& v) { controlVector2 = v; }
    const Vec3& getControlVector2() const { return controlVector2; }
    void setControlScale(f32 v) { controlScale = v; }
    f32 getControlScale() const { return controlScale; }

    // Loads the skeleton; a skeleton held before goes back to the pool first.
    void createSkeleton(const std::string& file);
    // Binds the last added child to the bone (underscores stand for blanks).
    void bindToSkeletonPart(const std::string& bone, i32 partId);
    // False (logged) for a pose other than 0, 1 or 2.
    bool setPoseCameraPos(i32 pose, const Vec3& position);
    void setSkeletonCollisionBone(const std::string& bone, f32 first, f32 second, i32 third);
    void setIsFirstPersonPart(i32 value);
    void setLodValue(f32 value);
    // Start state of channel 0 (lower body) or 1 (upper body).
    void setAnimationState(i32 index, const std::string& state);
    // The bone indexes, state ids and kit item template ids the soldiers use; done once
    // (again after a new skeleton).
    void resolveIndexes();

    vesk::tyr3::geom::Skeleton* getSkeleton() const { return skeleton; }
    // The index of the skeleton's bone of that name (blanks or underscores), -1 when none.
    i32 findSkeletonBone(const std::string& name) const;
    const std::string& getSkeletonFile() const { return skeletonFile; }
    const std::vector<SoldierBoneBinding>& getBoneBindings() const { return boneBindings; }
    const std::vector<SoldierPartSettings>& getChildPartSettings() const { return childPartSettings; }
    // The record of child index, or null.
    const SoldierPartSettings* getPartSettings(i32 index) const;

    f32 characterHeight = -0.9f;
    Vec3 center1pHands;
    std::array<f32, 2> turnLeftRightAngle{};
    std::array<f32, 2> pointUpDownAngle{};
    std::array<f32, 2> liePointUpDownAngle{};
    f32 lodDistance = 500.0f;
    f32 firstPersonFov = 0.45f;
    std::array<Vec3, 3> poseCameraPos{};
    std::array<i32, 2> defaultAnimationState{0, 0};
    // Resolved state ids, indexed by SoldierStates.
    std::array<i32, SoldierStates::Count> stateIds{};
    std::array<i32, SoldierStates::HitCount> hitStateIds{};
    std::array<i32, SoldierStates::DieCount> dieStateIds{};
    i32 ubStandAimState = -1;
    i32 ubCrouchState = -1;
    i32 ubLieState = -1;
    i32 spineBoneIndex = -1;
    i32 rightHandBoneIndex = -1;
    i32 headBoneIndex = -1;
    std::array<i32, SoldierKitItems::Count> kitTemplateIds{};
    i32 soldierInterfaceValue = -1;
    f32 healFactor = 0.1f;
    f32 selfHealFactor = 0.1f;
    f32 repairFactor = 0.1f;
    f32 parachuteDrag = 1.0f;
    f32 parachuteSpeed = 1.0f;
    f32 repairDistance = 3.0f;
    f32 disarmMinesDistance = 2.0f;
    f32 healDistance = 5.0f;
    f32 slowDownMod = 0.4f;

protected:
    ~KVSoldierTemplate() override;

private:
    class SoldierPart final : public ISoldierTemplate
    {
    public:
        explicit SoldierPart(KVSoldierTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void setInterfaceValue(i32 value) override { owner.soldierInterfaceValue = value; }
        i32 getInterfaceValue() override { return owner.soldierInterfaceValue; }

    private:
        KVSoldierTemplate& owner;
    };

    SoldierPartSettings* partSettingsOfLastChild();

    Vec3 controlVector1;
    Vec3 controlVector2;
    f32 controlScale = 1.0f;
    vesk::tyr3::geom::Skeleton* skeleton = nullptr;
    std::string skeletonFile;
    std::vector<SoldierCollisionBone> collisionBones;
    std::array<std::string, 2> defaultAnimationStateName;
    std::vector<SoldierPartSettings> childPartSettings;
    std::vector<SoldierBoneBinding> boneBindings;
    i32 itemSlotCount = 12;
    bool indexesResolved = false;
    SoldierPart soldierPart{*this};
};
} // namespace kv::game
