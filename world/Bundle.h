// world::Bundle: the object a Bundle template makes, a SimpleObject assembled from the
// child objects its template lists (built while the bundle is constructed). It hands
// its input id on to its children (each child entry may name its own), forwards every
// message to its children before handling it, and, when its template says so, breaks
// away from its vehicle when its armour destroys it.
//
// Vehicles, seats, weapons and every rotating part are bundles.
#pragma once

#include "world/SimpleObject.h"

namespace vesk::tyr3::world
{
class BundleTemplate;

// The speed a destroyed part is thrown off with.
constexpr float ExplodedPartSpeed = 10.0f;

class Bundle : public SimpleObject
{
public:
    explicit Bundle(BundleTemplate* objectTemplate);

    // Stores the id and hands it on: each child made from an entry takes the entry's
    // input id when it has one, else this id. Children attached by hand keep theirs.
    void setInputId(i8 inputId) override;
    // Forwards to every child first; message 20 from the armour's damage throws the part
    // off when the template asks for it.
    void handleMessage(u32 message, u32 argument) override;
    // This object's placement in its parent bundle's template; the identity when there
    // is none.
    const Mat4& getChildTransform();

protected:
    ~Bundle() override = default;

    BundleTemplate* getBundleTemplate() const { return bundleTemplate; }

private:
    void explodeFromParent();

    BundleTemplate* bundleTemplate;
};

static_assert(sizeof(Bundle) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
