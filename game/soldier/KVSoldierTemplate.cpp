/*
 * Keeps the script settings of a kind of soldier, creates soldiers from them and writes the
 * settings back as script text. The bone setters need the skeleton that createSkeleton loads, and
 * the per-child setters act on the child with the highest index, so the order of script lines
 * matters. resolveIndexes turns fixed names of bones, kit items and animation states into numbers
 * kept in the template, where -1 mostly stands for a name not found. The append methods then emit
 * the script commands from the stored fields.
 */
#include "game/soldier/KVSoldierTemplate.h"

#include "console/ConsoleTypes.h"
#include "foundation/Log.h"
#include "game/animated/AnimatedBundle.h"
#include "game/soldier/KVSoldier.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/BoneNames.h"
#include "geom/animation/Skeleton.h"
#include "world/ObjectTemplateManager.h"
#include "world/TemplateScriptText.h"

#include <new>

namespace kv::game
{
namespace SoldierStates
{
// The position of a name is its slot in stateIds, so a name may only move together with the index
// that reads it. A list shorter than Count would compile and leave null pointers at its end.
const char* const SingleNames[Count] = {
    "Lb_ExplosionForward", "Lb_ExplosionBackward", "Lb_ParachuteFall",   "Ub_ParachuteFall",
    "Lb_StrafeLeft",       "Lb_StrafeRight",       "Lb_SitInVehicle",    "Ub_SitInVehicle",
    "Lb_StandInVehicle",   "StopClimbing",         "Lb_ClimbLadderExit", "Lb_ClimbLadderEnd1",
    "BigExplosion",        "FireMachineGunShake",  "HitShake",           "DieShake"};
const char* const HitNames[HitCount] = {"Ub_HitLie",         "Lb_HitChestCrouch", "Lb_HitBackCrouch",
                                        "Ub_HitChestCrouch", "Ub_HitBackCrouch",  "Lb_HitChestStand",
                                        "Lb_HitBackStand",   "Ub_HitChestStand",  "Ub_HitBackStand"};
// Slots match dieStateIds, and the error in resolveIndexes prints only the slot: "nr:3" means
// Lb_DieBackCrouch, counting from 0.
const char* const DieNames[DieCount] = {
    "Lb_DieLie",        "Ub_DieLie",        "Lb_DieChestCrouch", "Lb_DieBackCrouch", "Ub_DieChestCrouch",
    "Ub_DieBackCrouch", "Lb_DieChestStand", "Lb_DieBackStand",   "Ub_DieChestStand", "Ub_DieBackStand",
    "Lb_ParachuteDie",  "Ub_ParachuteDie",  "Lb_DieSwim",        "Ub_DieSwim",       "Lb_DieSlow",
    "Ub_DieSlow",       "Lb_DieHead",       "Ub_DieHead",        "Lb_DieByVehicle",  "Ub_DieByVehicle"};
} // namespace SoldierStates

namespace SoldierKitItems
{
// Slots match kitTemplateIds; each name is looked up among the object templates.
const char* const Names[Count] = {"ExpPackProjectile", "ExpPack",    "Detonator",
                                  "MedPack",           "RepairPack", "LandmineProjectile"};
} // namespace SoldierKitItems

namespace
{
using namespace vesk::tyr3;

// Writes a command with two numbers, or nothing when both are zero. A pair such as 0 and 30 is
// still written in full.
void appendPairLine(std::string& text, const char* command, const std::array<f32, 2>& v)
{
    if (v[0] == 0.0f && v[1] == 0.0f) return;
    text += command;
    text += io::formatConsoleDouble(v[0]) + " " + io::formatConsoleDouble(v[1]) + "\n";
}
} // namespace

KVSoldierTemplate::KVSoldierTemplate()
{
    // -1 marks an id as unresolved, since 0 could be taken for a real one.
    stateIds.fill(-1);
    hitStateIds.fill(-1);
    dieStateIds.fill(-1);
    kitTemplateIds.fill(-1);
}

KVSoldierTemplate::~KVSoldierTemplate()
{
    // The template owns its skeleton, which has to be released through destroy.
    if (skeleton) geom::Skeleton::destroy(skeleton);
}

IBase* KVSoldierTemplate::queryInterface(u32 iid)
{
    // The returned pointer leads into this template, so it is valid only as long as the template
    // lives.
    if (iid == ISoldierTemplate::IID) return &soldierPart;
    return BundleTemplate::queryInterface(iid);
}

world::IObject* KVSoldierTemplate::createObject()
{
    // With nothrow, a failed allocation gives a null pointer instead of an exception, so the
    // caller has to test the result.
    return new (std::nothrow) KVSoldier(this);
}

void KVSoldierTemplate::createSkeleton(const std::string& file)
{
    // A second call replaces the skeleton, which ends the life of the old one and of every pointer
    // into it.
    if (skeleton) geom::Skeleton::destroy(skeleton);
    skeleton = geom::loadSkeleton(file);
    skeletonFile = file;
    // Bone indexes belong to one skeleton, so the next resolveIndexes call has to look them up
    // again.
    indexesResolved = false;
}

// Gives -1 both without a skeleton and for an unknown bone. The skeleton reports a miss as the
// unsigned value NoBone, which is translated here because callers test for a negative index.
i32 KVSoldierTemplate::findSkeletonBone(const std::string& name) const
{
    if (!skeleton) return -1;
    const u16 index = skeleton->findBone(world::scriptBoneNameId(name));
    return index == geom::NoBone ? -1 : i32(index);
}

void KVSoldierTemplate::bindToSkeletonPart(const std::string& bone, i32 partId)
{
    const i32 index = findSkeletonBone(bone);
    if (index < 0) return;
    // The binding goes to the child added last and keeps the bone's index, not its name;
    // appendChildSettings gets the name back from the skeleton.
    boneBindings.push_back({getChildCount() - 1, index, partId});
}

bool KVSoldierTemplate::setPoseCameraPos(i32 pose, const Vec3& position)
{
    if (pose < 0 || pose > 2)
    {
        KV_LOG_ERROR << "setPoseCameraPos: pose " << pose << " is not 0, 1 or 2";
        return false;
    }
    poseCameraPos[std::size_t(pose)] = position;
    return true;
}

void KVSoldierTemplate::setSkeletonCollisionBone(const std::string& bone, f32 first, f32 second, i32 third)
{
    if (!skeleton) return;
    skeleton->setCollisionBone(world::scriptBoneNameId(bone), first, second, third);
    // The skeleton gets the values at once; this copy exists so that appendBeforeChildren can
    // write the call out again.
    collisionBones.push_back({bone, first, second, third});
}

// Finds the settings of the child added last, or null without children. The list grows only on
// demand: if the third child is the first to be set, it grows from 0 to 3 entries and the first
// two hold defaults. Growth can move the entries, so the pointer must not be kept across calls.
SoldierPartSettings* KVSoldierTemplate::partSettingsOfLastChild()
{
    const i32 index = getChildCount() - 1;
    if (index < 0) return nullptr;
    if (childPartSettings.size() <= std::size_t(index)) childPartSettings.resize(std::size_t(index) + 1);
    return &childPartSettings[std::size_t(index)];
}

void KVSoldierTemplate::setIsFirstPersonPart(i32 value)
{
    if (SoldierPartSettings* s = partSettingsOfLastChild()) s->isFirstPersonPart = value;
}

void KVSoldierTemplate::setLodValue(f32 value)
{
    if (SoldierPartSettings* s = partSettingsOfLastChild()) s->lodValue = value;
}

// Null means that neither this child nor a later one was given settings, so the caller must be
// ready to use defaults.
const SoldierPartSettings* KVSoldierTemplate::getPartSettings(i32 index) const
{
    return index >= 0 && std::size_t(index) < childPartSettings.size()
               ? &childPartSettings[std::size_t(index)]
               : nullptr;
}

void KVSoldierTemplate::setAnimationState(i32 index, const std::string& state)
{
    // Without a machine no state exists yet: the script ran before the states were made.
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    const i32 id = machine ? machine->getStateId(state) : -1;
    if (id < 0)
    {
        KV_LOG_ERROR << "default init state not found: " << state;
        return;
    }
    // Checked after the lookup, so an unknown state name is logged whatever the index; a known
    // name with an index other than 0 or 1 is dropped without a message.
    if (index != 0 && index != 1) return;
    defaultAnimationState[std::size_t(index)] = id;
    // The id serves the running game, while the name is what appendScript can write back.
    defaultAnimationStateName[std::size_t(index)] = state;
}

void KVSoldierTemplate::resolveIndexes()
{
    // Once per template (and skeleton): a level without some kit item template must not
    // repeat the lookups and their messages for every soldier.
    if (indexesResolved) return;
    // Set before the work, so the early return below also counts as done. createSkeleton clears
    // it.
    indexesResolved = true;
    struct NamedBone
    {
        const char* name;
        // A reference, so that the loop can write to the template's own field although its
        // elements are const.
        i32& index;
    };
    for (const NamedBone& b :
         {NamedBone{"Bip01 Spine", spineBoneIndex}, NamedBone{"Bip01 Head", headBoneIndex},
          NamedBone{"Bip01 R Hand", rightHandBoneIndex}})
    {
        b.index = findSkeletonBone(b.name);
        if (b.index < 0) KV_LOG_ERROR << b.name << " not found";
    }
    if (world::ObjectTemplateManager* templates = world::objectTemplateManager())
        for (i32 i = 0; i < SoldierKitItems::Count; ++i)
            if (world::IObjectTemplate* t = templates->findTemplate(SoldierKitItems::Names[i]))
                kitTemplateIds[std::size_t(i)] = i32(t->getId());
    geom::AnimationStateMachine* machine = geom::AnimationStateMachine::get();
    if (!machine) return;
    for (i32 i = 0; i < SoldierStates::Count; ++i)
        stateIds[std::size_t(i)] = machine->getStateId(SoldierStates::SingleNames[i]);
    for (i32 i = 0; i < SoldierStates::HitCount; ++i)
        hitStateIds[std::size_t(i)] = machine->getStateId(SoldierStates::HitNames[i]);
    for (i32 i = 0; i < SoldierStates::DieCount; ++i)
        dieStateIds[std::size_t(i)] = machine->getStateId(SoldierStates::DieNames[i]);
    // Missing die states are logged one by one, whereas the single and hit states above keep their
    // result without a message.
    for (i32 i = 0; i < SoldierStates::DieCount; ++i)
        if (dieStateIds[std::size_t(i)] == -1) KV_LOG_ERROR << "die state not found nr:" << i;
    ubCrouchState = machine->getStateId("Ub_Crouch");
    ubStandAimState = machine->getStateId("Ub_StandAim");
    ubLieState = machine->getStateId("Ub_Lie");
}

// Every field a script set is written back, so that a saved template reads back whole.
void KVSoldierTemplate::appendBeforeChildren(std::string& text)
{
    // The skeleton line comes first because setSkeletonCollisionBone does nothing until a skeleton
    // is loaded.
    if (!skeletonFile.empty()) world::appendTextLine(text, "ObjectTemplate.createSkeleton ", skeletonFile);
    for (const SoldierCollisionBone& b : collisionBones)
        world::appendTextLine(text, "ObjectTemplate.setSkeletonCollisionBone ",
                              b.bone + " " + io::formatConsoleDouble(b.first) + " " +
                                  io::formatConsoleDouble(b.second) + " " + std::to_string(b.third));
}

void KVSoldierTemplate::appendChildSettings(i32 index, std::string& text)
{
    // Bindings of all children share one list, so those of this child are picked out by index, in
    // the order they were made.
    for (const SoldierBoneBinding& b : boneBindings)
        if (b.childIndex == index && skeleton)
            world::appendTextLine(text, "ObjectTemplate.bindToSkeletonPart ",
                                  world::scriptBoneName(skeleton->getBones()[b.boneIndex].nameIndex) + " " +
                                      std::to_string(b.partId));
    const SoldierPartSettings* s = getPartSettings(index);
    if (!s) return;
    if (s->isFirstPersonPart != 0)
        world::appendIntLine(text, "ObjectTemplate.setIsFirstPersonPart ", s->isFirstPersonPart);
    // 1.0f has to equal the value lodValue has when no script sets it, since a skipped line reads
    // back as that default.
    world::appendFloatIfNot(text, "ObjectTemplate.setLodValue ", s->lodValue, 1.0f);
}

void KVSoldierTemplate::appendScript(std::string& text)
{
    using namespace world;
    // The base class text goes first, and the soldier's own settings follow it.
    BundleTemplate::appendScript(text);
    for (std::size_t i = 0; i < 2; ++i)
        if (!defaultAnimationStateName[i].empty())
            appendTextLine(text, "ObjectTemplate.setAnimationState ",
                           std::to_string(i) + " " + defaultAnimationStateName[i]);
    for (std::size_t pose = 0; pose < poseCameraPos.size(); ++pose)
        if (isOutsideTolerance(poseCameraPos[pose]))
            appendTextLine(text, "ObjectTemplate.setPoseCameraPos ",
                           std::to_string(pose) + " " + Math::toString(poseCameraPos[pose]));
    appendPairLine(text, "ObjectTemplate.setTurnLeftRightAngle ", turnLeftRightAngle);
    appendPairLine(text, "ObjectTemplate.setPointUpDownAngle ", pointUpDownAngle);
    appendPairLine(text, "ObjectTemplate.setLiePointUpDownAngle ", liePointUpDownAngle);
    // The last argument here and below is the value for which no line is written: a slowDownMod of
    // 0.4 is left out, 0.5 is written. Each must equal the field's initial value, or a saved
    // template would read back with a different number.
    appendFloatIfNot(text, "ObjectTemplate.setCharacterHeight ", characterHeight, -0.9f);
    if (isOutsideTolerance(center1pHands))
        appendVectorLine(text, "ObjectTemplate.center1pHands ", center1pHands);
    appendFloatIfNot(text, "ObjectTemplate.setLodDistance ", lodDistance, 500.0f);
    appendFloatIfNot(text, "ObjectTemplate.set1pFov ", firstPersonFov, 0.45f);
    appendFloatIfNot(text, "ObjectTemplate.setParachuteDrag ", parachuteDrag, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.setParachuteSpeed ", parachuteSpeed, 1.0f);
    appendFloatIfNot(text, "ObjectTemplate.healFactor ", healFactor, 0.1f);
    appendFloatIfNot(text, "ObjectTemplate.selfHealFactor ", selfHealFactor, 0.1f);
    appendFloatIfNot(text, "ObjectTemplate.repairFactor ", repairFactor, 0.1f);
    appendFloatIfNot(text, "ObjectTemplate.repairDistance ", repairDistance, 3.0f);
    appendFloatIfNot(text, "ObjectTemplate.disarmMinesDistance ", disarmMinesDistance, 2.0f);
    appendFloatIfNot(text, "ObjectTemplate.healDistance ", healDistance, 5.0f);
    appendFloatIfNot(text, "ObjectTemplate.slowDownMod ", slowDownMod, 0.4f);
}
} // namespace kv::game
