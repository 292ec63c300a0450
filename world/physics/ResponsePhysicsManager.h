// The response-physics manager (singleton "ResponsePhysicsManager"): lists the basic
// response components (list A) and the point components (list B) and runs the collision
// pass of a physics step: every component's tests against its candidates and the
// terrain, then every component's response and friction.
//
//   m->nextFrame();
//   m->update(1.0f / 30.0f, nullptr);   // the whole pass
//   m->update(dt, object);              // one object tree on its own
#pragma once

#include "world/IntrusiveList.h"
#include "world/PhysicsInterfaces.h"

#include <vector>

namespace vesk::tyr3::world::physics
{
class ResponseComponent;

// Process-wide state of the pass.
u32 physicsFrame();
// Objects found by the candidate gatherings since the counter was last cleared.
u32& candidateCounter();

class ResponsePhysicsManager final : public RefCounted<IResponsePhysicsManager>
{
public:
    ResponsePhysicsManager() = default;
    ResponsePhysicsManager(const ResponsePhysicsManager&) = delete;
    ResponsePhysicsManager& operator=(const ResponsePhysicsManager&) = delete;

    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IResponsePhysicsManager::IID ? this : nullptr;
    }
    void addObject(IObject* o) override;
    void removeObject(IObject* o) override;
    void update(float dt, IObject* object) override;
    void nextFrame() override;
    void markCandidatesDirty() override { candidatesDirty = true; }
    geom::ICollisionMesh* getTerrainIntersect() override;

    // A's partners found and the pairs tested (the pass's inner step).
    void collideObject(float dt, IObject* a);

private:
    ~ResponsePhysicsManager() override;

    IntrusiveList* listFor(IResponsePhysics* r);
    // visit (component, owner, node) along each listed root's chain: live colliding parts
    // with an enabled node (a part without one is logged when asked).
    template <class Visit> void forEachBodyPart(bool logMissingNode, Visit visit);
    void gatherCandidates(IObject* o, float radius, float dt);
    void collidePoint(float dt, IObject* a, IResponsePhysics* r, u32 groups);
    void collideBody(float dt, IObject* a, u32 groups);

    IntrusiveList basics;
    IntrusiveList points;
    bool candidatesDirty = false;
};
} // namespace vesk::tyr3::world::physics
