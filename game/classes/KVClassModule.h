// The game's class module: the 19 game object template classes by class id and registry
// name ("vesk.tyr3.world.ObjectTemplate." and the type name), and, at start-up, their
// type names for "ObjectTemplate.create", the console members of the game's template and
// object consoles, the console enum types and the game's console constants (c_Asm...,
// c_Sst..., c_Seat..., c_CG...). The program puts it in the GameObjects slot of its
// module list.
//
//   classRegistry().registerModule(kvClassModule());
//   kvClassModule()->init();
//   ObjectTemplate.create KVSoldier s        // a soldier template, class 38035
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/ClassRegistry.h"

namespace kv::game
{
using vesk::tyr3::IBase;
using vesk::tyr3::u32;

class KVClassModule final : public vesk::tyr3::RefCounted<vesk::tyr3::ClassModule>
{
public:
    // 1, 40000 and 40003: the module.
    IBase* queryInterface(u32 iid) override;
    // The 19 template classes, in class-list order.
    void getClassList(std::vector<vesk::tyr3::ClassListEntry>& list) override;
    void getSingletonList(std::vector<vesk::tyr3::SingletonListEntry>&) override {}
    // Console members, type names, enum types and constants; always true.
    bool init() override;
    bool shutdown() override;
};

// The program's one game class module.
KVClassModule* kvClassModule();

// The console members of the game's template and object consoles.
vesk::tyr3::io::ConsoleMethodList& gameClassConsoleMethods();

// The creators of the class list, one per class.
IBase* createItemTemplate(u32 iid, IBase* outer);
IBase* createKitTemplate(u32 iid, IBase* outer);
IBase* createAnimatedBundleTemplate(u32 iid, IBase* outer);
IBase* createKVSoldierTemplate(u32 iid, IBase* outer);
IBase* createFireArmsTemplate(u32 iid, IBase* outer);
IBase* createHandFireArmsTemplate(u32 iid, IBase* outer);
IBase* createProjectileTemplate(u32 iid, IBase* outer);
IBase* createFireArmsBundleTemplate(u32 iid, IBase* outer);
IBase* createFlagTemplate(u32 iid, IBase* outer);
IBase* createFlagBaseTemplate(u32 iid, IBase* outer);
IBase* createObjectSpawnerTemplate(u32 iid, IBase* outer);
IBase* createPlayerControlObjectTemplate(u32 iid, IBase* outer);
IBase* createSeatObjectTemplate(u32 iid, IBase* outer);
IBase* createKitPartTemplate(u32 iid, IBase* outer);
IBase* createSupplyDepotTemplate(u32 iid, IBase* outer);
IBase* createControlPointTemplate(u32 iid, IBase* outer);
IBase* createSonarObjectTemplate(u32 iid, IBase* outer);
IBase* createObstacleTemplate(u32 iid, IBase* outer);
IBase* createAreaObjectTemplate(u32 iid, IBase* outer);
} // namespace kv::game
