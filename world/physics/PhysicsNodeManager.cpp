/*
 * Keeps the managed physics nodes in a circular doubly linked list around a sentinel cell and
 * steps them. Each listed node points back at its cell through managerCell, which serves as
 * membership test and as handle for unlinking, so list and back pointer must change together.
 * updateNodes tells the physics system that a step begins before any node moves. listProperties
 * prints only nodes without a parent node whose owner has a geometry.
 */
#include "world/physics/PhysicsNodeManager.h"

#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsSystem.h"

#include <cstdio>

namespace vesk::tyr3::world::physics
{
PhysicsNodeManager::PhysicsNodeManager()
{
    // An empty list is the sentinel linked to itself, so adding and unlinking need no null checks
    // at either end.
    sentinel.previous = sentinel.next = &sentinel;
}

PhysicsNodeManager::~PhysicsNodeManager()
{
    for (PhysicsNodeCell* c = sentinel.next; c != &sentinel;)
    {
        PhysicsNodeCell* next = c->next;
        // The node may outlive the manager; with the back pointer cleared, a later removeNode
        // returns early instead of using a freed cell.
        if (c->node) c->node->managerCell = nullptr;
        delete c;
        c = next;
    }
}

void PhysicsNodeManager::addNode(IPhysicsNode* node)
{
    // A node is listed once: a second add would leave a cell that outlives its node.
    if (!node || !node->isManaged() || node->managerCell) return;
    auto* cell = new PhysicsNodeCell;
    cell->node = node;
    // Inserting directly after the sentinel means a node added while updateNodes walks the list is
    // first stepped in the next pass.
    cell->previous = &sentinel;
    cell->next = sentinel.next;
    sentinel.next->previous = cell;
    sentinel.next = cell;
    node->managerCell = cell;
    ++count;
}

void PhysicsNodeManager::removeNode(IPhysicsNode* node)
{
    if (!node || !node->isManaged() || !node->managerCell) return;
    PhysicsNodeCell* cell = node->managerCell;
    cell->previous->next = cell->next;
    cell->next->previous = cell->previous;
    node->managerCell = nullptr;
    delete cell;
    --count;
}

void PhysicsNodeManager::updateNodes(float dt, u32, IPhysicsNode* node)
{
    if (IPhysicsSystem* s = physicsSystem()) s->beginStep(dt);
    if (node)
    {
        // With a single node given, only the owner's flag can hold the step back; the node's own
        // disabled state is not asked.
        IObject* o = node->getOwner();
        if (o && !(o->flags & ObjectFlags::IsDisabled)) node->update(dt);
        return;
    }
    for (PhysicsNodeCell* c = sentinel.next; c != &sentinel;)
    {
        // A step may remove its own node (an object destroyed by what it hit).
        PhysicsNodeCell* next = c->next;
        IPhysicsNode* n = c->node;
        IObject* o = n->getOwner();
        if (o && !(o->flags & ObjectFlags::IsDisabled) && !n->isDisabled()) n->update(dt);
        c = next;
    }
}

std::string& PhysicsNodeManager::listProperties(std::string& out)
{
    out.clear();
    for (PhysicsNodeCell* c = sentinel.next; c != &sentinel; c = c->next)
    {
        IPhysicsNode* n = c->node;
        if (n->getParentNode()) continue;
        IObject* o = n->getOwner();
        geom::IGeometry* g = physicsGeometryOf(o);
        if (!g) continue;
        const BoundingBox& box = g->getBoundingBox();
        const Vec3 e = box.max - box.min;
        const float drag = n->getDrag();
        const Vec3 inertia = getBoxInertia(e);
        const Vec3& mod = n->getInertiaModifier();
        char text[512];
        // Each drag figure multiplies the box extents of the other two axes: extents (2, 1, 4)
        // with drag 0.5 print X = 1 * 4 * 0.785 * 0.5 = 1.57.
        std::snprintf(text, sizeof text,
                      "size:    X:%-5f Y:%-5f Z:%-5f\ndrag:    X:%-5f Y:%-5f Z:%-5f (modifier but not mass "
                      "included)\ninertia: X:%-5f Y:%-5f Z:%-5f (modifier included)\nmass:  %-7f\n",
                      double(e.x), double(e.y), double(e.z), double(e.y * e.z * 0.785f * drag),
                      double(e.x * e.z * 0.785f * drag), double(e.x * e.y * 0.785f * drag),
                      double(inertia.x * mod.x), double(inertia.y * mod.y), double(inertia.z * mod.z),
                      double(n->getMass()));
        IObjectTemplate* t = o ? o->getTemplate() : nullptr;
        out += t ? t->getName() : std::string();
        out += '\n';
        out += text;
    }
    return out;
}
} // namespace vesk::tyr3::world::physics
