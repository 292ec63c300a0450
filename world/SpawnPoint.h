// SpawnPoint (template class 38026, "vesk.tyr3.world.ObjectTemplate.SpawnPoint"): a world
// object that places other objects at its own position with the template's spawn
// rotation, then refuses for the prevention delay. Its spawn id names it for the spawn
// point managers. The game's own spawn point takes over the type name "SpawnPoint" when
// the game rules start; this class is then made by class id or registry name.
//
//   ObjectTemplate.setSpawnRotation 90/0/0
//   ObjectTemplate.setSpawnPreventionDelay 5
//   ObjectTemplate.setSpawnId 7
#pragma once

#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"
#include "world/SpawnPointManager.h"

namespace vesk::tyr3::world
{
struct SpawnSettings
{
    // Yaw, pitch and roll in degrees given to spawned objects.
    Vec3 spawnRotation;
    // Kept and written back; the world's spawn point does not apply it.
    Pos3 spawnPositionOffset;
    float spawnPreventionDelay = 0.0f;
    u32 spawnId = 0;
};

class SpawnPointTemplate : public SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38026;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : SimpleObjectTemplate::castTo(classId);
    }
    // A SpawnPoint; null ("mem err") without the world object pool.
    IObject* createObject() override;
    // The SimpleObject lines, then the four spawn lines, always.
    void appendScript(std::string& text) override;

    SpawnSettings& getSpawnSettings() { return spawn; }

protected:
    ~SpawnPointTemplate() override = default;

private:
    SpawnSettings spawn;
};

class SpawnPoint : public SimpleObject, public ISpawnPoint
{
public:
    // Copies the template's spawn settings: later template changes reach later points only.
    explicit SpawnPoint(SpawnPointTemplate* objectTemplate);

    u32 addRef() override { return SimpleObject::addRef(); }
    u32 release() override { return SimpleObject::release(); }
    // 50300: the spawn part; the rest as every object.
    IBase* queryInterface(u32 iid) override;

    u32 getSpawnId() override { return spawnId; }
    bool spawnObject(IObject* object, float time) override;
    bool isSpawnPrevented(float time) override;

    float getLastSpawnTime() const { return lastSpawnTime; }

protected:
    ~SpawnPoint() override = default;

private:
    Vec3 spawnRotation;
    float spawnPreventionDelay;
    u32 spawnId;
    float lastSpawnTime;
};

static_assert(sizeof(SpawnPoint) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
