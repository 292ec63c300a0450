// Translucent items: what drawing code hands the renderer's translucency sorter so that
// translucent things (particles above all) are drawn far to near after the opaque scene.
//
// An item is embedded in the object it belongs to and only linked by the sorter; it must
// stay alive from its add to the end of that frame's drawTranslucents.
//
//   item.drawer = this;  item.key = depthFromCamera;
//   renderer->addTranslucentToList2(&item, farPlane);   // key computed from the depth
//   ...
//   renderer->drawTranslucents(view);                   // calls drawer->draw(sorter)
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::rend
{
class TranslucencySorter;

// Kinds of item (flags >> 1).
enum TranslucentKind : u32
{
    TranslucentParticle = 0,
    TranslucentKind1 = 1,
    TranslucentKind2 = 2,
};

// A node of the sorter's chain: a bucket marker (flags 0) or an item.
struct TranslucentNode
{
    TranslucentNode* next = nullptr;
    // Bit 0: sortable; flags >> 1: the kind.
    u32 flags = 0;
    // The item's depth before an add with a computed key; its bucket key after any add.
    float key = 0.0f;

    bool isSortable() const { return (flags & 1u) != 0; }
    u32 kind() const { return flags >> 1; }
};

// What draws sorted items: a particle system for the batch of its particles, any other
// translucent drawable for itself.
class ITranslucentDrawer
{
public:
    virtual ~ITranslucentDrawer() = default;
    // Draws what the sorter gathered for this drawer (a particle batch, a run of items).
    virtual void draw(TranslucencySorter& sorter) = 0;
    // Gathers a kind-1 item into its run.
    virtual void add(TranslucencySorter& sorter) = 0;
    // True when this drawer's batch may take the other drawer's particles too: one draw
    // with the same states draws both (by default a drawer shares with itself only).
    virtual bool sharesBatchWith(const ITranslucentDrawer& other) const { return &other == this; }
};

// The head of every sortable item. The drawer of a particle is its particle system, which
// is also the batch owner: consecutive particles of one drawer, or of drawers that share
// their batch, form one batch.
struct TranslucentItem : TranslucentNode
{
    ITranslucentDrawer* drawer = nullptr;
    // The sorter's frame the item was added in (0: none): a second add in one frame is
    // refused. A stamp, not a flag, so the sorter never has to touch items to clear it.
    u32 addedInFrame = 0;
};
} // namespace vesk::tyr3::rend
