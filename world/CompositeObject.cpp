/*
 * Keeps objects in a tree, with a first child and a chain of siblings, and derives their placement
 * on demand. A flag tells whether the local or the absolute matrix is the master, and a dirty flag
 * delays computing the other until it is read. setFlags passes changes up or down the tree, so the
 * setters go through it after writing a matrix. Joining or leaving a parent also moves an object
 * between grid, physics manager and root state, and the order of those steps keeps its placement
 * intact.
 */
#include "world/CompositeObject.h"

#include "world/PhysicsInterfaces.h"

#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/ResponseComponent.h"

#include <cmath>
#include <vector>

namespace vesk::tyr3::world
{
namespace
{
// The shared local matrix of every root; never handed to the pool.
Mat4& identyTrans()
{
    static Mat4 m = Mat4::identity();
    return m;
}

const char* templateNameOf(IObject* o)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? t->getName().c_str() : "";
}
} // namespace

// Points at the shared identity until setParent gives the object a matrix of its own.
CompositeObject::CompositeObject(IObjectTemplate* t) : Object(t), localMatrix(&identyTrans()) {}

CompositeObject::~CompositeObject()
{
    releaseLocalMatrix();
}

void CompositeObject::releaseLocalMatrix()
{
    // Makes a second call harmless, since the pointer goes back to the shared matrix at the end.
    if (localMatrix == &identyTrans()) return;
    // The block must go back to where setParent got it; localMatrixFromHeap remembers which of the
    // two it was.
    if (localMatrixFromHeap)
        delete localMatrix;
    else if (MemoryPool* pool = localMatrixPool())
        pool->free(localMatrix);
    else
        KV_LOG_ERROR << "mem err";
    localMatrix = &identyTrans();
    localMatrixFromHeap = false;
}

void CompositeObject::setFlags(u32 set, u32 clear)
{
    using namespace ObjectFlags;
    // Stage one: list membership, without the bits the tree handles.
    applyPlainFlags(set & ~0x590818u, clear & ~0x10818u);

    // Stage two: the bits passed along the tree, against the word as stage one left it.
    // Only the bits stage one left alone: a bit given in both masks stays toggled.
    u32 s = set & 0x590818u & ~flags;
    // Fewer bits than in the set mask: clearing the other three is done by stage one. Both s and c
    // hold only real changes, so a call that changes nothing ends at the next line.
    u32 c = clear & 0x10818u & flags;
    if (!s && !c) return;
    IObjectManager* m = objectManager();
    if (s & TransformDirty)
    {
        // A root has no local matrix to recompute from, so it passes the bit on without keeping
        // it. An object already dirty does not pass it on again, which relies on its descendants
        // being dirty as well.
        if (!parent) s &= ~TransformDirty;
        setFlagsOnChildren(TransformDirty, 0);
    }
    // Travels upwards and stops at the first ancestor that is already marked.
    if ((s & RadiusDirty) && parent) parent->setFlags(RadiusDirty, 0);
    if (s & Moved)
    {
        setFlagsOnChildren(Moved, 0);
        // Dynamic roots are not reported as moved, and a part is covered by its root.
        if ((flags & IsRoot) && !(flags & IsDynamic) && m) m->markMoved(this);
    }
    if (s & IsDynamic)
    {
        s |= Changed & ~flags;
        setFlagsOnChildren(InDynamicParent, 0);
    }
    else if (c & IsDynamic)
    {
        c |= Changed & flags;
        setFlagsOnChildren(0, InDynamicParent);
    }
    if (s & InDynamicParent)
    {
        s |= Changed & ~flags;
        setFlagsOnChildren(InDynamicParent, 0);
    }
    else if ((c & InDynamicParent) && !(flags & IsDynamic))
    {
        // Reached only when the object is not dynamic itself; a dynamic one still makes its
        // children parts of a dynamic parent, so they keep their flag.
        c |= Changed & flags;
        setFlagsOnChildren(0, InDynamicParent);
    }
    if ((flags & IsRoot) && m)
    {
        if (s & IsInGrid)
            m->addGridObject(this);
        else if (c & IsInGrid)
            m->removeGridObject(this);
    }
    if (c & AbsoluteTransform)
    {
        // The absolute matrix is a root's only placement, so a root does not give up this flag.
        if (flags & IsRoot)
            c &= ~AbsoluteTransform;
        else
        {
            // Marking it dirty forces the conversion, and getLocalMatrix converts only while
            // AbsoluteTransform is still set. The final assignment to flags therefore has to come
            // after it.
            flags |= TransformDirty;
            getLocalMatrix(); // from the absolute transform while it is still the master
        }
    }
    else if (s & AbsoluteTransform)
    {
        flags |= TransformDirty;
        getAbsoluteMatrix(); // from the local transform while it is still the master
    }
    flags = (flags | s) & ~c;
}

// Reaches the direct children; their own setFlags carries the bits further down.
void CompositeObject::setFlagsOnChildren(u32 set, u32 clear)
{
    for (IObject* child = firstChild; child; child = child->getNextSibling())
        child->setFlags(set, clear);
}

const Mat4* CompositeObject::getAbsoluteMatrix()
{
    if ((flags & ObjectFlags::TransformDirty) && !(flags & ObjectFlags::AbsoluteTransform) && parent)
    {
        // Local times parent, with the parent brought up to date first by the same call, so a
        // dirty chain is resolved from the top down.
        absoluteMatrix.setMulAffine(*localMatrix, *parent->getAbsoluteMatrix());
        flags &= ~ObjectFlags::TransformDirty;
    }
    return &absoluteMatrix;
}

const Vec3* CompositeObject::getAbsolutePosition()
{
    // The view is shared with getLocalPosition: the next call of either on this object overwrites
    // what the returned pointer shows, so copy the value to keep it.
    positionView = getAbsoluteMatrix()->rows[3].xyz();
    return &positionView;
}

const Mat4* CompositeObject::getLocalMatrix()
{
    if (parent && (flags & ObjectFlags::TransformDirty) && (flags & ObjectFlags::AbsoluteTransform))
    {
        Mat4 inverse;
        // Valid for a parent matrix made of rotation and translation, without scale.
        inverse.setInverseOrthonormal(*parent->getAbsoluteMatrix());
        localMatrix->setMulAffine(absoluteMatrix, inverse);
        flags &= ~ObjectFlags::TransformDirty;
    }
    return localMatrix;
}

const Vec3* CompositeObject::getLocalPosition()
{
    positionView = getLocalMatrix()->rows[3].xyz();
    return &positionView;
}

void CompositeObject::setLocalPosition(const Vec3& position)
{
    // A root's localMatrix is the identity shared by the roots, so writing here would change it
    // for them as well.
    if (!parent) return;
    localMatrix->rows[3] = Vec4(position, 1.0f);
    setFlags(ObjectFlags::TransformChange, 0);
    onLocalTransformChanged();
}

void CompositeObject::setLocalMatrix(const Mat4& matrix)
{
    if (!parent) return;
    *localMatrix = matrix;
    setFlags(ObjectFlags::TransformChange, 0);
    onLocalTransformChanged();
}

void CompositeObject::setAbsolutePosition(const Vec3& position)
{
    if (!parent)
        absoluteMatrix.rows[3] = Vec4(position, absoluteMatrix.rows[3].w);
    else
    {
        // With a parent at (10, 0, 0) whose row 0 is (0, 1, 0), the position (10, 4, 0) gives d
        // (0, 4, 0) and a local x of 4.
        const Mat4& p = *parent->getAbsoluteMatrix();
        const Vec3 d = position - p.rows[3].xyz();
        // Into the parent's frame: times the transposed rotation.
        localMatrix->rows[3] =
            Vec4(d.dot(p.rows[0].xyz()), d.dot(p.rows[1].xyz()), d.dot(p.rows[2].xyz()), 1.0f);
    }
    setFlags(ObjectFlags::TransformChange, 0);
    if (parent) onLocalTransformChanged();
}

void CompositeObject::setAbsoluteMatrix(const Mat4& matrix)
{
    if (!parent)
        absoluteMatrix = matrix;
    else
    {
        Mat4 inverse;
        inverse.setInverseOrthonormal(*parent->getAbsoluteMatrix());
        localMatrix->setMulAffine(matrix, inverse);
    }
    setFlags(ObjectFlags::TransformChange, 0);
    // The hook concerns the local matrix, which a root does not have.
    if (parent) onLocalTransformChanged();
}

float CompositeObject::getRadius()
{
    // Leaves the stored radius and its dirty flag untouched, so the object measures as before once
    // enabled.
    if (flags & ObjectFlags::IsDisabled) return 0.0f;
    if (!(flags & ObjectFlags::RadiusDirty)) return radius;
    // The sphere is centred on this object: own geometry of 2 and a child 3 away with radius 1.5
    // give 4.5.
    float r = geometry ? geometryRadius() : 0.0f;
    // Through getFirstChild: an object that shows one of several children measures that one.
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
        r = std::max(r, child->getLocalPosition()->length() + child->getRadius());
    if (r != radius || std::isnan(r))
    {
        radius = r;
        setFlags(ObjectFlags::RadiusChange, 0);
    }
    flags &= ~ObjectFlags::RadiusDirty;
    return radius;
}

void markCollisionPartsChanged(IObject* o)
{
    // Works on whatever root the object has now, so addChild calls it after linking and
    // removeChild before unlinking.
    IObject* root = o ? o->getRootParent() : nullptr;
    if (IResponsePhysics* r = physics::responseOf(root))
    {
        r->invalidateGeometry();
        r->setDirtyNextToCheck();
    }
}

void CompositeObject::addChild(IObject* child)
{
    if (!child || child == this || child->getParent() == this) return;
    if (!physicsNode) KV_LOG_ERROR << "No physicsNodeComp!";
    if (!child->getComponent(ComponentId::PhysicsNode, ComponentId::PhysicsNode))
        KV_LOG_ERROR << "No physicsNodeComp!";
    // The part is no longer a body of its own: its root's pass collides it.
    if (IResponsePhysicsManager* manager = physics::responsePhysicsManager()) manager->removeObject(child);
    child->setParent(this);
    if (child->getParent() != this) return; // a leaf cannot take a parent
    if (!firstChild)
    {
        firstChild = child;
        flags |= ObjectFlags::HasChildren;
    }
    else
        firstChild->addSibling(child);
    if (flags & ObjectFlags::IsDynamic) child->setFlags(ObjectFlags::InDynamicParent, 0);
    IObjectManager* m = objectManager();
    // Only the root stands in the grid. The flag itself stays set, so that the object can be put
    // back when it leaves the parent.
    if ((child->flags & ObjectFlags::IsInGrid) && m) m->removeGridObject(child);
    // Has to follow setParent, because a root refuses to clear this flag.
    child->setFlags(0, ObjectFlags::AbsoluteTransform);
    // The child starts at the parent's origin whatever its earlier placement, so position it after
    // adding it.
    child->setLocalMatrix(Mat4::identity());
    setFlags(ObjectFlags::RadiusChange, 0);
    markCollisionPartsChanged(child);
    if (IResponsePhysics* r = physics::responseOf(child)) r->invalidateGeometry();
}

void CompositeObject::removeChild(IObject* child)
{
    if (!child) return;
    if (child->getParent() != this)
    {
        // A child of another object is passed to its real parent; one without a parent is left
        // alone.
        if (IObject* other = child->getParent()) other->removeChild(child);
        return;
    }
    if (!child->getComponent(ComponentId::PhysicsNode, ComponentId::PhysicsNode))
        KV_LOG_ERROR << "No physicsNodeComp!";
    // Before the part leaves: the chain of the tree's collidable parts must not keep it.
    markCollisionPartsChanged(this);
    if (IResponsePhysics* r = physics::responseOf(child)) r->invalidateGeometry();
    if (firstChild == child)
    {
        // Must be read before setParent, which clears the child's sibling link.
        firstChild = child->getNextSibling();
        // Done while the parent is still set, so that the absolute matrix is computed from the
        // local one and the object keeps its place in the world.
        child->setFlags(ObjectFlags::AbsoluteTransform, ObjectFlags::InDynamicParent);
        child->setParent(nullptr);
        IObjectManager* m = objectManager();
        // After setParent, so the object is already a root when it enters the grid.
        if ((child->flags & ObjectFlags::IsInGrid) && m) m->addGridObject(child);
        setFlags(ObjectFlags::RadiusChange, 0);
        if (!firstChild) flags &= ~ObjectFlags::HasChildren;
    }
    else
        firstChild->removeSibling(child);
    // A body of its own again.
    if (IResponsePhysicsManager* manager = physics::responsePhysicsManager()) manager->addObject(child);
}

void CompositeObject::addSibling(IObject* sibling)
{
    // Walk to the end of the chain without recursion; the last link takes it.
    IObject* last = this;
    while (IObject* next = last->getNextSibling())
        last = next;
    if (last == this)
        nextSibling = sibling;
    else
        last->addSibling(sibling);
}

void CompositeObject::unlinkSibling(IObject* o)
{
    // This object is the link before o; the steps and their order are those removeChild uses for a
    // first child.
    nextSibling = o->getNextSibling();
    o->setFlags(ObjectFlags::AbsoluteTransform, ObjectFlags::InDynamicParent);
    o->setParent(nullptr);
    IObjectManager* m = objectManager();
    if ((o->flags & ObjectFlags::IsInGrid) && m) m->addGridObject(o);
    setFlags(ObjectFlags::RadiusChange, 0);
}

void CompositeObject::removeSibling(IObject* o)
{
    // The test of o keeps a null argument from matching the end of the chain; it ends in the
    // logged error below instead.
    if (nextSibling == o && o)
    {
        unlinkSibling(o);
        return;
    }
    // Find the link before o without recursion and let it unlink.
    IObject* before = nextSibling;
    while (before && before->getNextSibling() != o)
        before = before->getNextSibling();
    if (!before || !o)
    {
        KV_LOG_ERROR << "RemoveChild/Sibling: The child or sibling can not be find:" << templateNameOf(o);
        return;
    }
    // Finishes in one more call, since o is now directly behind that link.
    before->removeSibling(o);
}

// Changes this object's side only; addChild and removeChild keep the parent's chain in step and
// are the calls to use from outside.
void CompositeObject::setParent(IObject* newParent)
{
    if (newParent == parent) return;
    // The old parent calls back with null, so by the next line the object is a root with its local
    // matrix released.
    if (parent && newParent) parent->removeChild(this);
    parent = newParent;
    nextSibling = nullptr;
    if (!newParent)
    {
        if (localMatrix == &identyTrans())
            KV_LOG_ERROR << "Should not free &identyTrans to mMat4MemoryPool";
        else
            releaseLocalMatrix();
        flags |= ObjectFlags::IsRoot;
    }
    else
    {
        if (localMatrix == &identyTrans())
        {
            // Without a pool, or with a full one, the matrix comes from the heap and the flag
            // below records it for the release.
            void* block = localMatrixPool() ? localMatrixPool()->allocate(sizeof(Mat4)) : nullptr;
            if (block)
                localMatrix = new (block) Mat4(Mat4::identity());
            else
            {
                localMatrix = new Mat4(Mat4::identity());
                localMatrixFromHeap = true;
            }
        }
        flags &= ~ObjectFlags::IsRoot;
    }
    // nextSibling is null by now, so the walk covers this object and what hangs below it.
    clearRootCache();
}

void CompositeObject::clearRootCache()
{
    // Along the sibling chain without recursion; down only where a cache was set.
    for (IObject* o = this; o; o = o->getNextSibling())
    {
        auto* c = dynamic_cast<CompositeObject*>(o);
        if (!c)
        {
            // Another kind of object clears its own cache, and the rest of the chain is left to
            // its version of this method.
            o->clearRootCache();
            return;
        }
        // An empty cache ends the descent, because getRootParent fills the caches of the ancestors
        // on its way up.
        if (c->rootCache)
        {
            c->rootCache = nullptr;
            c->clearChildCaches();
        }
    }
}

void CompositeObject::clearChildCaches()
{
    if (firstChild) firstChild->clearRootCache();
}

IObject* CompositeObject::getRootParent()
{
    // A root stores itself too; otherwise clearRootCache would stop at it when it gains a parent,
    // and its children would keep the old root.
    if (flags & ObjectFlags::IsRoot) return rootCache = this;
    if (rootCache) return rootCache;
    rootCache = parent ? parent->getRootParent() : this;
    return rootCache;
}

void CompositeObject::remove()
{
    if (removed) return;
    if (parent) parent->removeChild(this);
    // Checked again because leaving the parent may already have removed this object.
    if (!removed) removeAsLeaf();
}

void CompositeObject::destroy()
{
    if (destroyed) return;
    if (parent) parent->removeChild(this);
    while (firstChild)
    {
        IObject* child = firstChild;
        child->destroy(); // each child leaves this object as it goes
        // The loop advances only as each child unlinks itself; without this exit, one that stays
        // would keep it running forever.
        if (firstChild == child)
        {
            KV_LOG_ERROR << "destroyed child did not leave its parent";
            break;
        }
    }
    destroyAsLeaf();
}

void PlayerObject::init()
{
    Object::init();
    // An object without a template gets no networkable.
    if (objectTemplate) createNetworkable();
}
} // namespace vesk::tyr3::world
