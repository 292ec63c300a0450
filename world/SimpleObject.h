// world::SimpleObject: the object every SimpleObject template makes and the base of
// every game object. It turns its template's settings into components and flags
// (physics node, response physics, collision and shadow flags, geometry, armour,
// sounds), handles collisions through the armour found up its tree, follows the
// armour's state messages (18 repaired, 19 damaged, 20 destroyed) and lives out a
// destroyed object's death timer: fading, then removal by the game or a reset.
//
// Messages and collisions reach the game and the AI only through the parts this world
// layer knows; code above it overrides the hooks (onProjectileCollision and friends).
#pragma once

#include "world/CompositeObject.h"
#include "world/ObjectSound.h"

#include <memory>

namespace vesk::tyr3::world
{
class SimpleObjectTemplate;
struct SimpleObjectSettings;
class IArmor;

// Messages the armour sends to its object.
namespace ArmorMessage
{
constexpr u32 Repaired = 18;
constexpr u32 Damaged = 19;
constexpr u32 Destroyed = 20;
} // namespace ArmorMessage

// Materials with a meaning of their own in collisions.
namespace CollisionMaterial
{
constexpr i32 Ignored = 37;
constexpr i32 ServerEvent = 99;
} // namespace CollisionMaterial

// Game hooks a SimpleObject calls; the game installs its own (null: none).
class ISimpleObjectGame
{
public:
    virtual ~ISimpleObjectGame() = default;
    // Whether objects take part in the world's logic here (the portal manager).
    virtual bool isWorldLogicEnabled() { return false; }
    virtual bool isServer() { return false; }
    virtual void notifyMaterialEvent(IObject*) {}
    virtual void onProjectileCollision(IObject*, IObject*, const Vec3*, const Vec3*, const Vec3*, i32, i32) {}
    virtual void onObjectCollision(IObject*, IObject*, const Vec3*, const Vec3*, const Vec3*, i32, i32) {}
    virtual void removeDestroyedObject(IObject*) {}
    // The server's damage entry: target, damage, attacker id, attacker team, weapon
    // template id, position, extra value, kick-back.
    virtual void damageObject(IObject*, float, i32, i32, i32, const Vec3&, i32, bool) {}
    // The server's blast: centre, radius, material, damage, attacker id, excluded armour,
    // attacker team, weapon template id, push force, ignored object, vertical scale,
    // no-statistics flag.
    virtual void handleExplosion(const Vec3&, float, i32, float, i32, IArmor*, i32, i32, float, IObject*,
                                 float, bool)
    {
    }
    // The attacker's statistics count one more destroyed object of that template id.
    virtual void countDestroyedTemplate(i32, u32) {}
    // Whether the soldier's animation state reports the flag.
    virtual bool hasSoldierAnimationFlag(IObject*, u32) { return false; }
};
void setSimpleObjectGame(ISimpleObjectGame* game);
ISimpleObjectGame* simpleObjectGame();

// The AI's part in objects, installed by the AI (null: none). attachParts runs at the end of
// construction for a template that names an AI template, initParts from init (a vehicle's at
// the end of its own init, through initVehicleParts, once its parts are known), and the object
// manager hands every object it updated to updateObject. setTeam gives the AI part of the
// object's root a player's team as its side (a player taking a soldier or a vehicle);
// itemsChanged tells the AI part of a soldier's root that his items or kit changed.
class IObjectAiHook
{
public:
    virtual ~IObjectAiHook() = default;
    virtual void attachParts(IObject* object, const std::string& aiTemplate) = 0;
    virtual void initParts(IObject* object) = 0;
    virtual void initVehicleParts(IObject*) {}
    virtual void updateObject(IObject* object) = 0;
    virtual void setTeam(IObject*, i32) {}
    virtual void itemsChanged(IObject*) {}
};
void setObjectAiHook(IObjectAiHook* hook);
IObjectAiHook* objectAiHook();

// The one listener told of every collision a SimpleObject handles (null: none).
class ICollisionListener
{
public:
    virtual ~ICollisionListener() = default;
    virtual void onCollision(IObject* object, IObject* other) = 0;
};
void setCollisionListener(ICollisionListener* listener);
ICollisionListener* collisionListener();

class SimpleObject : public PlayerObject
{
public:
    // Template class ids other subsystems give their objects.
    static constexpr u32 ProjectileTemplateClassId = 38037;
    static constexpr u32 SoldierTemplateClassId = 38035;
    static constexpr u32 PlayerControlTemplateClassId = 50370;

    explicit SimpleObject(SimpleObjectTemplate* objectTemplate);

    void init() override;
    void update(float dt, u32 mode) override;
    bool handleCollision(IObject* other, const Vec3* speed, const Vec3* second, const Vec3* relativePosition,
                         i32 ownMaterial, i32 otherMaterial) override;
    void handleMessage(u32 message, u32 argument) override;
    // The networkable of a plain object, bound to the template's networkable info.
    void createNetworkable() override;
    // Repairs for a positive delta, damages by -delta otherwise.
    virtual void changeHitPoints(float delta);
    // The player who fired this object (projectiles); -1 for none.
    virtual i32 getFiringPlayerId() { return -1; }
    // The sound step of moving classes; empty here.
    virtual void updateSound() {}
    // The object's sound part (null: silent); made by the classes that drive it.
    IObjectSound* getSound() const { return sound.get(); }
    // The object's sound follows the listener: its template asks for it and the local
    // player sits, in the inside view, in the vehicle this object belongs to.
    bool shouldAttachSoundToListener();

    bool getIsDestroyed() const { return isDestroyed; }
    bool getIsDamaged() const { return isDamaged; }
    float getDeathTimer() const { return deathTimer; }
    bool isDeathTimerRunning() const { return deathTimerRunning; }
    i32 getMaterial() const { return material; }
    SimpleObjectTemplate* getSimpleTemplate() const { return simpleTemplate; }

protected:
    ~SimpleObject() override;

    // The armour of this object or of the nearest ancestor that has one.
    IArmor* findArmor();
    // Whether other lies in the tree of the spawner that made (and still holds) this object's
    // vehicle.
    bool touchesItsSpawner(IObject* other);
    IArmor* ownArmor();
    // Takes a decal set from the decal-set source as component 50500, when there is one.
    void attachDecalSet();
    // A new sound part from the template's loaded scripts, started at the object; the old
    // one goes. A soldier's template first names his army's speech language; the reload
    // switch rereads the scripts. Nothing while "Sound.disableSoundScript" is on. Run by the
    // constructor.
    void setUpSound();
    // Names a soldier's speech language for the scripts read next and rereads them under the
    // reload switch; false while "Sound.disableSoundScript" is on or without a template.
    bool prepareSoundScripts();
    // The death fade's transparency, handed to the shown geometry (the level shown of the
    // object's level-of-detail object, else a root's own).
    void fadeOut(const SimpleObjectSettings& settings);

    SimpleObjectTemplate* simpleTemplate;
    i32 material;
    bool decalEmitterAttached = false; // holds a decal set
    bool isDestroyed;
    bool isDamaged;
    u8 reservedByte = 0;
    float reservedValueA = 5.0f;
    float reservedValueB = -1.0f;
    float deathTimer;
    bool deathTimerRunning = false;
    u8 reservedFlag = 0;
    std::unique_ptr<IObjectSound> sound;
};

static_assert(sizeof(SimpleObject) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
