/*
 * Moves one sound along a polygon so that it comes from the outline point closest to the camera.
 * frameUpdate first turns away cameras outside the template's bounds, then has nearestOutlinePoint
 * walk the segments, and starts or stops the sound by the trigger radius. The points belong to the
 * template and are relative to the object, so objects of one template share them, and a point
 * added from the console changes the outline for all of these. A Vec2 here holds x and the world's
 * z.
 */
#include "game/rules/AreaObject.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "game/classes/GameConsoleMember.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "sound/SoundPatchGroup.h"
#include "world/IObjectManager.h"
#include "world/ObjectTemplateManager.h"

#include <cmath>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
using Kind = io::ConsoleMethodKind;

// Above any real squared distance (the float of bits 0x4FC6AEA1).
constexpr f32 NoDistance = 6666666496.0f;

KVAreaObject* current = nullptr;

KVAreaObject* activeAreaObject()
{
    world::IObjectManager* m = world::objectManager();
    IObject* o = m ? m->getActiveObject() : nullptr;
    // The class id is tested before the cast, so with another kind of object active the console
    // method does nothing.
    return templateClassIdOf(o) == ClassIds::AreaObject ? static_cast<KVAreaObject*>(o) : nullptr;
}

Vec2 ground(const Vec3& v)
{
    return Vec2(v.x, v.z);
}

KV_CONSOLE_OBJECT(areaObjectFront, gameClassConsoleMethods, "Object", io::ConsoleAccess::Full);
KV_GAME_MEMBER(areaObjectFront, "addAbsolutePoint", Kind::Method, "void", {}, nullptr,
               [](WorldCall&)
               {
                   if (KVAreaObject* a = activeAreaObject()) a->addAbsolutePoint();
               });
} // namespace

KVAreaObject* currentAreaObject()
{
    return current;
}

IObject* AreaObjectTemplate::createObject()
{
    return new (std::nothrow) KVAreaObject(this);
}

KVAreaObject::KVAreaObject(AreaObjectTemplate* t)
    : Bundle(t), areaTemplate(t), soundTransform(Mat4::identity())
{
    setFlags(world::ObjectFlags::IsVisible | world::ObjectFlags::HasUpdate |
                 world::ObjectFlags::HasFrameUpdate | world::ObjectFlags::IsSaveable,
             0);
    // The area sounds its own group.
    sound.reset(sound::createObjectSoundGroup(t->getSoundScript(), this));
    current = this;
}

KVAreaObject::~KVAreaObject()
{
    current = nullptr;
}

void KVAreaObject::setSound(std::unique_ptr<sound::ISoundPatchGroup> group)
{
    sound = std::move(group);
}

void KVAreaObject::stopSound()
{
    // This is the group's own release(), not the one of unique_ptr: the pointer stays set, and
    // frameUpdate can start the same group again.
    if (sound) sound->release();
}

void KVAreaObject::init()
{
    Bundle::init();
    stopSound();
}

bool KVAreaObject::nearestOutlinePoint(const Vec2& to, Vec2& nearest, f32& distanceSquared)
{
    const std::vector<Vec2>& points = areaTemplate->getLinePoints();
    const std::size_t n = points.size();
    if (n < 3) return false;
    const Vec2 origin = ground(*getAbsolutePosition());
    distanceSquared = NoDistance;
    for (std::size_t i = 1; i <= n; ++i)
    {
        const Vec2 s = origin + points[i - 1];
        // The remainder joins the last point to the first: three points give the segments 0-1, 1-2
        // and 2-0.
        const Vec2 e = origin + points[i % n];
        const f32 length = std::sqrt((e - s).lengthSquared());
        // Two equal neighbours give a segment without direction, and the next line would divide by
        // zero.
        if (length == 0.0f) continue;
        const Vec2 u = (e - s) * (1.0f / length);
        const f32 t = (to - s).dot(u);
        // t is the distance along the segment, clamped to its ends. On the segment from (0, 0) to
        // (100, 0), the place (30, 5) gives t = 30 and the candidate (30, 0), while (-3, 4) gives
        // t = -3 and the start point. Both have a squared distance of 25.
        const Vec2 candidate = t < 0.0f ? s : t > length ? e : s + u * t;
        const f32 d2 = (to - candidate).lengthSquared();
        if (d2 < distanceSquared)
        {
            distanceSquared = d2;
            nearest = candidate;
        }
    }
    return true;
}

void KVAreaObject::frameUpdate(float frameTime)
{
    Bundle::frameUpdate(frameTime);
    world::IObjectManager* m = world::objectManager();
    IObject* camera = m ? m->getCamera() : nullptr;
    if (!camera || areaTemplate->getLinePoints().size() < 3) return;
    const Vec3 a = *getAbsolutePosition();
    const Vec2 c = ground(*camera->getAbsolutePosition());
    // Height is put at 0, so the camera's own height plays no part. The bounds have to reach past
    // the outline by the trigger radius, or the sound would stop with the camera still in range.
    const Vec3 r(c.x - a.x, 0.0f, c.y - a.z);
    const GrowingBox& box = areaTemplate->getBounds();
    for (int i = 0; i < 3; ++i)
        if (r[i] < box.min[i] || r[i] > box.max[i]) return stopSound();
    Vec2 nearest;
    f32 d2 = NoDistance;
    nearestOutlinePoint(c, nearest, d2);
    const f32 radius = areaTemplate->getTriggerRadius();
    if (!sound) return;
    // Both sides are squared: with a radius of 20, a camera 15 away gives 225 against 400 and
    // hears the sound, one exactly 20 away does not.
    if (!(d2 < radius * radius)) return stopSound();
    soundTransform.rows[3] = Vec4(nearest.x, a.y, nearest.y, 1.0f);
    sound->setTransform(&soundTransform);
    sound->start();
}

void KVAreaObject::addAbsolutePoint()
{
    world::IObjectManager* m = world::objectManager();
    IObject* camera = m ? m->getCamera() : nullptr;
    if (!camera) return;
    const Vec3 a = *getAbsolutePosition();
    const Vec3 p = *camera->getAbsolutePosition() - a;
    // The point is kept even when no marker can be made below.
    areaTemplate->addLinePoint(Vec2(p.x, p.z));
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* arrow = templates ? templates->findTemplate("DirectionArrow") : nullptr;
    IObject* marker = arrow ? arrow->createObject() : nullptr;
    if (!marker) return;
    marker->init();
    marker->setAbsolutePosition(Vec3(a.x + p.x, a.y, a.z + p.z));
}

std::vector<Vec3> KVAreaObject::outlineInWorld()
{
    const Vec3 a = *getAbsolutePosition();
    std::vector<Vec3> points;
    for (const Vec2& p : areaTemplate->getLinePoints())
        points.emplace_back(a.x + p.x, a.y, a.z + p.y);
    return points;
}

void KVAreaObject::drawOutline()
{
    if (!renderLines()) return;
    if (!lineDrawer) lineDrawer = std::make_unique<rend::DebugLineDrawer>(OutlineDrawerVertices, true);
    lineDrawer->drawLineStrip(outlineInWorld(), OutlineColour);
}
} // namespace kv::game
