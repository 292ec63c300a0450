// The property body the weapon template consoles share: reads or sets one field of the
// console's active template of class T (nothing while another class is active).
//
//   KV_GAME_MEMBER(front, "magSize", Kind::Property, "int", {"int"}, &isActive,
//                  &templateProperty<KVFireArmsTemplate, i32, &KVFireArmsTemplate::magSize>);
#pragma once

#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"

namespace kv::game
{
// The active template as T, or null.
template <class T> T* activeTemplateAs()
{
    return static_cast<T*>(vesk::tyr3::world::getActiveTemplateAs(T::ClassId));
}

template <class T, class V, V T::*Field> void templateProperty(vesk::tyr3::world::WorldCall& c)
{
    T* t = activeTemplateAs<T>();
    if (!t || c.count() > 1) return;
    if (c.count() == 0) return c.result(t->*Field);
    V value{};
    if (c.arg(1, value)) t->*Field = value;
}
} // namespace kv::game
