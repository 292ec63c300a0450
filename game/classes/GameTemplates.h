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
#include "game/classes/GameTemplateOf.h"
#include "game/items/KVItem.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/rules/SonarObject.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "game/weapons/KVFireArmsBundle.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "game/weapons/KVHandFireArms.h"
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
} // namespace kv::game
