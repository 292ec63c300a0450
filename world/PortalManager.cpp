/*
 * Turns the movement of registered objects into enter and leave events, one update at a time.
 * update() calls follow() for each registered id. follow() builds a segment from the last recorded
 * point to the present passing point, collects the crossings through findCrossing(), sorts them
 * along the path and gives them to handleCrossing(), which changes the components first and tells
 * listeners afterwards. The manager's maps, keyed by object id, own one reference to each
 * component, and the objects carry the same component pointers. Because listeners may unregister
 * or destroy things while being told, ids are looked up again after callbacks rather than pointers
 * kept across them.
 */
#include "world/PortalManager.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "console/ConsoleBinding.h"
#include "foundation/ClassRegistry.h"
#include "world/GeometryContracts.h"
#include "world/IObjectManager.h"
#include "world/ObjectGeometry.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
// Passed by address to the singleton link below and null until a manager has been made, so the
// accessors here can return null.
IBase* gPortalManager = nullptr;

KV_REGISTER_CLASS(worldClasses, PortalManager, PortalManager::ClassId,
                  "vesk.tyr3.world.PortalManager.Standard");
const SingletonLink portalManagerLink(worldClasses(), "PortalManager", &gPortalManager, IPortalManager::IID,
                                      PortalManager::ClassId);

IObject* portalObjectById(u32 id)
{
    // Id 0 stands for no object, which is also what setCurrentPortal() stores for a null portal.
    IObjectManager* m = objectManager();
    return m && id ? m->getObjectById(id) : nullptr;
}

// Tells a copy of the set, so that listeners may leave while they are told.
void tellPortalListeners(const PortalListenerSet& listeners, PortalEvent& event)
{
    // A listener erased from the set during the round is still in the copy and is still called, so
    // it has to stay alive until the round ends.
    const std::vector<IPortalListener*> copy(listeners.begin(), listeners.end());
    for (IPortalListener* l : copy)
        l->onPortalEvent(&event);
}

// The renderer's debug line drawer, 100 vertices, drawn without the depth test.
class RendererPortalLines final : public IPortalLineDrawer
{
public:
    void drawLineStrip(const std::vector<Vec3>& points, u32 colour) override
    {
        drawer.drawLineStrip(points, colour);
    }
    void drawLine(const Vec3& from, const Vec3& to, u32 colour) override
    {
        drawer.drawLine(from, to, colour);
    }

private:
    rend::DebugLineDrawer drawer{100, false};
};

// ---- console "Portal" ----
PortalManager* standardPortalManager()
{
    // The downcast relies on the installed manager being this class; showStats and debugLevel are
    // not part of the interface.
    return static_cast<PortalManager*>(interfaceCast<IPortalManager>(gPortalManager));
}
bool portalManagerExists()
{
    return gPortalManager != nullptr;
}

using Kind = io::ConsoleMethodKind;
KV_CONSOLE_OBJECT(portalFront, worldConsoleMethods, "Portal", io::ConsoleAccess::Full);
WorldMethod* const portalShowStats =
    new WorldMethod(portalFront, "showStats", Kind::Property, "bool", {"bool"}, &portalManagerExists,
                    [](WorldCall& c)
                    {
                        PortalManager* m = standardPortalManager();
                        if (!m) return;
                        // Without arguments the property is read; with one it is written, and an
                        // argument that does not convert leaves the old value in place.
                        if (c.count() == 0) return c.result(m->showStats);
                        bool on = false;
                        if (c.arg(1, on)) m->showStats = on;
                    });
WorldMethod* const portalDebugLevel =
    new WorldMethod(portalFront, "debugLevel", Kind::Property, "int", {"int"}, &portalManagerExists,
                    [](WorldCall& c)
                    {
                        PortalManager* m = standardPortalManager();
                        if (!m) return;
                        if (c.count() == 0) return c.result(m->debugLevel);
                        i32 level = 0;
                        if (c.arg(1, level)) m->debugLevel = level;
                    });
} // namespace

IPortalManager* portalManager()
{
    return interfaceCast<IPortalManager>(gPortalManager);
}

// ---- components and filter ----

// The object of that id when it still holds that component under componentId.
IObject* objectHolding(u32 id, u32 componentId, IBase* component)
{
    // The component address is the proof of identity. If object 7 is destroyed and a new object
    // gets id 7, the id is found but its component differs from the remembered one, so the answer
    // is null. The remembered pointer is compared and never followed here.
    IObject* o = component ? portalObjectById(id) : nullptr;
    return o && o->getComponent(componentId, componentId) == component ? o : nullptr;
}

IObject* PortalPassingComponent::getCurrentPortal()
{
    return objectHolding(currentPortalId, PortalComponent::IID, currentPortalComponent);
}

void PortalPassingComponent::setCurrentPortal(IObject* portal)
{
    // Keeps the id and component instead of the object pointer, so getCurrentPortal() can check on
    // each call that the portal still exists and is still registered with the same component.
    currentPortalId = portal ? portal->getObjectId() : 0;
    currentPortalComponent =
        portal ? portal->getComponent(PortalComponent::IID, PortalComponent::IID) : nullptr;
}

void PortalComponent::getObjectsInside(std::vector<IObject*>& out)
{
    // Stale entries are passed over but stay in the map.
    for (const auto& [id, passer] : inside)
        if (IObject* o = objectHolding(id, PortalPassingComponent::IID, passer)) out.push_back(o);
}

void PortalComponent::addObjectInside(IObject* o)
{
    // Entering twice overwrites the entry under the same id, so an object is listed once.
    if (o)
        inside[o->getObjectId()] = o->getComponent(PortalPassingComponent::IID, PortalPassingComponent::IID);
}

void PortalComponent::removeObjectInside(IObject* o)
{
    if (o) inside.erase(o->getObjectId());
}

bool PortalObjectFilter::test(IObject* o)
{
    return o && o->getComponent(PortalComponent::IID, PortalComponent::IID) != nullptr;
}

// ---- registration ----

PortalManager::~PortalManager()
{
    // The borrowed pointer is cleared when it refers to the drawer owned by rendererLines, which
    // is destroyed along with the members.
    if (lines == rendererLines.get()) lines = nullptr;
    // Gives back the one reference per component that registration left with the maps.
    for (auto& [id, record] : passing)
        if (record.component) record.component->release();
    for (auto& [id, component] : portals)
        component->release();
}

void PortalManager::addPortalPassingObject(IObject* o, const Vec3* passingPoint)
{
    if (!o) return;
    // Registering an object again gives it a fresh component: its own listeners and current portal
    // are gone, and a portal that listed it under the old component stops reporting it until it
    // enters again.
    auto* component = new PortalPassingComponent(passingPoint ? *passingPoint : Vec3());
    o->setComponent(PortalPassingComponent::IID, nullptr);
    o->setComponent(PortalPassingComponent::IID, component);
    // A first registration creates an empty record here, so the release below concerns just the
    // component of an earlier registration.
    PassingRecord& record = passing[o->getObjectId()];
    if (record.component) record.component->release();
    record.component = component; // the creation reference is the manager's
    // The path starts at the object's position, not at its passing point. With an unrotated object
    // at (0,0,0) and a passing point of (0,2,0), the first update follows the segment from (0,0,0)
    // to (0,2,0) even if the object stood still.
    record.previous = *o->getAbsolutePosition();
}

void PortalManager::removePortalPassingObject(IObject* o)
{
    IBase* held = o ? o->getComponent(PortalPassingComponent::IID, PortalPassingComponent::IID) : nullptr;
    if (!held) return;
    // The object's slot is emptied before the manager's reference goes, so the object does not
    // keep pointing at a component released here.
    o->setComponent(PortalPassingComponent::IID, nullptr);
    auto it = passing.find(o->getObjectId());
    // The record is dropped only when it holds the very component found on the object; a record
    // with another component is left alone.
    if (it == passing.end() || it->second.component != held) return;
    it->second.component->release();
    passing.erase(it);
}

void PortalManager::addPortal(IObject* o)
{
    if (!o) return;
    // As with passing objects, adding a portal again starts over with an empty list of objects
    // inside and no listeners of its own.
    auto* component = new PortalComponent(); // the creation reference is the manager's
    o->setComponent(PortalComponent::IID, nullptr);
    o->setComponent(PortalComponent::IID, component);
    PortalComponent*& slot = portals[o->getObjectId()];
    if (slot) slot->release();
    slot = component;
}

void PortalManager::removePortal(IObject* o)
{
    IBase* component = o ? o->getComponent(PortalComponent::IID, PortalComponent::IID) : nullptr;
    if (!component) return;
    o->setComponent(PortalComponent::IID, nullptr);
    auto it = portals.find(o->getObjectId());
    if (it == portals.end() || it->second != component) return;
    it->second->release();
    portals.erase(it);
}

std::vector<IObject*> PortalManager::getPortals()
{
    std::vector<IObject*> out;
    // Besides listing, this prunes: dead entries are released and erased on the way, so callers
    // must not hold iterators into the map. erase() returns the next entry, which is why the loop
    // header does not advance.
    for (auto it = portals.begin(); it != portals.end();)
    {
        if (IObject* o = objectHolding(it->first, PortalComponent::IID, it->second))
        {
            out.push_back(o);
            ++it;
            continue;
        }
        // Destroyed without leaving, or its id now names another object.
        it->second->release();
        it = portals.erase(it);
    }
    return out;
}

// ---- listeners ----

void PortalManager::addListener(u32 kind, IPortalListener* listener)
{
    // The mask keeps the index within the two sets: 0 is Entered, 1 is Left, and a 2 would land on
    // Entered. Adding the same listener twice still tells it once.
    if (listener) globalListeners[kind & 1].insert(listener);
}

void PortalManager::removeListener(u32 kind, IPortalListener* listener)
{
    globalListeners[kind & 1].erase(listener);
}

PortalPassingComponent* PortalManager::passingComponentOf(IObject* o)
{
    // Both the record and the component on the living object must agree, so an object that merely
    // reuses a registered id gets null.
    auto it = o ? passing.find(o->getObjectId()) : passing.end();
    if (it == passing.end() || !objectHolding(it->first, PortalPassingComponent::IID, it->second.component))
        return nullptr;
    return it->second.component;
}

bool PortalManager::addPassingObjectListener(u32 kind, IObject* o, IPortalListener* listener)
{
    PortalPassingComponent* c = passingComponentOf(o);
    if (!c) return false;
    // A null listener is ignored, yet the result is true because it reports whether the object is
    // registered.
    if (listener) c->listeners(kind).insert(listener);
    return true;
}

bool PortalManager::removePassingObjectListener(u32 kind, IObject* o, IPortalListener* listener)
{
    PortalPassingComponent* c = passingComponentOf(o);
    if (!c) return false;
    c->listeners(kind).erase(listener);
    return true;
}

bool PortalManager::addPortalListener(u32 kind, IObject* portal, IPortalListener* listener)
{
    // The portal is recognised by the component it carries, not by a lookup in the portals map.
    auto* c =
        portal
            ? interfaceCast<PortalComponent>(portal->getComponent(PortalComponent::IID, PortalComponent::IID))
            : nullptr;
    if (!c) return false;
    if (listener) c->listeners(kind).insert(listener);
    return true;
}

bool PortalManager::removePortalListener(u32 kind, IObject* portal, IPortalListener* listener)
{
    auto* c =
        portal
            ? interfaceCast<PortalComponent>(portal->getComponent(PortalComponent::IID, PortalComponent::IID))
            : nullptr;
    if (!c) return false;
    c->listeners(kind).erase(listener);
    return true;
}

// ---- following the passing points ----

void PortalManager::update(u32)
{
    // Listeners may add or remove passing objects during follow(), which would upset a walk over
    // the map itself. Ids removed meanwhile are skipped by follow(), and ids added meanwhile wait
    // for the next update.
    std::vector<u32> ids;
    ids.reserve(passing.size());
    for (const auto& [id, record] : passing)
        ids.push_back(id);
    for (u32 id : ids)
        follow(id);
}

bool PortalManager::findCrossing(IObject* portal, const Vec3& start, const Vec3& end, bool nearest,
                                 Crossing& out)
{
    // An object whose geometry does not offer the crossing interface counts as having no crossing.
    auto* mesh = queryInterfaceAs<geom::IPortalCrossing>(findObjectGeometryInterfaceA(portal));
    if (!mesh) return false;
    Crossing c;
    if (!mesh->intersectSegment(c.polygonId, c.normal, c.point, c.parameter, *portal->getAbsoluteMatrix(),
                                start, end, nearest))
        return false;
    c.portalId = portal->getObjectId();
    // out is written on success alone, so a failed search leaves the caller's value untouched.
    out = c;
    return true;
}

void PortalManager::follow(u32 objectId)
{
    auto it = passing.find(objectId);
    if (it == passing.end() || !it->second.component) return;
    IObject* o = objectHolding(objectId, PortalPassingComponent::IID, it->second.component);
    if (!o)
    {
        // Destroyed without leaving, or its id now names another object: forgotten here.
        it->second.component->release();
        passing.erase(it);
        return;
    }
    PortalPassingComponent* component = it->second.component;
    // This reference is given back on the last line, so a return added in between must release it
    // too.
    component->addRef(); // listeners may remove the object while they are told
    Vec3 target;
    o->getAbsoluteMatrix()->transformPoint(component->getPassingPosition(), target);
    const Vec3 previous = it->second.previous;
    Vec3 dir = target - previous;
    dir.normalize();

    std::vector<Crossing> found;
    Vec3 start = previous;
    bool search = true;
    // The current portal is looked up afresh; if it has been destroyed or unregistered, the object
    // is treated as being in no portal and the full search runs.
    if (IObject* current = component->getCurrentPortal())
    {
        // Inside a portal only its own mesh is tested until the path leaves it.
        Crossing c;
        if (findCrossing(current, start, target, false, c))
        {
            found.push_back(c);
            // The search for further portals goes on slightly past the exit so the same polygon is
            // not hit again: leaving at x = 5 while moving along +x continues from x = 5.01.
            start = c.point + dir * 0.01f;
        }
        else
            search = false;
    }
    IObjectManager* m = objectManager();
    if (search && m)
    {
        // The segment query takes a start and an offset, unlike findCrossing(), which takes two
        // end points.
        const Vec3 delta = target - start;
        std::vector<IObject*> candidates;
        PortalObjectFilter filter;
        m->getObjectsOnSegment(&start, &delta, &candidates, &filter, false);
        for (IObject* q : candidates)
        {
            // Each candidate is searched from the same start. The loop then steps past each hit,
            // so a path that goes in and out through one mesh yields both crossings; it ends when
            // nothing more is hit or at the limit per portal.
            Vec3 from = start;
            Crossing c;
            for (u32 n = 0; n < MaxCrossingsPerPortal && findCrossing(q, from, target, true, c); ++n)
            {
                found.push_back(c);
                const Vec3 next = c.point + dir * 0.01f;
                if (next == from) break; // no direction to advance along
                from = next;
            }
        }
    }
    // In the order the path meets them.
    std::stable_sort(found.begin(), found.end(),
                     [&previous](const Crossing& a, const Crossing& b)
                     { return (a.point - previous).lengthSquared() < (b.point - previous).lengthSquared(); });
    // Crossings were collected portal by portal, so the sort matters: the last one handled decides
    // the current portal. Squared distances 4 and 9 order like the distances 2 and 3, and ties
    // keep the order in which they were found.
    for (const Crossing& c : found)
        handleCrossing(objectId, c, dir);

    // The old iterator may be invalid after the callbacks. The component comparison keeps a record
    // made by re-registration from losing its own starting point, and the reference still held
    // ensures that a new component cannot occupy the old address.
    it = passing.find(objectId);
    if (it != passing.end() && it->second.component == component) it->second.previous = target;
    component->release();
}

void PortalManager::handleCrossing(u32 objectId, const Crossing& c, const Vec3& dir)
{
    // Resolved anew for each crossing, since a listener told of an earlier one may have destroyed
    // either object; the crossing is then dropped without an event.
    IObject* o = portalObjectById(objectId);
    IObject* portal = portalObjectById(c.portalId);
    if (!o || !portal) return;
    auto it = passing.find(objectId);
    // Null when a listener unregistered the object earlier in this update. The global listeners
    // and the portal's own are still told.
    PortalPassingComponent* passer = it != passing.end() ? it->second.component : nullptr;
    RefPtr<PortalComponent> inside(
        interfaceCast<PortalComponent>(portal->getComponent(PortalComponent::IID, PortalComponent::IID)));
    if (inside) inside->addRef();
    // Both components are referenced during the telling because a listener may unregister the
    // portal or the object while their listener sets are still needed.
    if (passer) passer->addRef();

    PortalEvent event;
    event.passingObject = o;
    event.portalObject = portal;
    event.polygonId = c.polygonId;
    // A path along (0,0,1) against a normal of (0,0,-1) gives -1 and enters; with a normal of
    // (0,0,1) it gives 1 and leaves. A dot product of exactly 0 counts as leaving.
    if (dir.dot(c.normal) < 0.0f)
    {
        event.kind = PortalEvent::Entered;
        if (inside) inside->addObjectInside(o);
        if (passer) passer->setCurrentPortal(portal);
    }
    else
    {
        event.kind = PortalEvent::Left;
        if (inside) inside->removeObjectInside(o);
        if (passer) passer->setCurrentPortal(nullptr);
    }
    // The components are already updated, so a listener that asks for the current portal or the
    // objects inside sees the state after the crossing. Global listeners come first, then the
    // portal's, then the passing object's, and they share one event object.
    tellPortalListeners(globalListeners[event.kind], event);
    if (inside) tellPortalListeners(inside->listeners(event.kind), event);
    if (passer)
    {
        tellPortalListeners(passer->listeners(event.kind), event);
        passer->release();
    }
}

// ---- debug drawing ----

void PortalManager::drawPolygons(IObject* o, u32 outline, u32 normalColour)
{
    auto* polygons = interfaceCast<geom::IPortalPolygons>(findObjectGeometryInterfaceA(o));
    if (!polygons) return;
    const Mat4& m = *o->getAbsoluteMatrix();
    std::vector<Vec3> points;
    for (u32 i = 0; i < polygons->getPolygonCount(); ++i)
    {
        const u32 n = polygons->getPolygonVertexCount(i);
        // An empty polygon has no front point to close the outline with.
        if (n == 0) continue;
        points.clear();
        Vec3 centre;
        for (u32 j = 0; j < n; ++j)
        {
            Vec3 p;
            m.transformPoint(*polygons->getPolygonVertex(i, j), p);
            points.push_back(p);
            centre += p;
        }
        // Repeating the first corner closes the strip, so a triangle is drawn from four points.
        points.push_back(points.front());
        lines->drawLineStrip(points, outline);
        // Two corners or fewer span no plane, so there is an outline but no normal.
        if (n <= 2) continue;
        // The mean of the corners, without the repeated one: a square with corners (0,0,0),
        // (2,0,0), (2,2,0) and (0,2,0) sums to (4,4,0) and is centred at (1,1,0).
        centre *= 1.0f / float(n);
        Vec3 normal;
        // The operand order sets the side the line points to. For that square it is (2,2,0) x
        // (2,0,0) = (0,0,-4), drawn as a line of length one towards -z.
        normal.cross(points[2] - points[0], points[1] - points[0]);
        normal.normalize();
        lines->drawLine(centre, centre + normal, normalColour);
    }
}

void PortalManager::drawDebug()
{
    if (!showStats) return;
    // A drawer set by the caller takes precedence. Otherwise one is made on the first drawing that
    // finds a renderer, and until then nothing is drawn.
    if (!lines && rend::getRenderer())
    {
        rendererLines = std::make_unique<RendererPortalLines>();
        lines = rendererLines.get();
    }
    if (!lines) return;
    // getPortals() returns a separate list and drops dead portals first, so the drawing sees
    // living objects.
    for (IObject* o : getPortals())
        drawPolygons(o, PortalColour::PortalOutline, PortalColour::PortalNormal);
    IObjectManager* m = objectManager();
    std::map<u32, IObject*>* grid = m ? m->getCollisionGridObjects() : nullptr;
    if (!grid) return;
    for (const auto& [id, o] : *grid)
    {
        // Grid entries may be null or have geometry without polygons, and both are skipped. An
        // object that is also a portal is drawn a second time here in the grid colours.
        auto* polygons = o ? interfaceCast<geom::IPortalPolygons>(findObjectGeometryInterfaceA(o)) : nullptr;
        if (polygons && polygons->getPolygonCount() > 0)
            drawPolygons(o, PortalColour::GridOutline, PortalColour::GridNormal);
    }
}
} // namespace vesk::tyr3::world
