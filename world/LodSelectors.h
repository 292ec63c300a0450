// The four selector kinds that LOD selector templates make, and the pool they live in.
// A selector copies its thresholds from its template when it is made and then, on every
// call, walks its path from the LOD object to the measured object and applies its rule:
//
//   DistanceLodSelector       level by squared camera distance (less the object's radius)
//   CompareLodSelector        level by the compare value against squared comparisons
//   DistCompareLodSelector    level by the compare value within a maximum distance, else 0
//   DistCompareLodSelector2   level by squared distance while the world is drawn, plus a
//                             destroyed level after the last one; 0 outside the drawing
//
// Squared distances are scaled by lodObjectDistanceLodFactor and by the square of the
// current render view's field of view (radians). Selectors are made only by templates.
#pragma once

#include "world/LodInterfaces.h"

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world
{
// The pool of selector records, made by the world module's start-up.
bool createLodSelectorPool();
void releaseLodSelectorPool();
MemoryPool* lodSelectorPool();

// Path step codes.
namespace LodPathStep
{
constexpr u32 Parent = 0;
constexpr u32 FirstChild = 1;
constexpr u32 Sibling = 2;
constexpr u32 ChildByName = 3;
} // namespace LodPathStep

// The number of entries of the ascending list below x: the index of the first entry not
// less than x (an entry equal to x gives its own index, the nearer level).
u32 lodLevelOf(const std::vector<float>& ascending, float x);
// The squared distance from the manager's camera object to the target, less its squared
// radius when asked (and when the radius is known), times the factor and the square of
// the current view's field of view.
float lodSquaredDistance(IObject* target, bool lessRadius);

class LodSelector : public ILodSelector
{
public:
    LodSelector(const LodSelector&) = delete;
    LodSelector& operator=(const LodSelector&) = delete;

    // From the selector pool; null ("mem err") without one.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    u32 addRef() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    u32 release() override;
    // 1, 50402 and 50406.
    IBase* queryInterface(u32 iid) override;
    u32 getLodLevel(IBase* lodObject) override;
    void setCompareValue(float) override {}
    float getCompareValue() override { return 0.0f; }

    // Fills the steps and by-name step names from the template's path.
    void parsePath(ILodPathTemplate* t);
    const std::vector<u32>& getSteps() const { return steps; }
    const std::vector<std::string>& getStepNames() const { return stepNames; }
    const std::vector<float>& getThresholds() const { return thresholds; }

protected:
    LodSelector() = default;
    ~LodSelector() override = default;

    // The object the path leads to from the LOD object; null when a step finds nothing.
    IObject* walkPath(IBase* lodObject);

    std::vector<u32> steps;
    std::vector<std::string> stepNames;
    std::vector<float> thresholds;

private:
    std::atomic<u32> refCount{1};
    // Set while the path is walked: a path that passes through its own LOD object asks this
    // selector again, which then answers level 0 instead of walking for ever.
    bool walking = false;
    bool loopReported = false;
};

class DistanceLodSelector final : public LodSelector
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::Distance;
    void init(IDistanceSelectorTemplate* t);
    u32 getClassId() override { return ClassId; }
    u32 computeLevel(IObject* target) override;
};

class CompareLodSelector final : public LodSelector
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::Compare;
    void init(ICompareSelectorTemplate* t);
    u32 getClassId() override { return ClassId; }
    u32 computeLevel(IObject* target) override;
    void setCompareValue(float value) override { compareValue = value; }
    float getCompareValue() override { return compareValue; }

private:
    float compareValue = 0.0f;
};

class DistCompareLodSelector final : public LodSelector
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::DistCompare;
    void init(IDistCompareSelectorTemplate* t);
    u32 getClassId() override { return ClassId; }
    u32 computeLevel(IObject* target) override;
    void setCompareValue(float value) override { compareValue = value; }
    float getCompareValue() override { return compareValue; }

private:
    float compareValue = 0.0f;
    float maxDistance = 0.0f;
};

class DistCompareLodSelector2 final : public LodSelector
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::DistCompare2;
    void init(IDistCompareSelector2Template* t);
    u32 getClassId() override { return ClassId; }
    u32 computeLevel(IObject* target) override;
    void setDestroyed(bool on) override { destroyed = on; }
    bool isDestroyed() override { return destroyed; }

private:
    bool destroyed = false;
    bool hasDestroyedLod = false;
};

// Every selector record of the pool has this size.
constexpr u32 LodSelectorRecordSize = 160;
static_assert(sizeof(DistanceLodSelector) <= LodSelectorRecordSize);
static_assert(sizeof(CompareLodSelector) <= LodSelectorRecordSize);
static_assert(sizeof(DistCompareLodSelector) <= LodSelectorRecordSize);
static_assert(sizeof(DistCompareLodSelector2) <= LodSelectorRecordSize);
} // namespace vesk::tyr3::world
