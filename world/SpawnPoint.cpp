/*
 * Makes spawn points from their template and lets them place objects. A point copies the
 * template's settings when it is built; spawnObject then moves an object to the point, turns it
 * and records the time, from which both it and isSpawnPrevented measure the delay. The template
 * also writes its spawn settings back as script lines after the inherited ones.
 */
#include "world/SpawnPoint.h"

#include "foundation/ClassRegistry.h"
#include "world/TemplateScriptText.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, SpawnPointTemplate, SpawnPointTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.SpawnPoint");

const SpawnSettings& spawnSettingsOf(SpawnPointTemplate* t)
{
    // Stands in for a null template, so the constructor's initialisers need no check of their own.
    static const SpawnSettings defaults;
    return t ? t->getSpawnSettings() : defaults;
}
} // namespace

IObject* SpawnPointTemplate::createObject()
{
    return new (std::nothrow) SpawnPoint(this);
}

void SpawnPointTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    appendVectorLine(text, "ObjectTemplate.setSpawnRotation ", spawn.spawnRotation);
    appendVectorLine(text, "ObjectTemplate.setSpawnPositionOffset ", spawn.spawnPositionOffset);
    appendFloatLine(text, "ObjectTemplate.setSpawnPreventionDelay ", spawn.spawnPreventionDelay);
    appendIntLine(text, "ObjectTemplate.setSpawnId ", i64(spawn.spawnId));
}

// Starting at minus the delay lets the first spawn through at time 0: with a delay of 5, 0 - (-5)
// is not below 5. Members initialise in declaration order, so spawnPreventionDelay must stay
// declared before lastSpawnTime.
SpawnPoint::SpawnPoint(SpawnPointTemplate* t)
    : SimpleObject(t), spawnRotation(spawnSettingsOf(t).spawnRotation),
      spawnPreventionDelay(spawnSettingsOf(t).spawnPreventionDelay), spawnId(spawnSettingsOf(t).spawnId),
      lastSpawnTime(-spawnPreventionDelay)
{
    setFlags(0, ObjectFlags::IsVisible);
}

IBase* SpawnPoint::queryInterface(u32 iid)
{
    if (iid == ISpawnPoint::IID) return static_cast<ISpawnPoint*>(this);
    return SimpleObject::queryInterface(iid);
}

bool SpawnPoint::spawnObject(IObject* object, float time)
{
    if (!object) return false;
    // With a delay of 5 and a last spawn at 10, time 14 is refused and 15 is accepted. A refusal
    // leaves lastSpawnTime alone, so repeated attempts do not prolong the wait.
    if (time - lastSpawnTime < spawnPreventionDelay) return false;
    lastSpawnTime = time;
    object->setAbsolutePosition(*getAbsolutePosition());
    const bool attached = object->getParent() != nullptr;
    // Read after the move, so the matrix already carries the new position. An attached object is
    // turned in its parent's space, a free one in the world's.
    Mat4 m = attached ? *object->getLocalMatrix() : *object->getAbsoluteMatrix();
    // Identity first, then yaw, pitch and roll about the axes as they then stand.
    m.setRotation(spawnRotation);
    if (attached)
        object->setLocalMatrix(m);
    else
        object->setAbsoluteMatrix(m);
    return true;
}

bool SpawnPoint::isSpawnPrevented(float time)
{
    return lastSpawnTime + spawnPreventionDelay > time;
}
} // namespace vesk::tyr3::world
