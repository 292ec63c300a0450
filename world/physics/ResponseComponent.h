// What the three kinds of response component share: the owner, the collision groups,
// the checked frame, the chain of a root's collidable parts, and the cached collision
// mesh (vertices) and collision geometry (faces) of the owner. The kinds add their
// tests and responses; every operation a kind does not have is an empty body here.
//
//   r->updateNextToCheck();                       // links the parts of a root once
//   for (IResponsePhysics* p = r; p; p = p->getNextToCheck()) ...
#pragma once

#include "world/IntrusiveList.h"
#include "world/PhysicsInterfaces.h"

namespace vesk::tyr3::world::physics
{
class ResponseComponent : public IResponsePhysics, public IntrusiveNode
{
public:
    u32 addRef() override { return ++refCount; }
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IResponsePhysics::IID ? this : nullptr;
    }

    void setOwner(IObject* o) override { owner = o; }
    IObject* getOwner() override { return owner; }

    void resetContacts() override {}
    void addContact(const Vec3&, const Vec3&, const Vec3&, float, u32, u32, i32) override {}
    void applyResponse(IPhysicsNode*) override {}
    void frictionUpdate(IPhysicsNode*, float, float, float, float, float, float) override {}
    void collisionTestVsTerrain(float) override {}
    void setCheckedFrame(u32) override {}
    u32 getCheckedFrame() override { return 0; }

    void addCollisionGroups(u32 bits) override { collisionGroups |= bits; }
    void removeCollisionGroups(u32 bits) override { collisionGroups &= ~bits; }
    u32 getCollisionGroups() override { return collisionGroups; }

    void setDirtyNextToCheck() override;
    IResponsePhysics* updateNextToCheck() override;
    IResponsePhysics* getNextToCheck() override { return nextToCheck; }
    void setNextToCheck(IResponsePhysics* next) override
    {
        nextToCheck = next;
        chainDirty = false;
    }
    void resetNextToCheck() override
    {
        nextToCheck = nullptr;
        chainDirty = true;
    }
    bool isCollidable() override;

    void invalidateGeometry() override { meshCacheInvalid = geometryCacheInvalid = true; }
    geom::ICollisionMesh* getCollisionGeometry(i32 level) override;
    geom::ICollisionMeshData* getCollisionMesh(i32 level) override;
    void collisionTest(IObject*, IObject*, float, float) override {}
    bool getTerrainContact(Vec3&) override { return false; }
    u8 getGripFlags() override { return 0; }
    void setGripFlags(u8) override {}
    void setDriveVelocity(const Vec3&) override {}
    const Vec3& getDriveVelocity() override { return zeroVector(); }
    const Vec3& getPositionCorrection() override { return zeroVector(); }
    IResponsePhysics* getRootResponse() override;

protected:
    ResponseComponent() = default;
    virtual ~ResponseComponent() = default;

    static const Vec3& zeroVector();

    u32 refCount = 1;
    IObject* owner = nullptr;
    u32 collisionGroups = 0;
    bool chainDirty = true;
    IResponsePhysics* nextToCheck = nullptr;
    bool meshCacheInvalid = true;
    bool geometryCacheInvalid = true;
    geom::ICollisionMeshData* cachedMesh = nullptr;
    geom::ICollisionMesh* cachedGeometry = nullptr;
};

// The response component of o (component 50220), or null.
IResponsePhysics* responseOf(IObject* o);
// The root of o's parent chain (o itself for a root).
IObject* rootObjectOf(IObject* o);
} // namespace vesk::tyr3::world::physics
