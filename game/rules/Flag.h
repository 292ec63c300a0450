// Capture the flag: every team has a flag base placed in the level, which creates its
// team's flag on the game server and keeps it at home. An enemy soldier who comes within
// the base's radius takes the flag and carries it as an item (slot 7); bringing it into
// the radius of his own base while his own flag is at home scores a capture and sends the
// flag home. A carrier who dies leaves the flag lying where he fell: a soldier of the
// flag's team who reaches it returns it (a defence), an enemy picks it up, and one that
// lies longer than timeToReSpawn goes home by itself.
//
//   ObjectTemplate.create Flag red_flag
//   ObjectTemplate.radius 2
//   ObjectTemplate.timeToReSpawn 20
//   ObjectTemplate.create FlagBase red_base
//   ObjectTemplate.flagTemplate red_flag
//   ObjectTemplate.team 1
//   ObjectTemplate.setFlagLocation 0/1.5/0 0/0/0
#pragma once

#include "game/items/KVItem.h"
#include "game/rules/GameRuleTemplates.h"
#include "world/SimpleObject.h"

namespace kv::game
{
class KVFlagBase;

class KVFlag final : public KVItem
{
public:
    explicit KVFlag(FlagTemplate* t);

    // As every item, then into the object manager's flag list.
    void init() override;
    // Carried: holds the timer. Lying: counts it down (home below 0), then a friendly
    // soldier within radius returns it, else the nearest enemy soldier picks it up.
    void update(float dt, u32 mode) override;
    // Only a living player: into the soldier's slot and onto the soldier, away from home,
    // the player carries it; an attack score.
    void onPickedUp(vesk::tyr3::IPlayer* player, IObject* holder) override;
    // Out of the holder and back into the world. A living carrier captures (score, flag
    // home); a dead one leaves it lying on the ground where his soldier stands.
    void onDropped(IObject* holder) override;

    KVFlagBase* getBase() const { return base; }
    void setBase(KVFlagBase* newBase);
    // The base's team while the flag has a base, else the item team.
    i32 getFlagTeam() const;
    f32 getRespawnTimer() const { return respawnTimer; }
    FlagTemplate* getFlagTemplate() const { return flagTemplate; }

protected:
    // Leaves the flag list and its base.
    ~KVFlag() override;

private:
    friend class KVFlagBase;
    void layOnGround(IObject* soldier);
    // Home again: the base's flag at home, the timer full, the flag shown.
    void sendHome();

    FlagTemplate* flagTemplate;
    f32 respawnTimer;
    KVFlagBase* base = nullptr;
};

class KVFlagBase final : public vesk::tyr3::world::SimpleObject
{
public:
    explicit KVFlagBase(FlagBaseTemplate* t);

    // Moves the flag along while it is at home.
    void setAbsolutePosition(const Vec3& position) override;
    // On the server, creates the flag while there is none; while the flag is at home,
    // carriers of this team's enemy flag within radius capture, and the nearest enemy
    // soldier within radius takes the flag.
    void update(float dt, u32 mode) override;
    // The flag at home, placed at the flag location.
    void returnFlag();

    bool isFlagAtHome() const { return flagAtHome; }
    void setFlagAtHome(bool on) { flagAtHome = on; }
    KVFlag* getFlag() const { return flag; }
    i32 getTeam() const { return baseTemplate->team; }
    FlagBaseTemplate* getBaseTemplate() const { return baseTemplate; }

protected:
    // The flag forgets its base.
    ~KVFlagBase() override;

private:
    friend class KVFlag;
    void createFlag();
    void placeFlagAtHome();
    void captureAndTake();

    FlagBaseTemplate* baseTemplate;
    bool flagAtHome = true;
    KVFlag* flag = nullptr;
};

static_assert(sizeof(KVFlag) <= vesk::tyr3::world::WorldObjectBlockSize);
static_assert(sizeof(KVFlagBase) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
