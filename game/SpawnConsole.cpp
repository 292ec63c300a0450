// The console of the spawn rules: the "ObjectTemplate" members of the game's spawn point
// template and the console object "SpawnPointManager", whose group members act on the
// manager's current group.
#include "console/ConsoleBinding.h"
#include "game/GameModule.h"
#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;
using vesk::tyr3::Pos3;
namespace world = vesk::tyr3::world;

KVSpawnPoint* activeSpawnTemplate()
{
    // The cast itself checks nothing. It relies on the class id passed here to keep templates of
    // other kinds out.
    return static_cast<KVSpawnPoint*>(world::getActiveTemplateAs(KVSpawnPoint::ClassId));
}
bool spawnTemplateIsActive()
{
    // Serves as the active condition of the template members below.
    return activeSpawnTemplate() != nullptr;
}

KV_CONSOLE_OBJECT(templateFront, gameConsoleMethods, "ObjectTemplate", ConsoleAccess::Full);

// A setter of the active spawn point template.
template <class T, void (*Apply)(KVSpawnPoint&, const T&)> void setOnActive(T value)
{
    // Without an active spawn point template the value is dropped. Apply is a template argument,
    // so each setter below becomes a plain function of its own with no captured state.
    if (KVSpawnPoint* t = activeSpawnTemplate()) Apply(*t, value);
}

// The parentheses around the setter are needed: the preprocessor does not treat angle brackets as
// grouping, so the comma after Vec3 would otherwise split the macro's argument. The same holds for
// the setters that follow.
KV_CONSOLE_METHOD(
    templateFront, "setSpawnRotation",
    (&setOnActive<Vec3, [](KVSpawnPoint& t, const Vec3& v) { t.getSpawnSettings().spawnRotation = v; }>),
    {.active = &spawnTemplateIsActive, .returnType = "void", .argumentTypes = {"Math::Vec3"}});
KV_CONSOLE_METHOD(templateFront, "setSpawnPositionOffset",
                  (&setOnActive<Pos3, [](KVSpawnPoint& t, const Pos3& v)
                                { t.getSpawnSettings().spawnPositionOffset = v; }>),
                  {.active = &spawnTemplateIsActive, .returnType = "void", .argumentTypes = {"Math::Pos3"}});
KV_CONSOLE_METHOD(templateFront, "setSpawnPreventionDelay",
                  (&setOnActive<float, [](KVSpawnPoint& t, const float& v)
                                { t.getSpawnSettings().spawnPreventionDelay = v; }>),
                  {.active = &spawnTemplateIsActive});
KV_CONSOLE_METHOD(
    templateFront, "setSpawnId",
    (&setOnActive<u32, [](KVSpawnPoint& t, const u32& v) { t.getSpawnSettings().spawnId = v; }>),
    {.active = &spawnTemplateIsActive, .returnType = "void", .argumentTypes = {"unsigned int"}});
// Goes through the template's own setter, unlike the members above, which write straight into its
// spawn settings.
KV_CONSOLE_METHOD(templateFront, "setGroup",
                  (&setOnActive<i32, [](KVSpawnPoint& t, const i32& v) { t.setGroup(v); }>),
                  {.active = &spawnTemplateIsActive});
// The getter tests the template again, so a call without one still answers 0 instead of using a
// null pointer.
KV_CONSOLE_METHOD(templateFront, "getSpawnId",
                  []
                  { return activeSpawnTemplate() ? activeSpawnTemplate()->getSpawnSettings().spawnId : 0u; },
                  {.active = &spawnTemplateIsActive, .returnType = "unsigned int"});
// Answers -1 without a template, since 0 could be taken for a group number.
KV_CONSOLE_METHOD(templateFront, "getGroup",
                  [] { return activeSpawnTemplate() ? activeSpawnTemplate()->getGroup() : -1; },
                  {.active = &spawnTemplateIsActive});
KV_CONSOLE_METHOD(templateFront, "setSpawnAsParaTroper",
                  (&setOnActive<bool, [](KVSpawnPoint& t, const bool& v) { t.setSpawnAsParaTroper(v); }>),
                  {.active = &spawnTemplateIsActive});
KV_CONSOLE_METHOD(templateFront, "setAIEnterOnSpawn",
                  (&setOnActive<bool, [](KVSpawnPoint& t, const bool& v) { t.setAIEnterOnSpawn(v); }>),
                  {.active = &spawnTemplateIsActive});
KV_CONSOLE_METHOD(templateFront, "setEnterOnSpawn",
                  (&setOnActive<bool, [](KVSpawnPoint& t, const bool& v) { t.setEnterOnSpawn(v); }>),
                  {.active = &spawnTemplateIsActive});

// ---- SpawnPointManager
bool hasManager()
{
    // Asked anew on each call, so the members follow the manager being created or released.
    return getSpawnPointManager() != nullptr;
}
SpawnGroup* currentGroup()
{
    // The group is looked up on each use and no pointer is kept between console calls. Null means
    // that there is no manager or that it has no current group.
    KVSpawnPointManager* m = getSpawnPointManager();
    return m ? m->getCurrentGroup() : nullptr;
}
bool hasCurrentGroup()
{
    return currentGroup() != nullptr;
}

KV_CONSOLE_OBJECT(managerFront, gameConsoleMethods, "SpawnPointManager", ConsoleAccess::Full);

// Sets the target of the group members below, so it has to come first in a script: after group 3,
// groupTeam 2 acts on whatever the manager then holds as its current group. Reads 0 without a
// manager.
KV_CONSOLE_PROPERTY(
    managerFront, "group", [] { return hasManager() ? getSpawnPointManager()->getCurrentGroupNumber() : 0u; },
    [](u32 n)
    {
        if (KVSpawnPointManager* m = getSpawnPointManager()) m->selectGroup(n);
    },
    {.active = &hasManager, .returnType = "unsigned int", .argumentTypes = {"unsigned int"}});
// Reads -1 without a current group. Writing goes through setTeam and not the field, so whatever
// the group does on a change of team is kept.
KV_CONSOLE_PROPERTY(
    managerFront, "groupTeam", [] { return hasCurrentGroup() ? currentGroup()->team : -1; },
    [](i32 team)
    {
        if (SpawnGroup* g = currentGroup()) g->setTeam(team);
    },
    {.active = &hasCurrentGroup});
// Reading goes through getPosition, so on a server a position marked dirty is first recomputed
// from the group's spawn points. Reading the field directly could show an outdated place.
KV_CONSOLE_PROPERTY(
    managerFront, "groupPos", [] { return hasCurrentGroup() ? currentGroup()->getPosition() : Vec3(); },
    [](Vec3 position)
    {
        if (SpawnGroup* g = currentGroup()) g->position = position;
    },
    {.active = &hasCurrentGroup, .returnType = "Math::Vec3", .argumentTypes = {"Math::Vec3"}});
KV_CONSOLE_PROPERTY(
    managerFront, "groupIcon", [] { return hasCurrentGroup() ? currentGroup()->icon : std::string(); },
    [](std::string icon)
    {
        if (SpawnGroup* g = currentGroup()) g->icon = icon;
    },
    {.active = &hasCurrentGroup});
// Reading and writing are not symmetric. Writing sets the active flag, while reading asks whether
// a human could spawn here now. On a server, a group switched on but without a usable point, or
// reserved for AI, therefore still reads false.
KV_CONSOLE_PROPERTY(
    managerFront, "groupActive", [] { return hasCurrentGroup() && currentGroup()->isAvailable(false); },
    [](bool on)
    {
        if (SpawnGroup* g = currentGroup()) g->active = on;
    },
    {.active = &hasCurrentGroup});
KV_CONSOLE_PROPERTY(
    managerFront, "groupEnableToChangeTeam",
    [] { return hasCurrentGroup() && currentGroup()->teamChangeable; },
    [](bool on)
    {
        if (SpawnGroup* g = currentGroup()) g->teamChangeable = on;
    },
    {.active = &hasCurrentGroup});
// On a server isAvailable refuses humans when this is set, and onlyForHuman refuses AI in the same
// way. The two flags are independent: setting one does not clear the other, and with both set the
// group is available to nobody there.
KV_CONSOLE_PROPERTY(
    managerFront, "onlyForAI", [] { return hasCurrentGroup() && currentGroup()->onlyForAI; },
    [](bool on)
    {
        if (SpawnGroup* g = currentGroup()) g->onlyForAI = on;
    },
    {.active = &hasCurrentGroup});
KV_CONSOLE_PROPERTY(
    managerFront, "onlyForHuman", [] { return hasCurrentGroup() && currentGroup()->onlyForHuman; },
    [](bool on)
    {
        if (SpawnGroup* g = currentGroup()) g->onlyForHuman = on;
    },
    {.active = &hasCurrentGroup});
// Acts on the manager as a whole, like the members below, so it needs a manager but no current
// group.
KV_CONSOLE_METHOD(managerFront, "showDummy",
                  [](bool show)
                  {
                      if (KVSpawnPointManager* m = getSpawnPointManager()) m->setShowDummies(show);
                  },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(managerFront, "createLines",
                  []
                  {
                      if (KVSpawnPointManager* m = getSpawnPointManager()) m->createLines();
                  },
                  {.active = &hasManager});
// The three list members return their text to the console, and an empty text without a manager.
KV_CONSOLE_METHOD(managerFront, "listSpawnPoints",
                  [] { return hasManager() ? getSpawnPointManager()->listSpawnPoints() : std::string(); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(managerFront, "listControlPoints",
                  [] { return hasManager() ? getSpawnPointManager()->listControlPoints() : std::string(); },
                  {.active = &hasManager});
KV_CONSOLE_METHOD(managerFront, "listObjectSpawners",
                  [] { return hasManager() ? getSpawnPointManager()->listObjectSpawners() : std::string(); },
                  {.active = &hasManager});
} // namespace
} // namespace kv::game
