// Console member bodies over the active template seen as one template class T (its
// ClassId): the template, whether there is one, a property over one field and a setter
// handing its one argument to an operation.
//
//   KV_GAME_MEMBER(front, "radius", Kind::Property, "float", {"float"}, &isActiveRule<FlagTemplate>,
//                  &ruleProperty<FlagTemplate, f32, &FlagTemplate::radius>);
#pragma once

#include "world/ObjectTemplateManager.h"
#include "world/WorldConsoleMethod.h"

namespace kv::game
{
// The active template cast to T's class, or null.
template <class T> T* activeRule()
{
    return static_cast<T*>(vesk::tyr3::world::getActiveTemplateAs(T::ClassId));
}
template <class T> bool isActiveRule()
{
    return activeRule<T>() != nullptr;
}

// No argument answers the field; one argument that converts stores it.
template <class T, class V, V T::*Field> void ruleProperty(vesk::tyr3::world::WorldCall& c)
{
    T* t = activeRule<T>();
    if (!t) return;
    if (c.count() == 0) return c.result(t->*Field);
    V value{};
    if (c.arg(1, value)) t->*Field = value;
}

template <class T, class V> using RuleApply = void (*)(T&, const V&);
// Hands the one converted argument to Apply.
template <class T, class V, RuleApply<T, V> Apply> void ruleSetter(vesk::tyr3::world::WorldCall& c)
{
    V value{};
    if (T* t = activeRule<T>(); t && c.arg(1, value)) Apply(*t, value);
}
} // namespace kv::game
