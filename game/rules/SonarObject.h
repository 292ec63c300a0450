// Sonars: a child object inside a vehicle's tree (template type "SonarObject", class
// 50377). While the local player sits in a submarine or sonar position of the vehicle, a
// listening sonar hears the active sonars of enemy vehicles within its detection radius
// and pings faster the nearer the nearest one is (every 2 s at the edge of the radius,
// every 0.4 s on top of it). A sonar that does not listen is one the others hear while its
// vehicle is occupied (object flag HasUpdate). The HUD asks a sonar for the armoured
// objects below it.
//
//   ObjectTemplate.create SonarObject sub_sonar
//   ObjectTemplate.detectionRadius 80
//   ObjectTemplate.scanForEnemySonars 1
//   IObject* s = findSonarChild(vehicle);
#pragma once

#include "game/classes/GameClassIds.h"
#include "game/classes/GameTemplateOf.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"

#include <memory>
#include <utility>
#include <vector>

namespace vesk::tyr3::sound
{
class ISoundPatchGroup;
}
namespace vesk::tyr3::world
{
class IPlayerControlObject;
}

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::world::IObject;

class SonarObjectTemplate final
    : public GameTemplateOf<vesk::tyr3::world::BundleTemplate, ClassIds::SonarObject>
{
public:
    // A SonarObject; null ("mem err") without the world object pool.
    IObject* createObject() override;
    bool soundStartsWithObject() const override { return false; }
    // The bundle lines, then the sonar's settings that differ from their defaults.
    void appendScript(std::string& text) override;

    // World units.
    f32 detectionRadius = 50.0f;
    // A listening sonar; one that does not listen is heard by the others while active.
    bool scanForEnemySonars = false;
};

// What the sonar asks of the vehicles around it. The standard answers: a vehicle with a
// submarine or sonar position is a sonar station, and a vehicle's team is its player's (-1
// without one); setSonarVehicleRules puts others in their place.
class ISonarVehicleRules
{
public:
    virtual ~ISonarVehicleRules() = default;
    // True when a player in a vehicle of this template works its sonar (a submarine or
    // sonar position).
    virtual bool isSonarStation(vesk::tyr3::world::IObjectTemplate* vehicleTemplate) = 0;
    // The vehicle's team.
    virtual i32 getTeam(vesk::tyr3::world::IPlayerControlObject* vehicle) = 0;
};
ISonarVehicleRules& sonarVehicleRules();
// Null puts the default answers back.
void setSonarVehicleRules(ISonarVehicleRules* rules);

// The first object of o's subtree (children in order, each child's subtree before the next
// child) whose template is a sonar; null when none.
IObject* findSonarChild(IObject* o);

// An armoured object below the sonar and how strong it shows: 1 at the sonar's depth, 0 at
// the detection radius below it.
using SonarContact = std::pair<IObject*, f32>;

class SonarObject final : public vesk::tyr3::world::Bundle
{
public:
    // Seconds between two listening passes.
    static constexpr f32 ScanInterval = 0.1f;
    // Seconds between pings with the enemy on top of the sonar and at the detection radius.
    static constexpr f32 NearestPingInterval = 0.4f;
    static constexpr f32 FarthestPingInterval = 2.0f;

    // Starts inactive and silent.
    explicit SonarObject(SonarObjectTemplate* t);

    // Only while the local player's vehicle is a sonar station: counts the ping down (a
    // ping when it runs out) and, when listening, scans for enemy sonars every 0.1 s.
    void update(float dt, u32 mode) override;

    // The armoured root objects within the detection radius and not above the sonar; no
    // team or sonar test.
    void getContacts(std::vector<SonarContact>& out);

    f32 getPingTimer() const { return pingTimer; }
    f32 getScanTimer() const { return scanTimer; }
    vesk::tyr3::sound::ISoundPatchGroup* getSound() const { return sound.get(); }
    // Replaces the sound the pings start (null: silent).
    void setSound(std::unique_ptr<vesk::tyr3::sound::ISoundPatchGroup> group);

protected:
    ~SonarObject() override;

private:
    void listen();
    void ping(f32 strength);

    SonarObjectTemplate* sonarTemplate;
    f32 scanTimer = 0.0f;
    f32 pingTimer = 0.0f;
    std::unique_ptr<vesk::tyr3::sound::ISoundPatchGroup> sound;
};

static_assert(sizeof(SonarObject) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
