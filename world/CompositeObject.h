// world::CompositeObject: a world object with children. Adds the parent-relative
// transform (taken from the local-matrix pool while the object has a parent), the
// two-stage flag rule that passes transform, radius and dynamic bits along the tree,
// the composite radius and the tree operations (addChild / removeChild keep the child's
// world transform consistent and move it out of and back into the grid).
//
// world::PlayerObject adds the three per-part bytes (input id, child index, user byte)
// that player-driven assemblies use; every game object derives from it.
#pragma once

#include "world/Object.h"

namespace vesk::tyr3::world
{
// Marks the collision of o's tree for rebuilding (its root's response component: the cached
// collision geometry and the chain of collidable parts); called whenever parts join or leave
// a tree.
void markCollisionPartsChanged(IObject* o);

class CompositeObject : public Object
{
public:
    explicit CompositeObject(IObjectTemplate* objectTemplate);

    void remove() override;
    void destroy() override;
    void setFlags(u32 set, u32 clear) override;
    const Vec3* getAbsolutePosition() override;
    void setAbsolutePosition(const Vec3& position) override;
    const Mat4* getAbsoluteMatrix() override;
    void setAbsoluteMatrix(const Mat4& matrix) override;
    float getRadius() override;
    const Vec3* getLocalPosition() override;
    void setLocalPosition(const Vec3& position) override;
    const Mat4* getLocalMatrix() override;
    void setLocalMatrix(const Mat4& matrix) override;
    IObject* getFirstChild() override { return firstChild; }
    void addChild(IObject* child) override;
    void removeChild(IObject* child) override;
    void addSibling(IObject* sibling) override;
    void removeSibling(IObject* sibling) override;
    void setParent(IObject* newParent) override;
    void clearRootCache() override;
    IObject* getRootParent() override;

    // setFlags under another name.
    void changeFlags(u32 set, u32 clear) { setFlags(set, clear); }
    // Run after the local transform changed; empty here.
    virtual void onLocalTransformChanged() {}
    // setFlags on every child.
    virtual void setFlagsOnChildren(u32 set, u32 clear);

protected:
    ~CompositeObject() override;
    bool keepsPhysicsNode() const override { return true; }
    // Passes clearRootCache below this object once its own cache was cleared.
    virtual void clearChildCaches();

private:
    void unlinkSibling(IObject* o);
    void releaseLocalMatrix();

    IObject* rootCache = nullptr;
    IObject* firstChild = nullptr;
    Mat4* localMatrix;
    bool localMatrixFromHeap = false;
};

// The plain composite class "vesk.tyr3.world.CompositeObject.Standard".
class CompositeObjectStandard final : public CompositeObject
{
public:
    static constexpr u32 ClassId = 50051;
    explicit CompositeObjectStandard(IObjectTemplate* t = nullptr) : CompositeObject(t) {}
};

// "vesk.tyr3.world.PlayerObject.Standard", the base of every game object.
class PlayerObject : public CompositeObject
{
public:
    static constexpr u32 ClassId = 50061;
    explicit PlayerObject(IObjectTemplate* t = nullptr) : CompositeObject(t) {}

    void init() override;
    i8 getInputId() override { return inputId; }
    void setInputId(i8 id) override { inputId = id; }
    i8 getChildIndex() override { return childIndex; }
    void setChildIndex(i8 index) override { childIndex = index; }
    i8 getUserByte() { return userByte; }
    void setUserByte(i8 value) { userByte = value; }
    // Run at the end of init when the object has a template; empty here.
    virtual void createNetworkable() {}
    virtual u32 getClassId() { return ClassId; }

private:
    i8 inputId = -1;
    i8 childIndex = -1;
    i8 userByte = -1;
};

// Every object class must fit one block of the world object pool.
static_assert(sizeof(ObjectStandard) <= WorldObjectBlockSize);
static_assert(sizeof(CompositeObjectStandard) <= WorldObjectBlockSize);
static_assert(sizeof(PlayerObject) <= WorldObjectBlockSize);
static_assert(sizeof(Mat4) == 64, "local matrices are 64-byte records of their pool");
} // namespace vesk::tyr3::world
