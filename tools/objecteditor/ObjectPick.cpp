#include "tools/objecteditor/ObjectPick.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "game/KVPlayer.h"
#include "tools/objecteditor/ObjectRays.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/PlayerControl.h"

#include <algorithm>

namespace vesk::tyr3::tool
{
namespace
{
constexpr f32 RayLength = 10000.0f;
constexpr f32 NearPositionRadius = 3.0f;
// How far outside a box's sides, and how near the camera, an object is still left out.
constexpr f32 BoxMargin = 2.0f;

Vec3 positionOf(world::IObject* o)
{
    return o->getAbsoluteMatrix()->rows[3].xyz();
}

// The soldier of the player who looks through the camera, or null.
world::IObject* viewersSoldier(rend::IRenderView* camera)
{
    world::IPlayerManager* players = world::playerManager();
    if (!players || !camera) return nullptr;
    for (IPlayer* p : players->getPlayers())
        if (kv::game::KVPlayer* player = kv::game::KVPlayer::from(p);
            player && player->getRenderView() == camera)
            return player->getSecondaryObject();
    return nullptr;
}

bool isPartOf(world::IObject* o, const world::IObject* tree)
{
    for (; o; o = o->getParent())
        if (o == tree) return true;
    return false;
}
} // namespace

Mat4 cameraWorldMatrix(rend::IRenderView* camera)
{
    Mat4 world;
    world.setInverseOrthonormal(*camera->getViewMatrix());
    return world;
}

MouseRay mouseRay(rend::IRenderView* camera, f32 x, f32 y)
{
    const Mat4 world = cameraWorldMatrix(camera);
    MouseRay ray;
    ray.origin = world.rows[3].xyz();
    world.transformPoint(screenToViewPoint(camera, x, y), ray.point);
    return ray;
}

void getObjectsInView(rend::IRenderView* camera, std::vector<world::IObject*>& out)
{
    out.clear();
    world::IObjectManager* manager = world::objectManager();
    const rend::ViewFrustum* frustum = camera ? camera->getFrustum() : nullptr;
    if (!manager || !frustum) return;
    // The manager lends its own scratch lists; the answers are copied out at once.
    std::vector<world::IObject*> found;
    manager->getVisibleObjects(frustum, &found, nullptr, true, 0);
    out.assign(found.begin(), found.end());
    manager->getVisibleNoCollisionObjects(frustum, &found, nullptr, true, 0);
    out.insert(out.end(), found.begin(), found.end());
    // A camera in a soldier's head does not see him: the ray from his eye leaves his body first.
    if (const world::IObject* soldier = viewersSoldier(camera))
        std::erase_if(out, [soldier](world::IObject* o) { return isPartOf(o, soldier); });
}

world::IObject* pickObjectOnRay(const Vec3& origin, const Vec3& point, rend::IRenderView* camera,
                                MissedGeometry missed, PartHits parts)
{
    if (!camera) return nullptr;
    std::vector<world::IObject*> candidates;
    getObjectsInView(camera, candidates);
    const Vec3 ray = (point - origin) * RayLength;
    const f32 a = ray.dot(ray);
    if (a == 0.0f) return nullptr;
    struct Hit
    {
        world::IObject* object;
        f32 t;
        // Hit on its own geometry, not only near its position.
        bool onGeometry;
    };
    std::vector<Hit> hits;
    for (world::IObject* o : candidates)
    {
        const Vec3 d = origin - positionOf(o);
        const f32 r = o->getRadius();
        if (d.length() <= r) continue; // the camera is inside it
        const f32 b = 2.0f * d.dot(ray);
        const f32 c = d.dot(d) - r * r;
        if (b * b / (4.0f * a * a) - c / a < 0.0f) continue;

        auto* mesh = queryInterfaceAs<geom::ICollisionMesh>(
            o->getComponent(world::ComponentId::Geometry, geom::ICollisionMesh::IID));
        f32 t = 0.0f;
        Vec3 hit;
        if (mesh && intersectRayGeometry(*o->getAbsoluteMatrix(), mesh, origin, ray, &hit))
            hits.push_back({o, (hit - origin).dot(ray) / a, true});
        else if (mesh && missed == MissedGeometry::Skip)
            continue;
        else if (intersectRaySphere(d, ray, NearPositionRadius, &t))
            hits.push_back({o, t, false});
    }
    // Within one object tree a mesh hit wins over a hit near a part's position: the 3-unit
    // sphere of a part without a mesh (a car's engine) holds the parts round it and the body
    // above it, which could never be picked otherwise.
    auto shadowedByPart = [&](const Hit& h)
    {
        if (parts != PartHits::OwnGeometryFirst || h.onGeometry) return false;
        world::IObject* root = topLevelObject(h.object);
        for (const Hit& other : hits)
            if (other.onGeometry && topLevelObject(other.object) == root) return true;
        return false;
    };
    const Hit* best = nullptr;
    for (const Hit& h : hits)
        if ((!best || h.t < best->t) && !shadowedByPart(h)) best = &h;
    return best ? best->object : nullptr;
}

world::IObject* topLevelObject(world::IObject* o)
{
    while (o && o->getParent())
        o = o->getParent();
    return o;
}

std::vector<world::IObject*> independentObjects(const std::list<world::IObject*>& objects)
{
    std::vector<world::IObject*> out;
    for (auto it = objects.begin(); it != objects.end(); ++it)
    {
        world::IObject* o = *it;
        if (!o || std::find(objects.begin(), it, o) != it) continue;
        bool ancestorListed = false;
        for (world::IObject* p = o->getParent(); p && !ancestorListed; p = p->getParent())
            ancestorListed = std::find(objects.begin(), objects.end(), p) != objects.end();
        if (!ancestorListed) out.push_back(o);
    }
    return out;
}

std::vector<world::IObject*> rootObjectsInBox(rend::IRenderView* camera, f32 x0, f32 y0, f32 x1, f32 y1)
{
    std::vector<world::IObject*> taken;
    if (!camera || !camera->getFrustum()) return taken;
    const Mat4 world = cameraWorldMatrix(camera);
    const Vec3 eye = world.rows[3].xyz();
    Vec3 corners[2];
    world.transformPoint(screenToViewPoint(camera, std::min(x0, x1), std::min(y0, y1)), corners[0]);
    world.transformPoint(screenToViewPoint(camera, std::max(x0, x1), std::max(y0, y1)), corners[1]);
    const Vec3 axes[2] = {world.rows[0].xyz(), world.rows[1].xyz()};
    // The four sides of the box's pyramid, their normals pointing inward.
    Vec3 normals[4];
    for (i32 k = 0; k < 4; ++k)
    {
        const i32 corner = k / 2, axis = k % 2;
        normals[k].cross(corners[corner] - eye, axes[axis]);
        normals[k].normalize();
        if (corner != axis) normals[k] = -normals[k];
    }
    std::vector<world::IObject*> candidates;
    getObjectsInView(camera, candidates);
    for (world::IObject* o : candidates)
    {
        if (o->getParent()) continue;
        const Vec3 offset = positionOf(o) - eye;
        if (!(offset.length() > BoxMargin)) continue;
        bool inside = true;
        for (const Vec3& n : normals)
            inside = inside && n.dot(offset) >= -BoxMargin;
        if (inside) taken.push_back(o);
    }
    return taken;
}
} // namespace vesk::tyr3::tool
