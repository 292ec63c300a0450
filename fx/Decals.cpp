/*
 * Keeps short-lived marks on world objects, draws them, and holds the skid-mark settings. A
 * DecalSet stores its corners in its owner's space and moves them to world space at each draw, so
 * marks follow the object. DecalManager::draw sets the render states, lets each set draw and
 * expire its marks, and releases sets whose owner has gone. Stamping and expiry read the same
 * replaceable clock. SkidMarkSettings is independent of the decals and forwards most values to an
 * attached implementation.
 */
#include "fx/Decals.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "foundation/Timer.h"
#include "platform/d3d8/Types.h"
#include "world/IObject.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
namespace d3d = platform::d3d8;

DecalManager* theDecalManager = nullptr;

float globalClockSeconds()
{
    return float(getTime());
}

// Never null: setDecalClock puts the global clock back when it is given null, so decalTime can
// call it unchecked.
float (*decalClock)() = &globalClockSeconds;

Vec3 crossOf(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Points are row vectors: the translation sits in row 3, and the fourth column is not used, so the
// matrix is taken to be affine.
Vec3 transformPoint(const Mat4& m, const Vec3& p)
{
    return Vec3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}
} // namespace

float decalTime()
{
    return decalClock();
}

void setDecalClock(float (*clock)())
{
    decalClock = clock ? clock : &globalClockSeconds;
}

// ---- sets

IBase* DecalSet::queryInterface(u32 iid)
{
    // The pointer is returned without adding a reference.
    return iid == 1 || iid == IID || iid == ComponentIID ? this : nullptr;
}

void DecalSet::addDecal(const Vec3& p, const Vec3& d, u32 kind)
{
    // A full set overwrites its first decal where it stands.
    const bool room = decals.size() < MaxDecals;
    // An overwritten first decal gets a new time but stays in front, so the list is not sorted by
    // age and drawAndExpire has to walk all of it.
    if (room) decals.emplace_back();
    Decal& decal = room ? decals.back() : decals.front();
    // u and w span the plane across d, and their lengths follow that of d. For d = (1, 0, 0), u is
    // (0, 0, -1) and w is (0, 1, 0), which gives a square of side 2 centred on p in the plane of
    // constant x.
    const Vec3 u(d.z, 0.0f, -d.x); // (0, 1, 0) x d
    const Vec3 w = crossOf(d, u);
    // A whole quad: the corners go round, so a fan of two triangles covers it.
    decal.vertices[0] = {p + w + u, 0xFFFFFFFFu, 0.0f, 0.0f};
    decal.vertices[1] = {p + w - u, 0xFFFFFFFFu, 0.0f, 1.0f};
    decal.vertices[2] = {p - w - u, 0xFFFFFFFFu, 1.0f, 0.0f};
    decal.vertices[3] = {p - w + u, 0xFFFFFFFFu, 1.0f, 1.0f};
    decal.kind = kind;
    decal.created = decalTime();
}

void DecalSet::drawAndExpire(float now)
{
    rend::IRenderer* r = rend::getRenderer();
    const Mat4* world = owner ? owner->getAbsoluteMatrix() : nullptr;
    for (auto it = decals.begin(); it != decals.end();)
    {
        // A mark exactly 10 seconds old is still drawn. Expiry comes before the renderer and owner
        // check, so old marks go even when nothing can be drawn.
        if (now - it->created > LifeTime)
        {
            it = decals.erase(it);
            continue;
        }
        if (r && world)
        {
            // Transformed into a copy, since the stored corners must stay in the owner's space for
            // the next frame.
            Decal::Vertex copy[4];
            for (int i = 0; i < 4; ++i)
            {
                copy[i] = it->vertices[i];
                copy[i].position = transformPoint(*world, it->vertices[i].position);
            }
            // Two triangles from four corners: 0-1-2 and 0-2-3.
            r->drawPrimitiveUser(rend::PK_TriangleFan, 2, 0x441, copy);
        }
        ++it;
    }
}

// ---- manager

DecalManager::DecalManager()
{
    theDecalManager = this;
    setDecalSetSource(this);
}

DecalManager::~DecalManager()
{
    // Both global pointers are cleared only if they still name this manager, because a newer one
    // may have taken them over.
    if (theDecalManager == this) theDecalManager = nullptr;
    if (decalSetSource() == this) setDecalSetSource(nullptr);
    // Only the list's reference is given up; a set that is still referenced elsewhere lives on.
    for (DecalSet* s : sets)
        s->release();
}

IBase* DecalManager::queryInterface(u32 iid)
{
    return iid == 1 || iid == IID ? this : nullptr;
}

DecalSet* DecalManager::createDecalSet()
{
    auto* set = new (std::nothrow) DecalSet(this);
    // A failed allocation gives null, which callers have to check.
    if (!set) return nullptr;
    set->addRef(); // the list's reference
    sets.push_back(set);
    return set;
}

void DecalManager::draw(u32)
{
    rend::pushStates();
    rend::recording::setAlphaBlendEnable(false);
    rend::recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setTexture(0, nullptr);
    // The sets pass corners already in world space, so the world matrix must be identity.
    rend::setWorldMatrix(Mat4::identity());
    // Read once, so all sets expire their marks against the same moment.
    const float now = decalTime();
    for (auto it = sets.begin(); it != sets.end();)
    {
        DecalSet* s = *it;
        // Only a set that had an owner and lost it is dropped; one that has not been given an
        // owner yet stays. Setting a new owner afterwards does not clear the flag.
        if (s->isOwnerGone())
        {
            s->release();
            it = sets.erase(it);
            continue;
        }
        s->drawAndExpire(now);
        ++it;
    }
    rend::popStates();
}

DecalManager* decalManager()
{
    return theDecalManager;
}

// ---- skid marks

SkidMarkSettings::SkidMarkSettings()
{
    for (Vec4& row : trigLevels)
        row = Vec4(0.75f, 0.25f, 0.75f, 0.5f);
}

void SkidMarkSettings::setEnabled(bool on)
{
    enabled = on;
    // This is the only place where active is worked out. The hook and the implementation therefore
    // have to be set before this call, and a later change to either takes effect at the next
    // setEnabled.
    active = on && hook && implementation;
}

void SkidMarkSettings::setPatchSize(float v)
{
    // Without an implementation the value is dropped, not kept for one attached later; the other
    // forwarding setters do the same.
    if (implementation) implementation->setPatchSize(v);
}

float SkidMarkSettings::getPatchSize() const
{
    return implementation ? implementation->getPatchSize() : 0.0f;
}

void SkidMarkSettings::setNumPatches(u32 v)
{
    if (implementation) implementation->setNumPatches(v);
}

u32 SkidMarkSettings::getNumPatches() const
{
    return implementation ? implementation->getNumPatches() : 0u;
}

void SkidMarkSettings::setShowBump(bool v)
{
    if (implementation) implementation->setShowBump(v);
}

bool SkidMarkSettings::getShowBump() const
{
    return implementation && implementation->getShowBump();
}

void SkidMarkSettings::setTexture(const std::string& name)
{
    if (implementation) implementation->setTexture(name);
}

void SkidMarkSettings::setBumpTexture(const std::string& name)
{
    if (implementation) implementation->setBumpTexture(name);
}

void SkidMarkSettings::setMaterialExtraWidth(u32 material, float width)
{
    if (implementation) implementation->setMaterialExtraWidth(material, width);
}

void SkidMarkSettings::setMaterialTrigLevels(u32 material, float a, float b, float c, float d)
{
    // Kept here instead of being forwarded, so these levels can be set and read back with no
    // implementation attached.
    if (material < MaterialCount) trigLevels[material] = Vec4(a, b, c, d);
}

SkidMarkSettings& skidMarkSettings()
{
    // Created on first use and never deleted, so the reference stays valid during static
    // destruction.
    static SkidMarkSettings* settings = new SkidMarkSettings;
    return *settings;
}

u32& numSkidMarks()
{
    static u32 count = 20;
    return count;
}
} // namespace vesk::tyr3::world
