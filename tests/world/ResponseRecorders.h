// Recorders of the response physics for the tree tests: a manager that writes down which
// objects it lists and unlists, and a response component that counts its rebuild marks. A
// fixture puts the manager in the singleton's place for the test's life.
#pragma once

#include "world/IObject.h"
#include "world/WorldConsoleModule.h"
#include "world/physics/ResponseComponent.h"

#include <string>
#include <utility>
#include <vector>

namespace worldtest
{
class RecordingResponseManager final
    : public vesk::tyr3::RefCounted<vesk::tyr3::world::IResponsePhysicsManager>
{
public:
    RecordingResponseManager()
        : previous(std::exchange(vesk::tyr3::world::singletons::responsePhysicsManager, this))
    {
    }
    ~RecordingResponseManager() override { vesk::tyr3::world::singletons::responsePhysicsManager = previous; }
    vesk::tyr3::IBase* queryInterface(vesk::tyr3::u32 iid) override
    {
        return iid == vesk::tyr3::IBase::IID || iid == IID ? this : nullptr;
    }
    void addObject(vesk::tyr3::world::IObject* o) override { calls.push_back("add " + o->getName()); }
    void removeObject(vesk::tyr3::world::IObject* o) override { calls.push_back("remove " + o->getName()); }
    void update(float, vesk::tyr3::world::IObject*) override {}
    void nextFrame() override {}
    void markCandidatesDirty() override {}
    vesk::tyr3::geom::ICollisionMesh* getTerrainIntersect() override { return nullptr; }

    std::vector<std::string> calls;

private:
    vesk::tyr3::IBase* previous;
};

class MarkedResponse final : public vesk::tyr3::world::physics::ResponseComponent
{
public:
    vesk::tyr3::u32 release() override
    {
        if (--refCount) return refCount;
        delete this;
        return 0;
    }
    vesk::tyr3::u32 getResponseType() override { return 0; }
    void invalidateGeometry() override { ++geometryMarks; }
    void setDirtyNextToCheck() override { ++chainMarks; }

    int geometryMarks = 0, chainMarks = 0;
};

// Gives o a response component of its own and answers it (the object holds the reference).
inline MarkedResponse* giveMarkedResponse(vesk::tyr3::world::IObject* o)
{
    auto* r = new MarkedResponse;
    o->setComponent(vesk::tyr3::world::ComponentId::ResponsePhysics, r);
    r->release();
    return r;
}
} // namespace worldtest
