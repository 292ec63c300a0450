// The shape of a game template class with no behaviour of its own: its class id over a
// base template class, and the further ids it casts to.
//
//   class KVProjectileTemplate final : public GameTemplateOf<BundleTemplate, ClassIds::Projectile> {};
#pragma once

#include "foundation/Types.h"
#include "world/IObjectTemplate.h"

namespace kv::game
{
using vesk::tyr3::u32;
using vesk::tyr3::world::IObjectTemplate;

// A template class of id Id over Base that also casts to the ids in Also.
template <class Base, u32 Id, u32... Also> class GameTemplateOf : public Base
{
public:
    static constexpr u32 ClassId = Id;

    u32 getClassId() override { return Id; }
    IObjectTemplate* castTo(u32 classId) override
    {
        if (classId == Id || ((classId == Also) || ...)) return this;
        return Base::castTo(classId);
    }

protected:
    ~GameTemplateOf() override = default;
};
} // namespace kv::game
