// world::Object, the base of every world object: the flag word rules, components, the
// transforms of a leaf, naming, init / remove / destroy and the console script writer.
// It behaves as a leaf: tree operations only log. CompositeObject adds the tree.
//
// Every object lives in one block of the world object pool (made by the world module's
// start-up); concrete classes are made with `new (std::nothrow) T(template)`, which
// answers null ("mem err") without a pool, and go back to the pool at their last
// release.
#pragma once

#include "world/IObject.h"

#include <map>
#include <new>
#include <string>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world
{
// One block of the world object pool. The figure of the 32-bit layout (1524 bytes)
// doubled for 64-bit pointers; every object class asserts that it fits.
constexpr u32 WorldObjectBlockSize = 3048;
constexpr u32 WorldObjectBlockCount = 4096;
constexpr u32 LocalMatrixBlockCount = 4096;

// The two pools of the world module (null outside its life).
MemoryPool* worldObjectPool();
MemoryPool* localMatrixPool();
// Made by the world module's start-up and released by its shutdown.
bool createWorldPools();
// The pool class of the world's record pools (the heap under the sanitizers).
u32 worldRecordPoolClassId();
void releaseWorldPools();

class Object : public RefCounted<IObject>
{
public:
    explicit Object(IObjectTemplate* objectTemplate);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Pool allocation of every object class.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    // 1 and 50040: the object; 0x3709a4ff: its script writer.
    IBase* queryInterface(u32 iid) override;

    void init() override;
    void remove() override;
    void destroy() override;
    bool isRemoved() override { return removed; }
    bool setComponent(u32 componentId, IBase* component) override;
    IBase* getComponent(u32 componentId, u32 iid) override;
    void setFlags(u32 set, u32 clear) override { applyPlainFlags(set, clear); }
    const std::string& getName() override { return name; }
    void setName(const std::string& newName) override;
    const Vec3* getAbsolutePosition() override;
    void setAbsolutePosition(const Vec3& position) override;
    const Mat4* getAbsoluteMatrix() override { return &absoluteMatrix; }
    void setAbsoluteMatrix(const Mat4& matrix) override;
    float getRadius() override;
    void prepareDraw(float, float) override {}
    void frameUpdate(float) override {}
    void update(float, u32) override {}
    bool handleCollision(IObject*, const Vec3*, const Vec3*, const Vec3*, i32, i32) override { return true; }
    // Hands the absolute matrix to the geometry component (nothing without one).
    void updateGeometryTransform() override;
    i32 getPhysicsFrequency() override { return physicsFrequency; }
    i32 getUpdateGroup() override { return updateGroup; }
    i32 setUpdateGroup(i32 group) override { return updateGroup = group; }
    const Vec3* getLocalPosition() override;
    void setLocalPosition(const Vec3&) override {}
    const Mat4* getLocalMatrix() override { return &Mat4::identity(); }
    void setLocalMatrix(const Mat4&) override {}
    IObject* getFirstChild() override { return nullptr; }
    void addChild(IObject* child) override;
    void removeChild(IObject* child) override;
    void addSibling(IObject* sibling) override;
    void removeSibling(IObject* sibling) override;
    void setParent(IObject* parent) override;
    void clearRootCache() override;
    void handleInput(IPlayer*, const io::PlayerInputSnapshot*, float) override {}
    void handleMessage(u32, u32) override {}
    i8 getInputId() override { return 0; }
    void setInputId(i8) override {}
    i8 getChildIndex() override { return 0; }
    void setChildIndex(i8) override {}
    IObject* getParent() override { return parent; }
    IObject* getNextSibling() override { return nextSibling; }
    IObjectTemplate* getTemplate() override { return objectTemplate; }
    u32 getObjectId() override { return objectId; }
    IObject* getRootParent() override { return this; }

    // The object's lines ("Object.create ...", name, position, rotation), then the
    // geometry's own; true when every byte was written.
    virtual bool printScript(io::Stream* out);
    // Gives up the object's place in the world (its creation reference).
    virtual void dispose() { release(); }
    IConScriptWriter* getScriptWriter() { return &writer; }

protected:
    // Run by release at 0: leaves the lists, unregisters, releases the components.
    ~Object() override;

    // The flag rule of a leaf; constructors, destructors and the composite rule's first
    // stage call it directly.
    void applyPlainFlags(u32 set, u32 clear);
    // Whether setComponent keeps the physics node in a place of its own.
    virtual bool keepsPhysicsNode() const { return false; }
    // Radius of the geometry component (IGeometry::getRadius).
    float geometryRadius() const;
    // The leaf rule of remove and destroy, after the composite steps.
    void removeAsLeaf();
    void destroyAsLeaf();

    Mat4 savedTransform;
    u32 objectId = 0;
    IObjectTemplate* objectTemplate = nullptr;
    IObject* parent = nullptr;
    IObject* nextSibling = nullptr;
    IBase* aiUnitPart = nullptr;
    IBase* geometry = nullptr;
    IBase* physicsNode = nullptr;
    IBase* responsePhysics = nullptr;
    IBase* networkable = nullptr;
    void* cullerEntry = nullptr; // kept by the object manager
    Mat4 absoluteMatrix;
    float radius = 0.01f;
    std::map<u32, IBase*> components;
    std::string name;
    i32 physicsFrequency = 0;
    i32 updateGroup = 0;
    bool removed = false;
    // Set by destroy: a second destroy must not give the world's reference up again.
    bool destroyed = false;
    // What the position getters answer: row 3 of the matrix they read.
    Vec3 positionView;

private:
    IBase** dedicatedSlot(u32 componentId);

    ScriptWriterPart<Object> writer{*this};
};

// The plain leaf class "vesk.tyr3.world.Object.Standard".
class ObjectStandard final : public Object
{
public:
    static constexpr u32 ClassId = 50041;
    explicit ObjectStandard(IObjectTemplate* t = nullptr) : Object(t) {}
};

// The registry creator of the plain object classes: from the world object pool.
template <class T> IBase* createWorldObject(u32 iid, IBase* outer)
{
    if (outer) return nullptr;
    T* object = new (std::nothrow) T(nullptr);
    if (!object) return nullptr;
    IBase* answer = object->queryInterface(iid);
    if (!answer) object->release();
    return answer;
}

// The text of an object's lines (1 to 4 of its script) for a template name.
std::string objectScriptText(IObject* object, const std::string& templateName);
} // namespace vesk::tyr3::world
