// The object priority calculator ("vesk.tyr3.world.ObjectPriorityCalculator.Standard",
// class 50047, interface 50046): gives the objects with collision around the camera a
// resource priority that grows as they come nearer, through their geometry's
// resource-priority interface: r / d for an object d away, r being twice the current
// render view's far distance (2 at half the radius, 10 at a tenth, towards 1 at the edge).
//
//   auto* c = classRegistry().create<IObjectPriorityCalculator>(ObjectPriorityCalculator::ClassId);
//   c->calculatePriorities();   // nothing without a current render view or object manager
#pragma once

#include "foundation/IBase.h"

#include <vector>

namespace vesk::tyr3::world
{
class IObject;

class IObjectPriorityCalculator : public IBase
{
public:
    static constexpr u32 IID = 50046;

    virtual void calculatePriorities() = 0;

protected:
    ~IObjectPriorityCalculator() override = default;
};

class ObjectPriorityCalculator final : public RefCounted<IObjectPriorityCalculator>
{
public:
    static constexpr u32 ClassId = 50047;

    IBase* queryInterface(u32 iid) override;
    void calculatePriorities() override;

private:
    ~ObjectPriorityCalculator() override = default;
};
} // namespace vesk::tyr3::world
