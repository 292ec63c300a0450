// The template console of entry point and spawn point templates: methods that write the
// entry radius and the spawn settings of the active template (no reading forms).
#include "console/ConsoleBinding.h"
#include "world/EntryPoint.h"
#include "world/ObjectTemplateManager.h"
#include "world/SpawnPoint.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Each use defines a pointer with a unique name, and its initialiser constructs the WorldMethod
// during static initialisation, so no function has to be called to set the methods up.
// Initialisation within a source file runs from top to bottom, so spawnTemplateFront must stay
// above the uses.
#define KV_SPAWN_MEMBER(...)                                                                                 \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvSpawnTemplateMember_, __COUNTER__) =                           \
        new WorldMethod(__VA_ARGS__)

// The downcast is valid because the lookup is made with this class's own id; null means that no
// such template is active.
EntryPointTemplate* activeEntryPointTemplate()
{
    return static_cast<EntryPointTemplate*>(getActiveTemplateAs(EntryPointTemplate::ClassId));
}
bool entryPointTemplateIsActive()
{
    return activeEntryPointTemplate() != nullptr;
}
SpawnPointTemplate* activeSpawnPointTemplate()
{
    return static_cast<SpawnPointTemplate*>(getActiveTemplateAs(SpawnPointTemplate::ClassId));
}
bool spawnPointTemplateIsActive()
{
    return activeSpawnPointTemplate() != nullptr;
}

// One handler for the spawn settings: Field picks the member, and the argument is read as that
// member's type. It is read into a temporary first, so an argument that fails to convert leaves
// the setting as it was.
template <auto Field> void spawnSettingMethod(WorldCall& c)
{
    SpawnPointTemplate* t = activeSpawnPointTemplate();
    if (!t) return;
    auto& field = t->getSpawnSettings().*Field;
    std::remove_reference_t<decltype(field)> value{};
    if (c.arg(1, value)) field = value;
}

KV_CONSOLE_OBJECT(spawnTemplateFront, worldConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

// Has its own handler because the radius is stored through a setter, not through a member of
// SpawnSettings.
KV_SPAWN_MEMBER(spawnTemplateFront, "setEntryRadius", Kind::Method, "void", {"float"},
                &entryPointTemplateIsActive,
                [](WorldCall& c)
                {
                    float radius = 0.0f;
                    if (EntryPointTemplate* t = activeEntryPointTemplate(); t && c.arg(1, radius))
                        t->setEntryRadius(radius);
                });
KV_SPAWN_MEMBER(spawnTemplateFront, "setSpawnRotation", Kind::Method, "void", {"Math::Vec3"},
                &spawnPointTemplateIsActive, &spawnSettingMethod<&SpawnSettings::spawnRotation>);
KV_SPAWN_MEMBER(spawnTemplateFront, "setSpawnPositionOffset", Kind::Method, "void", {"Math::Pos3"},
                &spawnPointTemplateIsActive, &spawnSettingMethod<&SpawnSettings::spawnPositionOffset>);
KV_SPAWN_MEMBER(spawnTemplateFront, "setSpawnPreventionDelay", Kind::Method, "void", {"float"},
                &spawnPointTemplateIsActive, &spawnSettingMethod<&SpawnSettings::spawnPreventionDelay>);
// The type text in braces is separate from the member's C++ type; change both together.
KV_SPAWN_MEMBER(spawnTemplateFront, "setSpawnId", Kind::Method, "void", {"unsigned int"},
                &spawnPointTemplateIsActive, &spawnSettingMethod<&SpawnSettings::spawnId>);
} // namespace
} // namespace vesk::tyr3::world
