/*
 * Runs a visitor over an object tree in one of two orders. Most operations go through
 * walkPreorder, where ruleA or ruleB decides which children are entered; the physics node walk
 * keeps its own stack because it must finish children before their parent. The rules are asked
 * about children only, so a preorder walk visits its root even when that is a control object or
 * disabled. A null root is ignored throughout.
 */
#include "net/replication/ObjectTreeWalks.h"

#include "net/replication/Networkable.h"
#include "world/IObject.h"
#include "world/ObjectTemplate.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsSystem.h"

#include <vector>

namespace vesk::tyr3::net
{
namespace
{
constexpr u32 UpdateListBit = 1u << 12;
constexpr u32 ResponsePhysicsBit = 1u << 9;
constexpr u32 SkipUpdateBit = 1u << 0;

u32 classOf(world::IObject* o)
{
    world::IObjectTemplate* t = o->getTemplate();
    return t ? t->getClassId() : 0;
}

bool isControlObject(world::IObject* o)
{
    return queryInterfaceAs<world::IPlayerControlObject>(o) != nullptr;
}

// Activation family: stops at player control objects unless all.
bool ruleA(world::IObject* child, bool all)
{
    return all || !isControlObject(child);
}

// Update family: never into a disabled child; stops at control objects and soldiers unless all.
bool ruleB(world::IObject* child, bool all)
{
    // Tested ahead of all, so even a full walk leaves out a disabled child and everything below
    // it.
    if (child->flags & SkipUpdateBit) return false;
    const u32 c = classOf(child);
    return all || (c != world::IPlayerControlObject::TemplateClassId && c != SoldierClassId);
}

world::IResponsePhysics* responseOf(world::IObject* o)
{
    return queryInterfaceAs<world::IResponsePhysics>(
        o->getComponent(world::ComponentId::ResponsePhysics, world::IResponsePhysics::IID));
}

// Root first, then the children in sibling order; an explicit stack keeps deep trees off
// the call stack.
template <class Rule, class Visit> void walkPreorder(world::IObject* root, bool all, Rule rule, Visit visit)
{
    if (!root) return;
    std::vector<world::IObject*> stack{root};
    std::vector<world::IObject*> children;
    while (!stack.empty())
    {
        world::IObject* o = stack.back();
        stack.pop_back();
        // The visitor runs before the children are gathered, so a child it adds, removes or
        // disables is judged by its new condition. Objects waiting on the stack are raw pointers,
        // so a visitor must not destroy them.
        visit(o);
        children.clear();
        for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            if (rule(c, all)) children.push_back(c);
        // Pushed in reverse so that the first sibling is popped first. For a root with children A
        // and B, where A has a child A1, the stack holds B, A and then B, A1, which gives the
        // order root, A, A1, B.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// The state is written even on an object without a physics node. The hidden flag is left to
// showObject and hideObject.
void setTreeState(world::IObject* object, bool all, bool disabled, u32 state)
{
    walkPreorder(object, all, ruleA,
                 [&](world::IObject* o)
                 {
                     if (world::IPhysicsNode* node = world::physics::physicsNodeOf(o))
                         node->setDisabled(disabled);
                     o->state = state;
                 });
}

void setHidden(world::IObject* object, bool hidden)
{
    // A mounted object that is not a control object is left as it is, so it can't be hidden apart
    // from the tree it hangs in.
    if (!object || (object->getParent() && !isControlObject(object))) return;
    if (hidden)
        object->setFlags(world::ObjectFlags::IsDisabled, 0);
    else
        object->setFlags(0, world::ObjectFlags::IsDisabled);
}
} // namespace

void activateObjectTree(world::IObject* object, bool all)
{
    setTreeState(object, all, false, 0);
}

void deactivateObjectTree(world::IObject* object, bool all)
{
    setTreeState(object, all, true, world::IObject::ObjectStateDeactivated);
}

bool isObjectDeactivated(world::IObject* object)
{
    return object && object->state == world::IObject::ObjectStateDeactivated;
}

void resetObjectTree(world::IObject* object, bool all)
{
    walkPreorder(object, all, ruleA,
                 [](world::IObject* o)
                 {
                     if (world::IPhysicsNode* node = world::physics::physicsNodeOf(o)) node->resetState();
                     if (world::IResponsePhysics* response = responseOf(o)) response->resetContacts();
                 });
}

void clearNetworkableMarkInTree(world::IObject* object, bool all)
{
    walkPreorder(object, all, ruleA,
                 [](world::IObject* o)
                 {
                     if (INetworkable* n = networkableOf(o)) n->setMark(0);
                 });
}

void showObject(world::IObject* object)
{
    setHidden(object, false);
}

void hideObject(world::IObject* object)
{
    setHidden(object, true);
}

void updateObjectTree(world::IObject* object, f32 value1, u32 value2, bool all)
{
    walkPreorder(object, all, ruleB,
                 [&](world::IObject* o)
                 {
                     // Returning here ends only this visit; the walk still goes on to the children
                     // of an object outside the update list.
                     if (!(o->flags & UpdateListBit)) return;
                     o->update(value1, value2);
                     if (classOf(o) != world::IPlayerControlObject::TemplateClassId) return;
                     auto* control = queryInterfaceAs<world::IPlayerControlObject>(o);
                     // Without all, ruleB keeps the walk off soldier children, so the driver gets
                     // its update here, right after its control object. The driver's own flags are
                     // not consulted.
                     world::IObject* soldier = control ? control->getDriver() : nullptr;
                     if (soldier && classOf(soldier) == SoldierClassId) soldier->update(value1, value2);
                 });
}

void forEachPhysicsNodeInTree(world::IObject* object, bool all, f32 value)
{
    if (!object) return;
    world::IPhysicsNodeManager* manager = world::physics::physicsNodeManager();
    // Each object is pushed twice: first to expand its children, then to be handled.
    struct Step
    {
        world::IObject* object;
        world::IPhysicsNode* node;
        bool expanded;
    };
    // A node its manager steps; a deactivated (disabled) tree is stepped here all the same,
    // since the player's inputs drive it.
    auto activeNode = [](world::IObject* o) -> world::IPhysicsNode*
    {
        world::IPhysicsNode* node = world::physics::physicsNodeOf(o);
        return node && node->isManaged() ? node : nullptr;
    };
    world::IPhysicsNode* rootNode = activeNode(object);
    // A root without a managed node ends the whole call, even if its children have managed nodes.
    if (!rootNode) return;
    std::vector<Step> stack{{object, rootNode, false}};
    std::vector<Step> children;
    while (!stack.empty())
    {
        Step step = stack.back();
        stack.pop_back();
        if (step.expanded)
        {
            if (manager) manager->updateNodes(value, 0, step.node);
            continue;
        }
        // The expanded step goes below the children on the stack, so it surfaces once they are
        // done: for a root with children A and B the manager gets A, B, root.
        stack.push_back({step.object, step.node, true});
        children.clear();
        for (world::IObject* c = step.object->getFirstChild(); c; c = c->getNextSibling())
            if (ruleB(c, all))
                if (world::IPhysicsNode* node = activeNode(c)) children.push_back({c, node, false});
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

// An object lacking the component or the flag is passed over, yet its children are still walked.
// Without a manager the walk has no effect.
void forEachResponsePhysicsInTree(world::IObject* object, bool all, f32 value)
{
    world::IResponsePhysicsManager* manager = world::physics::responsePhysicsManager();
    walkPreorder(object, all, ruleB,
                 [&](world::IObject* o)
                 {
                     if (manager && responseOf(o) && (o->flags & ResponsePhysicsBit))
                         manager->update(value, o);
                 });
}
} // namespace vesk::tyr3::net
