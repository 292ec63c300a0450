// The game's spawn point: the template "vesk.kv.KVSpawnPoint" (class 38045, type name
// "SpawnPoint" once the game module has started) and the object it makes. Every object
// joins the spawn group its template names in the spawn point manager when it enters the
// world, and leaves it when it is removed; moving it or changing its flags marks the
// group's position for recomputation. A spawn records its game time, so the point refuses
// the next one until its prevention delay has passed.
//
//   ObjectTemplate.create SpawnPoint us_spawn_1
//   ObjectTemplate.setGroup 3
//   ObjectTemplate.setSpawnPreventionDelay 5
//   Object.create us_spawn_1
//   Object.absolutePosition 100/20/300
#pragma once

#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"
#include "world/SpawnPoint.h"

namespace kv::game
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;
using vesk::tyr3::world::IObject;

class KVSpawnPoint : public vesk::tyr3::world::SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38045;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : SimpleObjectTemplate::castTo(classId);
    }
    // Logs an unset group ("No SpawnGroup set") or one above 127 and makes the object
    // all the same; null without the world object pool.
    IObject* createObject() override;
    // The SimpleObject lines, then the eight spawn lines, always.
    void appendScript(std::string& text) override;

    vesk::tyr3::world::SpawnSettings& getSpawnSettings() { return spawn; }
    i32 getGroup() const { return group; }
    void setGroup(i32 g) { group = g; }
    bool isEnabled() const { return enabled; }
    bool getEnterOnSpawn() const { return enterOnSpawn; }
    void setEnterOnSpawn(bool on) { enterOnSpawn = on; }
    bool getAIEnterOnSpawn() const { return aiEnterOnSpawn; }
    void setAIEnterOnSpawn(bool on) { aiEnterOnSpawn = on; }
    bool getSpawnAsParaTroper() const { return spawnAsParaTroper; }
    void setSpawnAsParaTroper(bool on) { spawnAsParaTroper = on; }

protected:
    ~KVSpawnPoint() override = default;

private:
    vesk::tyr3::world::SpawnSettings spawn;
    i32 group = -1;
    bool enabled = true;
    bool enterOnSpawn = false;
    bool aiEnterOnSpawn = false;
    bool spawnAsParaTroper = false;
};

class KVSpawnPointObject : public vesk::tyr3::world::SimpleObject, public vesk::tyr3::world::ISpawnPoint
{
public:
    explicit KVSpawnPointObject(KVSpawnPoint* objectTemplate);

    u32 addRef() override { return SimpleObject::addRef(); }
    u32 release() override { return SimpleObject::release(); }
    // 50300: the spawn part; the rest as every object.
    IBase* queryInterface(u32 iid) override;

    // Joins its template's group in the spawn point manager.
    void init() override;
    // Leaves its group first.
    void remove() override;
    void destroy() override;
    // Both mark the group's position dirty.
    void setFlags(u32 set, u32 clear) override;
    void setAbsolutePosition(const Vec3& position) override;

    // ---- ISpawnPoint
    u32 getSpawnId() override { return spawnId; }
    // Places object at the point and records the time; false for null or within the delay.
    bool spawnObject(IObject* object, float time) override;
    bool isSpawnPrevented(float time) override { return lastSpawnTime + spawnPreventionDelay > time; }

    // Enabled, its carrier's armour not destroyed, and for a bot of an AI-enter template an
    // entry point of the team within 15 units.
    bool isUsable(bool forAI, i32 team);
    // The vehicle a spawning player is put in, or null.
    IObject* getEnterObject(bool forAI, i32 team);

    KVSpawnPoint* getSpawnTemplate() const { return spawnTemplate; }
    // The template's group (-1 without a template).
    i32 getGroup() const { return spawnTemplate ? spawnTemplate->getGroup() : -1; }
    const Vec3& getSpawnPosition() const { return spawnPosition; }
    float getLastSpawnTime() const { return lastSpawnTime; }
    // A vehicle turns the spawn points it carries off while it is manned.
    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }

protected:
    ~KVSpawnPointObject() override;

private:
    void markGroupDirty();
    void leaveManager();

    KVSpawnPoint* spawnTemplate;
    Vec3 spawnRotation;
    Vec3 spawnPosition;
    Vec3 spawnPositionOffset;
    float spawnPreventionDelay = 0.0f;
    u32 spawnId = 0;
    float lastSpawnTime = 0.0f;
    bool enabled = true;
};

static_assert(sizeof(KVSpawnPointObject) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
