// The world object interface. Every thing in a level (building, vehicle part, soldier,
// camera, spawn point) is a world object built on world::Object and reached through
// IObject. The public flag word says what the object is and which of the object
// manager's lists it is in; code outside the object changes it only through setFlags,
// which keeps those lists in step.
//
//   IObject* o = tmpl->createObject();     // one reference: the object's place in the world
//   o->setAbsolutePosition(Vec3(1, 2, 3));
//   o->init();                              // flags from the template, enters the grid
//   ...
//   o->remove();                            // destroyed at the manager's next update
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <string>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::io
{
struct PlayerInputSnapshot;
}

namespace vesk::tyr3::geom
{
class ICollisionMesh;
class ICollisionMeshData;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::world
{
class IObjectTemplate;

// Bits of IObject::flags.
namespace ObjectFlags
{
constexpr u32 IsDisabled = 0x1;
constexpr u32 IsVisible = 0x2;
constexpr u32 IsDynamic = 0x8;
constexpr u32 InDynamicParent = 0x10;
constexpr u32 Changed = 0x20;
constexpr u32 IsVisibleInEditor = 0x40;
constexpr u32 HasDynamicShadow = 0x80;
constexpr u32 HasCollision = 0x200;
constexpr u32 DestroyWhenRemoved = 0x400;
constexpr u32 IsInGrid = 0x800;
constexpr u32 HasUpdate = 0x1000;
constexpr u32 HasPrepareDraw = 0x2000;
constexpr u32 HasFrameUpdate = 0x4000;
constexpr u32 IsNamed = 0x8000;
constexpr u32 AbsoluteTransform = 0x10000;
constexpr u32 IsInTweakMode = 0x20000;
constexpr u32 IsSaveable = 0x40000;
constexpr u32 RadiusDirty = 0x80000;
constexpr u32 TransformDirty = 0x100000;
constexpr u32 RadiusChanged = 0x200000;
constexpr u32 Moved = 0x400000;
constexpr u32 HasGeometry = 0x800000;
constexpr u32 HasChildren = 0x1000000;
constexpr u32 IsRoot = 0x2000000;
constexpr u32 InQuadTreeCuller = 0x8000000;

// A new object: root, radius to compute, absolute transform, destroyed when removed.
constexpr u32 AtConstruction = IsRoot | RadiusDirty | AbsoluteTransform | DestroyWhenRemoved;
// What a transform change raises: moved, transform dirty, changed.
constexpr u32 TransformChange = Moved | TransformDirty | Changed;
// What a change of children or radius raises on the parent.
constexpr u32 RadiusChange = RadiusChanged | RadiusDirty | Changed;
// What destroy clears: the object leaves every list, the grid and the name table.
constexpr u32 ClearedByDestroy = 0x29c39;
// What the destructor clears.
constexpr u32 ClearedByDestructor = 0x29838;
} // namespace ObjectFlags

// Component ids of setComponent / getComponent.
namespace ComponentId
{
constexpr u32 PhysicsNode = 50210;
constexpr u32 ResponsePhysics = 50220;
constexpr u32 Geometry = 0x492fe0fe;
constexpr u32 Networkable = 0x58165ffe;
constexpr u32 AiUnitPart = 9990001;
constexpr u32 AiWeaponPart = 9990004;
constexpr u32 Armor = 50340;
constexpr u32 DecalEmitter = 50500;
} // namespace ComponentId

// The console script writer that templates and objects carry as their second interface.
class IConScriptWriter : public IBase
{
public:
    static constexpr u32 IID = 0x3709a4ff;

    // Writes the console script lines; true when every byte was written.
    virtual bool printScript(io::Stream* out) = 0;
};

// The script writer part of a template or object: forwards to its owner.
template <class Owner> class ScriptWriterPart final : public IConScriptWriter
{
public:
    explicit ScriptWriterPart(Owner& owner) : owner(owner) {}
    u32 addRef() override { return owner.addRef(); }
    u32 release() override { return owner.release(); }
    IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
    bool printScript(io::Stream* out) override { return owner.printScript(out); }

private:
    Owner& owner;
};

// A component that wants to know its object answers this interface.
class IObjectComponent : public IBase
{
public:
    static constexpr u32 IID = 50043;

    virtual void setOwner(class IObject* owner) = 0;
};

class IObject : public IBase
{
public:
    static constexpr u32 IID = 50040;

    // What the segment queries read without a virtual call, once partsCached is set (world
    // objects keep them in step with their components; others are asked through
    // getComponent): the geometry's collision mesh and data, and the AI unit part.
    bool partsCached = false;
    geom::ICollisionMesh* cachedCollisionMesh = nullptr;
    geom::ICollisionMeshData* cachedCollisionData = nullptr;
    IBase* cachedAiUnitPart = nullptr;

    // The flag word: read by anyone, changed only through setFlags.
    u32 flags = ObjectFlags::AtConstruction;
    // The state word: 0 active, ObjectStateDeactivated while taken out of play.
    u32 state = 0;
    static constexpr u32 ObjectStateDeactivated = 10;
    // The team of the vehicle this object is held on by a spawner; 0 none.
    u8 heldByTeam = 0;

    // Sets the flags the template asks for and marks the template used.
    virtual void init() = 0;
    // Disables the object and queues it for destruction at the manager's next update.
    virtual void remove() = 0;
    // Tears the object down now (children first).
    virtual void destroy() = 0;
    virtual bool isRemoved() = 0;
    // Attaches a component under an id (null detaches); true when it took effect.
    virtual bool setComponent(u32 componentId, IBase* component) = 0;
    // The component under an id as interface iid, or null; adds no reference.
    virtual IBase* getComponent(u32 componentId, u32 iid) = 0;
    // flags = (flags | set) & ~clear, keeping the manager's lists in step.
    virtual void setFlags(u32 set, u32 clear) = 0;
    virtual const std::string& getName() = 0;
    // Renames; the object leaves the name table under its old name and enters it again.
    virtual void setName(const std::string& name) = 0;
    virtual const Vec3* getAbsolutePosition() = 0;
    virtual void setAbsolutePosition(const Vec3& position) = 0;
    virtual const Mat4* getAbsoluteMatrix() = 0;
    virtual void setAbsoluteMatrix(const Mat4& matrix) = 0;
    // Bounding-sphere radius about the origin; 0 for a disabled object.
    virtual float getRadius() = 0;
    virtual void prepareDraw(float frameTime, float distanceToCamera) = 0;
    virtual void frameUpdate(float frameTime) = 0;
    virtual void update(float dt, u32 mode) = 0;
    // Collision callback of the physics (other is null for the terrain).
    virtual bool handleCollision(IObject* other, const Vec3* speed, const Vec3* second,
                                 const Vec3* relativePosition, i32 ownMaterial, i32 otherMaterial) = 0;
    // Hands the absolute transform to the geometry.
    virtual void updateGeometryTransform() = 0;
    virtual i32 getPhysicsFrequency() = 0;
    virtual i32 getUpdateGroup() = 0;
    virtual i32 setUpdateGroup(i32 group) = 0;
    // Transform relative to the parent (identity and zero for a leaf).
    virtual const Vec3* getLocalPosition() = 0;
    virtual void setLocalPosition(const Vec3& position) = 0;
    virtual const Mat4* getLocalMatrix() = 0;
    virtual void setLocalMatrix(const Mat4& matrix) = 0;
    // The tree; a leaf object only logs an error.
    virtual IObject* getFirstChild() = 0;
    virtual void addChild(IObject* child) = 0;
    virtual void removeChild(IObject* child) = 0;
    virtual void addSibling(IObject* sibling) = 0;
    virtual void removeSibling(IObject* sibling) = 0;
    virtual void setParent(IObject* parent) = 0;
    // Forgets the cached root here, on the later siblings and below those that had one.
    virtual void clearRootCache() = 0;
    virtual void handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt) = 0;
    virtual void handleMessage(u32 message, u32 argument) = 0;
    // Which player input drives this part (-1 none).
    virtual i8 getInputId() = 0;
    virtual void setInputId(i8 id) = 0;
    // Index of the parent template's child entry this part was made from (-1 none).
    virtual i8 getChildIndex() = 0;
    virtual void setChildIndex(i8 index) = 0;

    // Read access to the tree and identity that searches and the console need.
    virtual IObject* getParent() = 0;
    virtual IObject* getNextSibling() = 0;
    virtual IObjectTemplate* getTemplate() = 0;
    virtual u32 getObjectId() = 0;
    // The root of the parent chain (this object for a root), cached until clearRootCache.
    virtual IObject* getRootParent() = 0;

protected:
    ~IObject() override = default;
};
} // namespace vesk::tyr3::world
