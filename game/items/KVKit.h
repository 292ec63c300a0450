// Kits and kit parts. A kit (type "Kit", class 38038) is an item whose children are what
// a soldier takes with it: weapons and packs for the item slots and kit parts (helmets,
// pouches) for the bones. Its contents stay hidden while it lies in the world; a dropped
// kit expires on the server after timeToLiveAftherDeath seconds. A kit part (type
// "KitPart", class 38051) names the soldier's bone that carries it and the geometry it
// shows for each team.
//
//   ObjectTemplate.create KitPart helmet
//   ObjectTemplate.boneName Bip01_Head
//   ObjectTemplate.setTeamGeometry 1 helmet_red
//   ObjectTemplate.create Kit assault
//   ObjectTemplate.type Assault
//   ObjectTemplate.addTemplate rifle
//   ObjectTemplate.addTemplate helmet
#pragma once

#include "game/classes/GameClassIds.h"
#include "game/classes/GameEnums.h"
#include "game/classes/GameTemplateOf.h"
#include "game/items/KVItem.h"

#include <map>
#include <string>
#include <vector>

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::u16;

// The message that ends a dropped kit's time in the world.
constexpr u32 KitExpiryMessage = 21;

class KVKitTemplate final : public GameTemplateOf<KVItemTemplate, ClassIds::Kit>
{
public:
    // Kits do not turn.
    KVKitTemplate() { yawSpeed = initialYawSpeed = 0.0f; }

    // A KVKit; null when the world object pool gives no block.
    vesk::tyr3::world::IObject* createObject() override;
    // The item lines, then the kit's settings that differ from their initial values.
    void appendScript(std::string& text) override;

    // Seconds a dropped kit stays in the world on the server.
    f32 timeToLiveAftherDeath = 30.0f;
    // The item index of each item the kit holds, in child order; filled by the first kit.
    std::vector<i32> contentItemIndexes;
    KitType type = KTNone;
    i32 kitTeam = 0;

protected:
    ~KVKitTemplate() override = default;
};

class KVKit final : public KVItem
{
public:
    explicit KVKit(KVKitTemplate* t);

    // Message 21 (expiry): a kit that still holds contents leaves the game on the server.
    // The kit acts on no other message.
    void handleMessage(u32 message, u32 argument) override;
    // Its contents' networkables go first.
    void remove() override;
    // The kit networkable when the template names a networkable info.
    void createNetworkable() override;
    // Shows the kit; on the server the expiry message is posted. False when it already
    // was enabled.
    bool enable() override;
    // A soldier takes the kit apart (its posted messages cancelled on the server).
    void onPickedUp(vesk::tyr3::IPlayer* player, vesk::tyr3::world::IObject* holder) override;

    // The networkables of the firearms the kit holds, into and out of the manager.
    void registerContentNetworkables();
    void unregisterContentNetworkables();

    KVKitTemplate* getKitTemplate() const { return kitTemplate; }

protected:
    ~KVKit() override = default;

private:
    // Another child than child with the same item index (every child seen is hidden).
    bool hasOtherChildWithItemIndex(vesk::tyr3::world::IObject* child, i32 index);

    KVKitTemplate* kitTemplate;
};

class KVKitPartTemplate final : public GameTemplateOf<vesk::tyr3::world::BundleTemplate, ClassIds::KitPart>
{
public:
    // A KVKitPart; null when the world object pool gives no block.
    vesk::tyr3::world::IObject* createObject() override;
    // The bundle lines, then the bone, the link count and the team geometries.
    void appendScript(std::string& text) override;

    // Underscores stand for blanks; the name is looked up without regard to case and
    // added to the bone name table when it is not there.
    void setBoneName(const std::string& name);
    // The table's name, blanks written as underscores.
    std::string getBoneName() const;
    u16 getBoneId() const { return boneName; }
    void setCopyLinksCount(i32 count) { copyLinksCount = count; }
    i32 getCopyLinksCount() const { return copyLinksCount; }
    // A team that already has a geometry keeps it.
    void setTeamGeometry(i32 team, const std::string& geometry) { teamGeometry.emplace(team, geometry); }
    // The team's geometry name, else team 0's; null when neither is given.
    const std::string* findTeamGeometry(i32 team) const;

private:
    // Index into the bone name table; none until a script names the bone.
    u16 boneName = 0xFFFF;
    i32 copyLinksCount = 0;
    std::map<i32, std::string> teamGeometry;

protected:
    ~KVKitPartTemplate() override = default;
};

class KVKitPart final : public vesk::tyr3::world::Bundle
{
public:
    explicit KVKitPart(KVKitPartTemplate* t) : Bundle(t), partTemplate(t) {}

    // Stores the team and shows the template's geometry for it (team 0's when the team
    // has none; unchanged when neither has one).
    void setTeam(i32 team);
    i32 getTeam() const { return team; }
    KVKitPartTemplate* getKitPartTemplate() const { return partTemplate; }

protected:
    ~KVKitPart() override = default;

private:
    KVKitPartTemplate* partTemplate;
    i32 team = -1;
};

static_assert(sizeof(KVKit) <= vesk::tyr3::world::WorldObjectBlockSize);
static_assert(sizeof(KVKitPart) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
