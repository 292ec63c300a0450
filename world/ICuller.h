// The culler interface (50005): a spatial index of world objects that answers which
// objects lie in a view frustum, within a sphere or along a segment. The object manager
// adds objects, keeps the returned CullerEntry handle in the object, hands it back to
// move or remove the object, and forwards its queries.
//
//   CullerEntry* e = culler->addObject(&position, radius, object);
//   CullerEntry* moved = culler->updateObject(e, &newPosition, -1.0f);
//   if (moved != CullerEntryUnchanged) e = moved;
//   culler->querySphere(&centre, 20.0f, &found, nullptr);
//
// Output lists belong to the caller: a culler only appends and takes no references.
// A culler keeps the state of one query while it runs, so queries never nest.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"

#include <cstdint>
#include <vector>

namespace vesk::tyr3
{
struct Frustum;
}

namespace vesk::tyr3::world
{
class IObject;
class ObjectFlagFilter;

// A culler's record of one stored object; each culler class defines its own.
struct CullerEntry
{
};

// What updateObject answers when the object did not move far enough to be re-placed.
inline CullerEntry* const CullerEntryUnchanged = reinterpret_cast<CullerEntry*>(~std::uintptr_t(0));

// One object a segment passes, at distance t along the segment's direction.
struct SegmentHit
{
    float t;
    IObject* object;
};

class ICuller : public IBase
{
public:
    static constexpr u32 IID = 50005;

    virtual u32 getClassId() = 0;
    // Stores the object; null when it cannot be stored.
    virtual CullerEntry* addObject(const Vec3* position, float radius, IObject* object) = 0;
    // Lays the culler out around centre; the second value is not used by every culler.
    virtual void init(const Vec3* centre, float unused, float minRadius, float worldRadius) = 0;
    virtual void removeObject(CullerEntry* entry) = 0;
    // Moves a stored object: a new handle, null, or CullerEntryUnchanged.
    virtual CullerEntry* updateObject(CullerEntry* entry, const Vec3* position, float radius) = 0;
    virtual void optimize() = 0;
    virtual void clear() = 0;
    virtual void getAllObjects(std::vector<IObject*>* out) = 0;
    // Appends the objects in the frustum; answers the size of partial afterwards.
    virtual u32 queryFrustum(const Frustum* frustum, std::vector<IObject*>* inside,
                             std::vector<IObject*>* partial, ObjectFlagFilter* filter) = 0;
    virtual void querySphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                             ObjectFlagFilter* filter) = 0;
    virtual void querySegment(const Vec3* start, const Vec3* delta, std::vector<SegmentHit>* out) = 0;
    // Starts a new query without querying (see querySphereMore).
    virtual void beginQuery() = 0;
    // A sphere query under the current query: objects already reported are not again.
    virtual void querySphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                 ObjectFlagFilter* filter) = 0;

protected:
    ~ICuller() override = default;
};
} // namespace vesk::tyr3::world
