// The game's object template classes that have no behaviour of their own yet: each is
// created by its type name and class id, answers the template interfaces and casts to
// its own class and the classes it derives from. Their objects are plain bundles (or
// simple objects) until their classes grow.
//
//   ObjectTemplate.create Kit assault_kit
//   t->castTo(ClassIds::Item)   // the kit is an item
#pragma once

#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameClassIds.h"
#include "game/items/KVItem.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "game/weapons/KVProjectileTemplate.h"
#include "world/BundleTemplate.h"
#include "world/SimpleObjectTemplate.h"

#include <map>
#include <string>
#include <vector>

namespace kv::game
{
using vesk::tyr3::u32;
using vesk::tyr3::world::IObjectTemplate;

// A template class of id Id over Base that also casts to the ids in Also.
template <class Base, u32 Id, u32... Also> class GameTemplateOf : public Base
{
public:
    static constexpr u32 ClassId = Id;

    u32 getClassId() override { return Id; }
    IObjectTemplate* castTo(u32 classId) override
    {
        if (classId == Id || ((classId == Also) || ...)) return this;
        return Base::castTo(classId);
    }

protected:
    ~GameTemplateOf() override = default;
};

using vesk::tyr3::world::AnimatedBundleTemplate;
using vesk::tyr3::world::BundleTemplate;
using vesk::tyr3::world::SimpleObjectTemplate;

// Kits do not turn.
class KVKitTemplate final : public GameTemplateOf<KVItemTemplate, ClassIds::Kit>
{
public:
    KVKitTemplate() { yawSpeed = initialYawSpeed = 0.0f; }

    // The item index of each item the kit holds, in child order.
    std::vector<vesk::tyr3::i32> contentItemIndexes;
};
class KVHandFireArmsTemplate final
    : public GameTemplateOf<KVFireArmsTemplate, ClassIds::HandFireArms, ClassIds::FireArms>
{
};
class KVFireArmsBundleTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::FireArmsBundle>
{
};
class FlagTemplate final : public GameTemplateOf<KVItemTemplate, ClassIds::Flag>
{
};
class FlagBaseTemplate final : public GameTemplateOf<SimpleObjectTemplate, ClassIds::FlagBase>
{
};
class ObjectSpawnerTemplate final : public GameTemplateOf<SimpleObjectTemplate, ClassIds::ObjectSpawner>
{
};
class PlayerControlObjectTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::PlayerControlObject>
{
};
class SeatObjectTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::SeatObject>
{
};
class KVKitPartTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::KitPart>
{
public:
    // The soldier's bone that carries the part, and the bones after it that a skinned
    // part follows.
    std::string boneName;
    vesk::tyr3::i32 copyLinksCount = 0;
};
class SupplyDepotTemplate final : public GameTemplateOf<SimpleObjectTemplate, ClassIds::SupplyDepot>
{
};
class SonarObjectTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::SonarObject>
{
};
class ObstacleTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::Obstacle>
{
public:
    // What a soldier touching the obstacle takes on the server.
    float damage = 0.0f;
};
class AreaObjectTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::AreaObject>
{
};

// A control point: an animated bundle with a geometry per team.
class ControlPointTemplate final : public GameTemplateOf<AnimatedBundleTemplate, ClassIds::ControlPoint>
{
public:
    // A team that has a geometry keeps it.
    void setTeamGeometry(vesk::tyr3::i32 team, const std::string& geometry)
    {
        teamGeometry.emplace(team, geometry);
    }
    const std::map<vesk::tyr3::i32, std::string>& getTeamGeometry() const { return teamGeometry; }

private:
    std::map<vesk::tyr3::i32, std::string> teamGeometry;
};
} // namespace kv::game
