// The console objects "Physics" (the physics system's gravity, wind and air-density
// height, and the nodes' property listing) and "ObjectGrid" (the extent of a level's
// saved objects and of its track, the objects outside a box, and the object grids laid
// out over that extent).
#include "console/ConsoleBinding.h"
#include "world/GeometryContracts.h"
#include "world/IObjectManager.h"
#include "world/ObjectTreeSearch.h"
#include "world/PhysicsInterfaces.h"
#include "world/WorldConsoleMethod.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
using Kind = io::ConsoleMethodKind;

// Each use creates one WorldMethod during static initialization and keeps it for the life of the
// process. __COUNTER__ gives every pointer its own name, so several uses can share this scope. A
// use has to stand below the KV_CONSOLE_OBJECT it names, since initialization within a source file
// runs from top to bottom.
#define KV_PHYSICS_FRONT_MEMBER(...)                                                                         \
    WorldMethod* const KV_CONSOLE_LINK_NAME(kvPhysicsFrontMember_, __COUNTER__) = new WorldMethod(__VA_ARGS__)

// Asks the singleton anew on each call instead of keeping a pointer, so the console members follow
// a physics system that is made, replaced or taken away later.
IPhysicsSystem* frontPhysicsSystem()
{
    return queryInterfaceAs<IPhysicsSystem>(singletons::basicPhysicsSystem);
}

bool hasPhysicsSystem()
{
    return frontPhysicsSystem() != nullptr;
}

// ---- Physics ----

KV_CONSOLE_OBJECT(physicsFront, worldConsoleMethods, "Physics", io::ConsoleAccess::Full);

// The three properties share one pattern: no argument reads the value, and otherwise argument 1,
// counted from 1, is converted and set. When the conversion fails the setter is not called and the
// system keeps its old value.
KV_PHYSICS_FRONT_MEMBER(physicsFront, "gravity", Kind::Property, "float", {"float"}, &hasPhysicsSystem,
                        [](WorldCall& c)
                        {
                            IPhysicsSystem* s = frontPhysicsSystem();
                            if (!s) return;
                            if (c.count() == 0) return c.result(s->getGravity());
                            float g = 0.0f;
                            if (c.arg(1, g)) s->setGravity(g);
                        });
KV_PHYSICS_FRONT_MEMBER(physicsFront, "wind", Kind::Property, "Vec3", {"Vec3"}, &hasPhysicsSystem,
                        [](WorldCall& c)
                        {
                            IPhysicsSystem* s = frontPhysicsSystem();
                            if (!s) return;
                            Vec3 w;
                            // w serves only as the buffer getWind asks for; the result is what the
                            // call returns.
                            if (c.count() == 0) return c.result(s->getWind(w));
                            if (c.arg(1, w)) s->setWind(w);
                        });
KV_PHYSICS_FRONT_MEMBER(physicsFront, "airDensityZeroAtHeight", Kind::Property, "float", {"float"},
                        &hasPhysicsSystem,
                        [](WorldCall& c)
                        {
                            IPhysicsSystem* s = frontPhysicsSystem();
                            if (!s) return;
                            if (c.count() == 0) return c.result(s->getAirDensityZeroAtHeight());
                            float h = 0.0f;
                            if (c.arg(1, h)) s->setAirDensityZeroAtHeight(h);
                        });
KV_PHYSICS_FRONT_MEMBER(physicsFront, "listProperties", Kind::Method, "std::string", {}, &hasPhysicsSystem,
                        [](WorldCall& c)
                        {
                            // Without a physics system the result is an empty string, so the
                            // caller still gets an answer.
                            std::string text;
                            if (IPhysicsSystem* s = frontPhysicsSystem()) s->listProperties(text);
                            c.result(text);
                        });

// ---- ObjectGrid ----

struct ObjectGridExtent
{
    // The box starts inside out so that the first point replaces both corners: after (10, 5, -3)
    // alone, min and max are both (10, 5, -3). This holds for coordinates within 100000 of the
    // origin on each axis. With no point added, min stays above max.
    Vec3 min{100000.0f, 100000.0f, 100000.0f};
    Vec3 max{-100000.0f, -100000.0f, -100000.0f};

    // Each axis is widened on its own, so a corner need not be the position of any object: (1, 0,
    // 9) and (4, 2, 3) give min (1, 0, 3) and max (4, 2, 9).
    void add(const Vec3& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p[i] <= min[i]) min[i] = p[i];
            if (p[i] > max[i]) max[i] = p[i];
        }
    }
    std::string text() const { return Math::toString(min) + " " + Math::toString(max); }
};

// Measures positions only, so the geometry of an object may reach beyond the box. Without an
// object manager or a saveable object the inside-out starting box comes back.
ObjectGridExtent saveableObjectExtent()
{
    ObjectGridExtent e;
    IObjectManager* m = objectManager();
    if (!m) return e;
    for (const auto& [id, o] : *m->getObjects())
        if (o && (o->flags & ObjectFlags::IsSaveable)) e.add(*o->getAbsolutePosition());
    return e;
}

// The box of the object named "track" moved by its position (its rotation is not
// applied); false when there is no such object or it has no geometry to measure.
bool trackBox(Vec3& min, Vec3& max)
{
    IObjectManager* m = objectManager();
    IObject* track = m ? m->findObjectByName("track") : nullptr;
    auto* g =
        track
            ? interfaceCast<geom::IGeometry>(track->getComponent(ComponentId::Geometry, geom::IGeometry::IID))
            : nullptr;
    // min and max are written only on success, so callers must test the result before using them.
    // A box from (-50, 0, -50) to (50, 20, 50) on a track at (100, 10, 0) gives (50, 10, -50) to
    // (150, 30, 50).
    if (!g) return false;
    const Vec3 p = *track->getAbsolutePosition();
    const BoundingBox& box = g->getBoundingBox();
    min = box.min + p;
    max = box.max + p;
    return true;
}

KV_CONSOLE_OBJECT(objectGridFront, worldConsoleMethods, "ObjectGrid", io::ConsoleAccess::Full);

KV_PHYSICS_FRONT_MEMBER(objectGridFront, "getMinMaxObject", Kind::Method, "std::string", {}, nullptr,
                        [](WorldCall& c) { c.result(saveableObjectExtent().text()); });
KV_PHYSICS_FRONT_MEMBER(objectGridFront, "getMinMaxTrack", Kind::Method, "std::string", {}, nullptr,
                        [](WorldCall& c)
                        {
                            Vec3 min, max;
                            if (!trackBox(min, max)) return c.result(std::string("No Track"));
                            c.result(Math::toString(min) + " " + Math::toString(max));
                        });
KV_PHYSICS_FRONT_MEMBER(objectGridFront, "listObjectsOutsideMinMax", Kind::Method, "std::string",
                        {"Vec3", "Vec3"}, nullptr,
                        [](WorldCall& c)
                        {
                            Vec3 min, max;
                            // If either corner cannot be converted, the call ends without setting
                            // a result.
                            if (!c.arg(1, min) || !c.arg(2, max)) return;
                            std::string text;
                            if (IObjectManager* m = objectManager())
                                for (const auto& [id, o] : *m->getObjects())
                                {
                                    if (!o) continue;
                                    const Vec3 p = *o->getAbsolutePosition();
                                    // The bounds are inclusive, so an object exactly on a face
                                    // counts as inside. Unlike the extent above, this looks at all
                                    // objects, saveable or not, and if min exceeds max on some
                                    // axis every one of them is listed.
                                    const bool inside = min.x <= p.x && p.x <= max.x && min.y <= p.y &&
                                                        p.y <= max.y && min.z <= p.z && p.z <= max.z;
                                    if (!inside) text += objectRefText(o) + "\n";
                                }
                            c.result(text);
                        });
KV_PHYSICS_FRONT_MEMBER(
    objectGridFront, "autoInit", Kind::Method, "void", {"int"}, nullptr,
    [](WorldCall& c)
    {
        // 5 is used when the argument is left out; an argument that cannot be converted ends the
        // call before any grid is laid out.
        i32 n = 5;
        if (c.count() > 0 && !c.arg(1, n)) return;
        ObjectGridExtent e = saveableObjectExtent();
        Vec3 min, max;
        if (trackBox(min, max))
        {
            // Because an extent without objects is inside out, this merge then yields just the
            // track's box. With no track, the extent of the saveable objects is used as it is.
            for (int i = 0; i < 3; ++i)
            {
                e.min[i] = std::min(e.min[i], min[i]);
                e.max[i] = std::max(e.max[i], max[i]);
            }
        }
        // The grid lies in the x-z plane and the heights go separately. An extent from (-200, 0,
        // -300) to (400, 50, 100) passes the corners (-200, -300) and (400, 100), and the heights
        // 0, 50 and 550.
        if (IObjectManager* m = objectManager())
            m->initGrid(Vec2(e.min.x, e.min.z), Vec2(e.max.x, e.max.z), n,
                        Vec3(e.min.y, e.max.y, e.max.y + 500.0f));
    },
    0);

#undef KV_PHYSICS_FRONT_MEMBER
} // namespace
} // namespace vesk::tyr3::world
