// The game's object template classes, gathered for the class module that creates them by
// their type names and class ids.
//
//   ObjectTemplate.create Kit assault_kit
//   t->castTo(ClassIds::Item)   // the kit is an item
#pragma once

#include "game/animated/AnimatedBundle.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameTemplateOf.h"
#include "game/items/KVItem.h"
#include "game/items/KVKit.h"
#include "game/rules/GameRuleTemplates.h"
#include "game/rules/SonarObject.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "game/vehicles/SeatObject.h"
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
} // namespace kv::game
