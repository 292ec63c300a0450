// The AI member of the console object "Object": the AI side of the object manager's active
// object, offered while that object carries an AI unit.
#include "ai/AiUnit.h"
#include "ai/console/AIConsoleMethods.h"
#include "console/ConsoleBinding.h"
#include "world/IObjectManager.h"

namespace vesk::tyr3::ai
{
namespace
{
AiUnit* activeUnit()
{
    world::IObjectManager* objects = world::objectManager();
    return AiUnit::of(objects ? objects->getActiveObject() : nullptr);
}

bool activeObjectHasUnit()
{
    return activeUnit() != nullptr;
}

KV_CONSOLE_OBJECT(aiObjectFront, aiConsoleMethods, "Object", io::ConsoleAccess::Full);

// The setter passes the side on to the object's secondary units.
KV_CONSOLE_PROPERTY(
    aiObjectFront, "aiSide", [] { return activeUnit()->getSide(); }, [](i32 side) { activeUnit()->setSide(side); },
    {.active = &activeObjectHasUnit});
} // namespace
} // namespace vesk::tyr3::ai
