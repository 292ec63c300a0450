// The object manager's spatial questions: which objects a view can see (with distance and
// screen-size culling), which lie within a sphere, which a segment passes, which one a ray
// hits first and where, and whether a line of sight is blocked or, by chance, hidden.
// Every question starts in the grid's cullers (roots only); the answers are filtered,
// tested exactly where asked, and the descendants of composite objects are added.
//
//   queries.getVisibleObjects(&frustum, &out, &visibleFilter, true, 0);
//   if (queries.findNearestHit(&hit, &point, &normal, nullptr, &eye, &ray, &filter)) ...
//
// Not re-entrant: the queries share scratch lists (and each culler keeps its query's
// state), so a filter's test must never start another query.
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/ICuller.h"

#include <vector>

namespace vesk::tyr3
{
struct Frustum;
}

namespace vesk::tyr3::world
{
class IObject;
class ObjectFlagFilter;
class ObjectGrid;

// The visible distance of an effect bundle template (class 38004), answered under its
// class id; the visibility query shows such objects up to that distance, whatever their size.
class IVisibleDistanceTemplate : public IBase
{
public:
    static constexpr u32 ClassId = 38004;
    static constexpr u32 IID = 38004;

    virtual float getVisibleDistance() = 0;
};

class ObjectQueries
{
public:
    explicit ObjectQueries(ObjectGrid& grid);

    // Objects with collision (static and dynamic cullers) the frustum shows.
    void getVisibleObjects(const Frustum* frustum, std::vector<IObject*>* out, ObjectFlagFilter* filter,
                           bool exact);
    // The same for objects without collision.
    void getVisibleNoCollisionObjects(const Frustum* frustum, std::vector<IObject*>* out,
                                      ObjectFlagFilter* filter, bool exact);
    void getObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                            ObjectFlagFilter* filter);
    // Adds the objects without collision within the sphere, then their descendants.
    void addNoCollisionObjectsInSphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                       ObjectFlagFilter* filter);
    // As getObjectsInSphere, adding to out under the cullers' current query.
    void getObjectsInSphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                                ObjectFlagFilter* filter);
    // Objects with geometry along the segment, nearest first; exact: at most the nearest
    // one whose geometry the segment really meets.
    void getObjectsOnSegment(const Vec3* start, const Vec3* delta, std::vector<IObject*>* out,
                             ObjectFlagFilter* filter, bool exact);
    // The nearest geometry hit along start .. start + delta: object, point and second vector.
    bool findNearestHit(IObject** outObject, Vec3* outPoint, Vec3* outVector, const Vec3* start,
                        const Vec3* delta, ObjectFlagFilter* filter);
    // Whether an object the line passes hides it, by chance scaled by passChance.
    bool testSightOcclusion(IObject** outObject, Vec3* outPosition, Vec3* outDirection, const Vec3* start,
                            const Vec3* delta, ObjectFlagFilter* filter, ObjectFlagFilter* stopFilter,
                            float passChance);
    // Whether any collision geometry meets the segment (optionally at a given level of detail).
    bool isSegmentBlocked(const Vec3* start, const Vec3* delta, ObjectFlagFilter* filter,
                          ObjectFlagFilter* stopFilter, const u32* lodLevel);

    // Appends o's descendants: disabled ones are skipped with their subtree, the filter
    // (when given) decides who is appended, depth first, a parent before its children.
    static void collectDescendants(IObject* o, std::vector<IObject*>* out, ObjectFlagFilter* filter);

private:
    // Without a root filter: the descendants of every object out holds, at its end.
    static void addDescendants(std::vector<IObject*>* out, ObjectFlagFilter* filter);
    void getVisible(ICuller* a, ICuller* b, const Frustum* frustum, std::vector<IObject*>* out,
                    ObjectFlagFilter* filter, bool exact);
    void collectSegmentHits(const Vec3* start, const Vec3* delta);
    // The candidates of one hit object for the blocking tests.
    void candidatesOf(IObject* hit, ObjectFlagFilter* filter, ObjectFlagFilter* stopFilter);

    ObjectGrid& grid;
    std::vector<IObject*> inside;
    std::vector<IObject*> crossing;
    std::vector<SegmentHit> segmentHits;
    std::vector<IObject*> candidates;
};
} // namespace vesk::tyr3::world
