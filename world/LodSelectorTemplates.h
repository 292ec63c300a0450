// The four LOD selector template classes (registry names
// "vesk.tyr3.world.LodSelectorTemplate.<kind>"): the named, shared settings from which LOD
// objects make their selectors. Each keeps its thresholds in ascending order (equal values
// are all kept, the newest first), a path to the measured object, and writes itself back as
// "LodSelectorTemplate" script lines:
//
//   DistanceSelector       distances                    -> DistanceLodSelector
//   CompareSelector        comparison values            -> CompareLodSelector
//   DistCompareSelector    comparisons, one max distance -> DistCompareLodSelector
//   DistCompareSelector2   distances, one comparison,   -> DistCompareLodSelector2
//                          a destroyed level
#pragma once

#include "world/IObject.h"
#include "world/LodInterfaces.h"

#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::world
{
// The prefix of the registry names; the script type name follows it.
inline constexpr const char* LodSelectorTemplateRegistryPrefix = "vesk.tyr3.world.LodSelectorTemplate.";

// The fields and operations every kind shares, over the kind's own interface I.
template <class I> class LodSelectorTemplateBase : public RefCounted<I>
{
public:
    // 1, 2, 50403, 50407 and the kind's id: the template; 0x3709a4ff: its script writer.
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IBase::IID || iid == NamedTemplateIID || iid == ILodSelectorTemplate::IID ||
            iid == ILodPathTemplate::IID || iid == I::IID)
            return this;
        if (iid == IConScriptWriter::IID) return &writer;
        return nullptr;
    }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    void setPath(const std::string& p) override { path = p; }
    const std::string& getPath() override { return path; }
    i32 getLodLevelCount() override { return i32(values.size()) + 1; }

    // The template's own script lines; true when the stream took every byte.
    bool printScript(io::Stream* out);
    virtual std::string scriptText() = 0;
    const std::vector<float>& getValues() const { return values; }

protected:
    // Keeps the list ascending; an equal value goes ahead of the ones already there.
    void insertValue(float value);
    // Entry index of the ascending list; 0 for an index out of range.
    float valueAt(i32 index) const;

    std::string name;
    std::vector<float> values;
    std::string path;

private:
    ScriptWriterPart<LodSelectorTemplateBase> writer{*this};
};

class DistanceSelectorTemplate final : public LodSelectorTemplateBase<IDistanceSelectorTemplate>
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::DistanceTemplate;
    u32 getClassId() override { return ClassId; }
    ILodSelector* createSelector() override;
    void addLodDistance(float d) override { insertValue(d); }
    float getLodDistance(i32 index) override { return valueAt(index); }
    std::string scriptText() override;
};

class CompareSelectorTemplate final : public LodSelectorTemplateBase<ICompareSelectorTemplate>
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::CompareTemplate;
    u32 getClassId() override { return ClassId; }
    ILodSelector* createSelector() override;
    void addLodComparison(float v) override { insertValue(v); }
    float getLodComparison(i32 index) override { return valueAt(index); }
    std::string scriptText() override;
};

class DistCompareSelectorTemplate final : public LodSelectorTemplateBase<IDistCompareSelectorTemplate>
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::DistCompareTemplate;
    u32 getClassId() override { return ClassId; }
    ILodSelector* createSelector() override;
    void addLodComparison(float v) override { insertValue(v); }
    void addLodDistance(float d) override { maxDistance = d; }
    float getLodComparison(i32 index) override { return valueAt(index); }
    float getMaxDistance() override { return maxDistance; }
    std::string scriptText() override;

private:
    float maxDistance = 0.0f;
};

class DistCompareSelector2Template final : public LodSelectorTemplateBase<IDistCompareSelector2Template>
{
public:
    static constexpr u32 ClassId = LodSelectorClassId::DistCompare2Template;
    u32 getClassId() override { return ClassId; }
    ILodSelector* createSelector() override;
    void addLodComparison(float v) override { comparison = v; }
    void addLodDistance(float d) override { insertValue(d); }
    float getLodDistance(i32 index) override { return valueAt(index); }
    void setHasDestroyedLod(bool on) override { destroyedLod = on; }
    bool hasDestroyedLod() override { return destroyedLod; }
    float getComparison() override { return comparison; }
    std::string scriptText() override;

private:
    float comparison = 0.0f;
    bool destroyedLod = false;
};
} // namespace vesk::tyr3::world
