/*
 * Implements a world object that has no children: its pool memory, flag word, components, name,
 * transform, radius and script text. createWorldPools must run before an object is made, and the
 * pools must outlive the objects, because operator new and delete both go through the object pool.
 * applyPlainFlags turns real flag differences into calls on the object manager, then stores the
 * new word. init takes the starting flags from the template, remove disables the object and queues
 * it with the manager, and destroy clears flags, reports to the manager and ends with dispose.
 * Components sit in dedicated slots or in a map by id, each holding a counted reference.
 */
#include "world/Object.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "io/Stream.h"
#include "world/GeometryContracts.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplate.h"

namespace vesk::tyr3::world
{
namespace
{
MemoryPool* gWorldObjectPool = nullptr;
MemoryPool* gLocalMatrixPool = nullptr;

// Under the sanitizers every block comes from the heap so that they see each one.
#ifdef KV_SANITIZE
constexpr u32 WorldPoolClassId = 40052;
#else
constexpr u32 WorldPoolClassId = 0;
#endif
} // namespace

u32 worldRecordPoolClassId()
{
    return WorldPoolClassId;
}

MemoryPool* worldObjectPool()
{
    return gWorldObjectPool;
}
MemoryPool* localMatrixPool()
{
    return gLocalMatrixPool;
}

bool createWorldPools()
{
    // Each pool is made only while its pointer is null, so a repeated call retries just the one
    // that failed and leaves the other in place.
    if (!gWorldObjectPool)
        gWorldObjectPool = createMemoryPool(
            WorldObjectBlockSize, WorldObjectBlockSize * WorldObjectBlockCount, false, WorldPoolClassId);
    if (!gLocalMatrixPool)
        gLocalMatrixPool =
            createMemoryPool(sizeof(Mat4), sizeof(Mat4) * LocalMatrixBlockCount, false, WorldPoolClassId);
    if (!gWorldObjectPool || !gLocalMatrixPool) KV_LOG_ERROR << "mem err";
    return gWorldObjectPool && gLocalMatrixPool;
}

void releaseWorldPools()
{
    if (gWorldObjectPool) gWorldObjectPool->release();
    if (gLocalMatrixPool) gLocalMatrixPool->release();
    gWorldObjectPool = nullptr;
    gLocalMatrixPool = nullptr;
}

// A null result makes a nothrow new expression yield null without running the constructor. The
// size test matters for derived classes, which inherit this operator and may outgrow a block.
void* Object::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (!gWorldObjectPool)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    if (size > WorldObjectBlockSize)
    {
        KV_LOG_ERROR << "world object of " << size << " bytes does not fit a block of the world object pool";
        return nullptr;
    }
    return gWorldObjectPool->allocate(u32(size));
}

void* Object::operator new(std::size_t size)
{
    void* p = operator new(size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}

void Object::operator delete(void* p) noexcept
{
    if (!p) return;
    if (!gWorldObjectPool)
    {
        KV_LOG_ERROR << "mem err"; // the block is kept
        return;
    }
    gWorldObjectPool->free(p);
}

void Object::operator delete(void* p, const std::nothrow_t&) noexcept
{
    operator delete(p);
}

Object::Object(IObjectTemplate* t) : objectTemplate(t)
{
    savedTransform.rows[3].y = 474711.0f; // no snapshot taken
    absoluteMatrix = Mat4::identity();
    partsCached = true;
    // The id is assigned before registration so that the manager sees it. Derived constructors
    // have not run yet: virtual calls the manager makes on the object from here reach this class's
    // versions.
    if (IObjectManager* m = objectManager())
    {
        objectId = m->newObjectId();
        m->registerObject(this);
    }
}

Object::~Object()
{
    applyPlainFlags(0, ObjectFlags::ClearedByDestructor);
    if (IObjectManager* m = objectManager())
    {
        m->unregisterObject(this);
        m->objectDestroyed(this);
    }
    // Gives back the references that setComponent took for the map, then those of the slots.
    for (auto& [id, component] : components)
        if (component) component->release();
    components.clear();
    for (IBase** slot : {&networkable, &responsePhysics, &physicsNode, &geometry, &aiUnitPart})
        if (*slot)
        {
            (*slot)->release();
            *slot = nullptr;
        }
    // The cached pointers are borrowed from the slot components and hold no reference, so they are
    // just cleared.
    cachedCollisionMesh = nullptr;
    cachedCollisionData = nullptr;
    cachedAiUnitPart = nullptr;
}

IBase* Object::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == IObject::IID) return this;
    if (iid == IConScriptWriter::IID) return &writer;
    return nullptr;
}

// Only real changes count: s keeps the bits not yet set, c the bits now set. With old 0b0011, set
// 0b0110 and clear 0b0001, s is 0b0100 and c is 0b0001, giving 0b0110. A bit named in both masks
// is therefore toggled.
void Object::applyPlainFlags(u32 set, u32 clear)
{
    const u32 old = flags;
    u32 s = set & ~old;
    u32 c = clear & old;
    if (!s && !c) return;
    // AbsoluteTransform can be set through this method but never cleared.
    c &= ~ObjectFlags::AbsoluteTransform;
    if (s & ObjectFlags::IsDynamic) s |= ObjectFlags::Changed & ~old;
    if (c & ObjectFlags::IsDynamic) c |= ObjectFlags::Changed & old;

    IObjectManager* m = objectManager();
    if (m)
    {
        // The manager calls from here on run before the new word is stored, so a manager that
        // reads the object's flags still sees the old state.
        if (((s | c) & ObjectFlags::IsDisabled) && (old & ObjectFlags::IsRoot) &&
            !(old & ObjectFlags::IsDynamic))
            m->markMoved(this);
        if (s & ObjectFlags::IsInGrid)
            m->addGridObject(this);
        else if (c & ObjectFlags::IsInGrid)
            m->removeGridObject(this);
        if (s & ObjectFlags::HasUpdate)
            m->addUpdateObject(this);
        else if (c & ObjectFlags::HasUpdate)
            m->removeUpdateObject(this);
        if (s & ObjectFlags::IsNamed)
            m->addNamedObject(this);
        else if (c & ObjectFlags::IsNamed)
            m->removeNamedObject(this);
    }
    bool regrid = false;
    // A collision change on a root in the grid takes it out under the old flags and puts it back
    // under the new ones, so removal and insertion each see the matching HasCollision bit. The
    // test reads flags, not old, since the calls above may have altered it.
    if (m && ((s | c) & ObjectFlags::HasCollision) && (flags & ObjectFlags::IsInGrid) &&
        (flags & ObjectFlags::IsRoot))
    {
        m->removeGridObject(this);
        regrid = true;
    }
    // The manager may have changed the word meanwhile: start from the current one.
    flags = (flags | s) & ~c;
    if (regrid) m->addGridObject(this);
}

void Object::init()
{
    // Lets remove work again on an object that was removed earlier; this happens even without a
    // template.
    removed = false;
    if (!objectTemplate) return;
    const u32 t = objectTemplate->getFlags();
    u32 set = 0;
    if (!(t & TemplateFlags::CreateInvisible)) set |= ObjectFlags::IsVisible;
    if (!(t & TemplateFlags::CreateNotInGrid)) set |= ObjectFlags::IsInGrid;
    if (!(t & TemplateFlags::CreateVisibleInEditor)) set |= ObjectFlags::IsVisibleInEditor;
    setFlags(set, 0);
    objectTemplate->setFlags(TemplateFlags::TemplateHasBeenUsed, 0);
}

// Does not test removed itself; remove holds that guard. The object is disabled before it enters
// the manager's queue.
void Object::removeAsLeaf()
{
    setFlags(ObjectFlags::IsDisabled, 0);
    if (IObjectManager* m = objectManager()) m->queueRemoval(this);
    removed = true;
}

void Object::remove()
{
    if (removed) return;
    removeAsLeaf();
}

void Object::destroyAsLeaf()
{
    if (destroyed) return;
    // Set before any outside call, so a nested destroy from the flag change or the manager returns
    // at once.
    destroyed = true;
    setFlags(0, ObjectFlags::ClearedByDestroy);
    if (IObjectManager* m = objectManager()) m->objectDestroyed(this);
    dispose();
}

void Object::destroy()
{
    destroyAsLeaf();
}

// Null means the component belongs in the map. A physics node goes there too when keepsPhysicsNode
// says no.
IBase** Object::dedicatedSlot(u32 componentId)
{
    switch (componentId)
    {
    case ComponentId::PhysicsNode:
        return keepsPhysicsNode() ? &physicsNode : nullptr;
    case ComponentId::ResponsePhysics:
        return &responsePhysics;
    case ComponentId::Geometry:
        return &geometry;
    case ComponentId::Networkable:
        return &networkable;
    case ComponentId::AiUnitPart:
        return &aiUnitPart;
    default:
        return nullptr;
    }
}

bool Object::setComponent(u32 componentId, IBase* component)
{
    if (component)
        if (auto* owned = queryInterfaceAs<IObjectComponent>(component)) owned->setOwner(this);

    if (IBase** slot = dedicatedSlot(componentId))
    {
        // The slot stores the interface the component returns for its id, which is what permits
        // the static casts to IGeometry elsewhere. The new reference is taken before the old one
        // is released, so setting the same component again cannot drop its last reference.
        IBase* kept = component ? component->queryInterface(componentId) : nullptr;
        if (kept) kept->addRef();
        if (*slot) (*slot)->release();
        *slot = kept;
        if (componentId == ComponentId::AiUnitPart) cachedAiUnitPart = kept;
        if (componentId == ComponentId::Geometry)
        {
            cachedCollisionMesh = queryInterfaceAs<geom::ICollisionMesh>(kept);
            cachedCollisionData = queryInterfaceAs<geom::ICollisionMeshData>(kept);
            if (kept)
                setFlags(ObjectFlags::HasGeometry | ObjectFlags::RadiusChange, 0);
            else
                setFlags(ObjectFlags::RadiusChange, ObjectFlags::HasGeometry);
        }
        // Clearing a slot succeeds. A component that lacks the interface gives false, and the slot
        // is then empty: the previous component is already released.
        return !component || kept;
    }

    auto it = components.find(componentId);
    if (!component)
    {
        if (it != components.end())
        {
            if (it->second) it->second->release();
            components.erase(it);
        }
        return true;
    }
    // An id that already holds a component keeps it: report that the new one was not taken.
    if (it != components.end()) return false;
    // Unlike a slot, the map keeps the pointer as passed in, so getComponent queries it for the
    // interface on each read.
    component->addRef();
    components.emplace(componentId, component);
    return true;
}

IBase* Object::getComponent(u32 componentId, u32 iid)
{
    // A slot already holds the interface named by its id, so that request needs no query. No
    // reference is added here for the caller.
    if (IBase** slot = dedicatedSlot(componentId); slot && *slot)
        return iid == componentId ? *slot : (*slot)->queryInterface(iid);
    auto it = components.find(componentId);
    if (it == components.end() || !it->second) return nullptr;
    return it->second->queryInterface(iid);
}

void Object::setName(const std::string& newName)
{
    // The flag is dropped while name still holds the old text, then raised after the change, so
    // the object can leave under its old name and enter under its new one.
    if (!name.empty()) setFlags(0, ObjectFlags::IsNamed);
    name = newName;
    setFlags(ObjectFlags::IsNamed, 0);
}

const Vec3* Object::getAbsolutePosition()
{
    // The result points into the object and is overwritten by the next call; copy it to compare
    // two positions.
    positionView = getAbsoluteMatrix()->rows[3].xyz();
    return &positionView;
}

void Object::setAbsolutePosition(const Vec3& position)
{
    absoluteMatrix.rows[3] = Vec4(position, absoluteMatrix.rows[3].w);
    setFlags(ObjectFlags::TransformChange, 0);
}

void Object::setAbsoluteMatrix(const Mat4& matrix)
{
    absoluteMatrix = matrix;
    setFlags(ObjectFlags::TransformChange, 0);
}

const Vec3* Object::getLocalPosition()
{
    static const Vec3 zero;
    return &zero;
}

void Object::updateGeometryTransform()
{
    if (!geometry) return;
    if (const Mat4* m = getAbsoluteMatrix()) static_cast<geom::IGeometry*>(geometry)->setTransform(*m);
}

float Object::geometryRadius() const
{
    // The geometry slot holds the component as its IGeometry.
    return geometry ? static_cast<geom::IGeometry*>(geometry)->getRadius() : 0.0f;
}

float Object::getRadius()
{
    // A disabled object answers 0 but keeps its stored radius and dirty bit, so the real value is
    // worked out once it is enabled.
    if (flags & ObjectFlags::IsDisabled) return 0.0f;
    if (!(flags & ObjectFlags::RadiusDirty)) return radius;
    float r = geometry ? geometryRadius() : radius;
    if (r != radius || std::isnan(r))
    {
        // Stored before the change is raised: a nested getRadius then finds r equal to radius and
        // raises nothing. If radius is 2 and the geometry answers 3, 3 is stored and RadiusChange
        // is raised once.
        radius = r;
        setFlags(ObjectFlags::RadiusChange, 0);
    }
    flags &= ~ObjectFlags::RadiusDirty;
    return radius;
}

void Object::addChild(IObject*)
{
    KV_LOG_ERROR << "TRIED TO ADD CHILD FOR A NON COMPOSITE OBJECT";
}
void Object::removeChild(IObject*)
{
    KV_LOG_ERROR << "TRIED TO REMOVE CHILD FOR A NON COMPOSITE OBJECT";
}
void Object::addSibling(IObject*)
{
    KV_LOG_ERROR << "TRIED TO ADD SIBLING FOR A NON COMPOSITE OBJECT";
}
void Object::removeSibling(IObject*)
{
    KV_LOG_ERROR << "TRIED TO REMOVE SIBLING FOR A NON COMPOSITE OBJECT";
}
void Object::setParent(IObject*)
{
    KV_LOG_ERROR << "TRIED TO SET PARENT FOR A NON COMPOSITE OBJECT";
}

void Object::clearRootCache()
{
    // A leaf keeps no cache; the later siblings may.
    if (nextSibling) nextSibling->clearRootCache();
}

// An unnamed object of template Tank without rotation gives two lines, Object.create Tank and
// Object.absolutePosition. getAbsoluteMatrix must not return null here.
std::string objectScriptText(IObject* object, const std::string& templateName)
{
    std::string text = "Object.create " + templateName + " \n";
    if (!object->getName().empty()) text += "Object.name " + object->getName() + "\n";
    const Mat4& m = *object->getAbsoluteMatrix();
    text += "Object.absolutePosition " + Math::toString(m.rows[3].xyz()) + "\n";
    const Vec3 angles = savedRotationAngles(m);
    if (!(angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f))
        text += "Object.rotation " + Math::toString(angles) + "\n";
    return text;
}

bool Object::printScript(io::Stream* out)
{
    // The answer is the write's: a level saved short must not pass for a saved one.
    if (!objectTemplate) return false; // nothing could create it again
    bool ok = writeScriptText(out, objectScriptText(this, objectTemplate->getName()));
    if (auto* geometryWriter = geometry ? queryInterfaceAs<IConScriptWriter>(geometry) : nullptr)
        ok = geometryWriter->printScript(out) && ok;
    return ok;
}
} // namespace vesk::tyr3::world
