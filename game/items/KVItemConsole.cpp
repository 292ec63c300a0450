// The template console of item templates (and of kit and flag templates, which are
// items): item type, turn rate, team and whether objects may change team.
#include "game/classes/GameConsoleMember.h"
#include "game/items/KVItem.h"
#include "world/ObjectTemplateManager.h"

namespace kv::game
{
namespace
{
using namespace vesk::tyr3;
using Kind = io::ConsoleMethodKind;

KVItemTemplate* activeItem()
{
    return static_cast<KVItemTemplate*>(world::getActiveTemplateAs(KVItemTemplate::ClassId));
}
bool itemIsActive()
{
    return activeItem() != nullptr;
}

template <class V, V KVItemTemplate::*Field> void property(WorldCall& c)
{
    KVItemTemplate* t = activeItem();
    if (!t) return;
    if (c.count() == 0) return c.result(t->*Field);
    V value{};
    if (c.arg(1, value)) t->*Field = value;
}

KV_CONSOLE_OBJECT(itemTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);

KV_GAME_MEMBER(itemTemplateFront, "itemType", Kind::Property, "int", {"int"}, &itemIsActive,
               &property<i32, &KVItemTemplate::itemType>);
KV_GAME_MEMBER(itemTemplateFront, "yawSpeed", Kind::Property, "float", {"float"}, &itemIsActive,
               &property<f32, &KVItemTemplate::yawSpeed>);
KV_GAME_MEMBER(itemTemplateFront, "team", Kind::Property, "int", {"int"}, &itemIsActive,
               &property<i32, &KVItemTemplate::team>);
KV_GAME_MEMBER(itemTemplateFront, "teamChange", Kind::Property, "bool", {"bool"}, &itemIsActive,
               &property<bool, &KVItemTemplate::teamChange>);
} // namespace
} // namespace kv::game
