/*
 * Turns an LOD object into a level number. getLodLevel walks the parsed path from the LOD object
 * to a target and hands it to the kind's computeLevel, which weighs a squared distance or the
 * compare value against thresholds that init copied from the template. Selectors are records of
 * one shared pool, so createLodSelectorPool must run before the first is made, and the pool must
 * stay until the last is deleted.
 */
#include "world/LodSelectors.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/Log.h"
#include "foundation/MemoryPool.h"
#include "foundation/StringHelpers.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodSwitches.h"
#include "world/Object.h"
#include "world/WorldEnvironment.h"

#include <algorithm>

namespace vesk::tyr3::world
{
// Multiplies squared distances, so a factor of 4 acts like doubling the distance and brings the
// far levels in sooner.
float lodObjectDistanceLodFactor = 1.0f;
bool lodForceFirstLevel = false;

namespace
{
MemoryPool* gLodSelectorPool = nullptr;
constexpr u32 LodSelectorPoolChunk = 102400;
} // namespace

bool createLodSelectorPool()
{
    // A repeated call keeps the existing pool and returns true.
    if (!gLodSelectorPool)
        gLodSelectorPool =
            createMemoryPool(LodSelectorRecordSize, LodSelectorPoolChunk, false, worldRecordPoolClassId());
    if (!gLodSelectorPool) KV_LOG_ERROR << "mem err";
    return gLodSelectorPool != nullptr;
}

void releaseLodSelectorPool()
{
    if (gLodSelectorPool) gLodSelectorPool->release();
    gLodSelectorPool = nullptr;
}

MemoryPool* lodSelectorPool()
{
    return gLodSelectorPool;
}

u32 lodLevelOf(const std::vector<float>& ascending, float x)
{
    // With thresholds 100 and 400, an x of 50 or 100 gives 0, 250 gives 1 and 500 gives 2. The
    // result runs from 0 to the size of the list, and an empty list gives 0.
    return u32(std::lower_bound(ascending.begin(), ascending.end(), x) - ascending.begin());
}

float lodSquaredDistance(IObject* target, bool lessRadius)
{
    const Vec3 p = *target->getAbsolutePosition();
    IObjectManager* m = objectManager();
    IObject* camera = m ? m->getCamera() : nullptr;
    // Without a manager or a camera the distance is measured from a default Vec3.
    const Vec3 c = camera ? *camera->getAbsolutePosition() : Vec3();
    float d2 = (c - p).lengthSquared();
    if (lessRadius && !(target->flags & ObjectFlags::RadiusDirty))
    {
        const float r = target->getRadius();
        // This subtracts squares, not lengths: at distance 10 with radius 6 it leaves 100 - 36 =
        // 64, not (10 - 6) squared = 16. A target whose sphere holds the camera gets a negative
        // value.
        d2 -= r * r;
    }
    d2 *= lodObjectDistanceLodFactor;
    if (rend::IRenderView* view = currentRenderView())
    {
        const float fov = view->getFieldOfView();
        // A narrower view makes things look nearer: halving the field of view quarters the value,
        // so zooming in picks finer levels.
        d2 = fov * fov * d2;
    }
    return d2;
}

// ---- the selector base ----

void* LodSelector::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Records have one fixed size, so a larger class would run past its record; the static_asserts
    // in the header check the four kinds.
    if (!gLodSelectorPool || size > LodSelectorRecordSize)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    return gLodSelectorPool->allocate(LodSelectorRecordSize);
}

void LodSelector::operator delete(void* p) noexcept
{
    if (!p) return;
    if (gLodSelectorPool)
        gLodSelectorPool->free(p);
    else
        KV_LOG_ERROR << "mem err";
}

// The language calls this form when a constructor throws after the nothrow new; it returns the
// record in the usual way.
void LodSelector::operator delete(void* p, const std::nothrow_t&) noexcept
{
    LodSelector::operator delete(p);
}

u32 LodSelector::release()
{
    // The acquire-release order lets the thread that drops the last reference see the other
    // threads' writes before it deletes the object.
    const u32 count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
}

IBase* LodSelector::queryInterface(u32 iid)
{
    if (iid == IBase::IID || iid == ILodSelector::IID || iid == ILodSelector::SecondIID) return this;
    return nullptr;
}

void LodSelector::parsePath(ILodPathTemplate* t)
{
    steps.clear();
    stepNames.clear();
    if (!t) return;
    std::string text = t->getPath();
    while (!text.empty())
    {
        if (text[0] == '/') text.erase(0, 1);
        const std::size_t slash = text.find('/');
        const std::string element = text.substr(0, slash);
        // The slash stays at the front of the rest and the next turn drops it, so "../Turret" and
        // "/../Turret" both give Parent, then ChildByName with the name "Turret".
        text.erase(0, slash == std::string::npos ? text.size() : slash);
        if (element == "..")
            steps.push_back(LodPathStep::Parent);
        else if (element == "child")
            steps.push_back(LodPathStep::FirstChild);
        else if (element == "sibling")
            steps.push_back(LodPathStep::Sibling);
        else
        {
            steps.push_back(LodPathStep::ChildByName);
            stepNames.push_back(element);
        }
    }
}

IObject* LodSelector::walkPath(IBase* lodObject)
{
    // An empty path has no steps, so the LOD object itself is the target.
    IObject* o = queryInterfaceAs<IObject>(lodObject);
    std::size_t nameIndex = 0;
    for (u32 step : steps)
    {
        if (!o) return nullptr;
        switch (step)
        {
        case LodPathStep::Parent:
            o = o->getParent();
            break;
        case LodPathStep::FirstChild:
            o = o->getFirstChild();
            break;
        case LodPathStep::Sibling:
            o = o->getNextSibling();
            break;
        default:
        {
            // Only by-name steps advance nameIndex: in "../a/child/b", the fourth step takes the
            // second name, b.
            const std::string& wanted = nameIndex < stepNames.size() ? stepNames[nameIndex] : std::string();
            ++nameIndex;
            // When no child matches, the loop ends with o null, which the next step or the caller
            // turns into a null target.
            for (o = o->getFirstChild(); o; o = o->getNextSibling())
            {
                IObjectTemplate* t = o->getTemplate();
                if (compareNoCase(t ? t->getName() : std::string(), wanted) == 0) break;
            }
            break;
        }
        }
    }
    return o;
}

u32 LodSelector::getLodLevel(IBase* lodObject)
{
    if (walking)
    {
        if (!loopReported)
            KV_LOG_AT(LogWarning)
                << "LOD selector path passes through its own LOD object; level 0 is used there";
        loopReported = true;
        return 0;
    }
    // The flag also covers computeLevel, because that calls into the target for its position and
    // radius.
    walking = true;
    IObject* target = walkPath(lodObject);
    const u32 level = target ? computeLevel(target) : 0;
    walking = false;
    return level;
}

// ---- the four kinds ----

void DistanceLodSelector::init(IDistanceSelectorTemplate* t)
{
    parsePath(t);
    thresholds.clear();
    // The level count is one more than the number of thresholds: three distances make four levels,
    // read here as indices 0 to 2.
    for (i32 i = 0; i < t->getLodLevelCount() - 1; ++i)
    {
        // Squared once here, 10 and 20 become 100 and 400, ready to compare with squared distances
        // without a square root.
        const float d = t->getLodDistance(i);
        thresholds.push_back(d * d);
    }
}

u32 DistanceLodSelector::computeLevel(IObject* target)
{
    return target ? lodLevelOf(thresholds, lodSquaredDistance(target, true)) : 0;
}

void CompareLodSelector::init(ICompareSelectorTemplate* t)
{
    compareValue = 0.0f;
    parsePath(t);
    thresholds.clear();
    for (i32 i = 0; i < t->getLodLevelCount() - 1; ++i)
    {
        // Only the comparisons are squared: a template value of 3 becomes 9, while computeLevel
        // uses the compare value as it was set.
        const float v = t->getLodComparison(i);
        thresholds.push_back(v * v);
    }
}

u32 CompareLodSelector::computeLevel(IObject*)
{
    return lodLevelOf(thresholds, compareValue);
}

void DistCompareLodSelector::init(IDistCompareSelectorTemplate* t)
{
    compareValue = 0.0f;
    maxDistance = t->getMaxDistance();
    parsePath(t);
    thresholds.clear();
    // Unlike CompareLodSelector, this kind copies the comparisons unsquared.
    for (i32 i = 0; i < t->getLodLevelCount() - 1; ++i)
        thresholds.push_back(t->getLodComparison(i));
}

// The switch case comes first and so ignores the distance limit. It also treats equality
// differently: a compare value of exactly 0.5 gives level 1, where lodLevelOf would give 0.
u32 DistCompareLodSelector::computeLevel(IObject* target)
{
    // A single threshold of 0.5 is an on/off switch (a vehicle's inside view).
    if (thresholds.size() == 1 && thresholds[0] == 0.5f) return compareValue < 0.5f ? 0 : 1;
    if (maxDistance > 0.0f && target && lodSquaredDistance(target, false) > maxDistance) return 0;
    return lodLevelOf(thresholds, compareValue);
}

void DistCompareLodSelector2::init(IDistCompareSelector2Template* t)
{
    parsePath(t);
    destroyed = false;
    hasDestroyedLod = t->hasDestroyedLod();
    // A selector made while the world is drawn ends distance selection for that drawing.
    worldDrawInProgress = 0;
    thresholds.clear();
    for (i32 i = 0; i < t->getLodLevelCount() - 1; ++i)
    {
        const float d = t->getLodDistance(i);
        thresholds.push_back(d * d);
    }
}

u32 DistCompareLodSelector2::computeLevel(IObject* target)
{
    // Tested first, so outside the drawing even a destroyed object gets level 0.
    if (worldDrawInProgress == 0) return 0;
    // Two distances give the ordinary levels 0 to 2, so the destroyed level is 3.
    if (destroyed && hasDestroyedLod) return u32(thresholds.size()) + 1;
    return target ? lodLevelOf(thresholds, lodSquaredDistance(target, false)) : 0;
}
} // namespace vesk::tyr3::world
