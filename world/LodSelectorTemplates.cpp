/*
 * Holds the value list shared by the selector template kinds, their script text and the making of
 * their selectors. Values enter through insertValue in ascending order, and a selector's init
 * copies them, so later changes to a template do not reach selectors already made. Each kind
 * builds its lines in scriptText, and printScript sends that text to the stream.
 */
#include "world/LodSelectorTemplates.h"

#include "foundation/ClassRegistry.h"
#include "foundation/FloatText.h"
#include "world/LodSelectors.h"
#include "world/ObjectTemplate.h"
#include "world/WorldConsoleModule.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldClasses, DistanceSelectorTemplate, DistanceSelectorTemplate::ClassId,
                  "vesk.tyr3.world.LodSelectorTemplate.DistanceSelector");
KV_REGISTER_CLASS(worldClasses, CompareSelectorTemplate, CompareSelectorTemplate::ClassId,
                  "vesk.tyr3.world.LodSelectorTemplate.CompareSelector");
KV_REGISTER_CLASS(worldClasses, DistCompareSelectorTemplate, DistCompareSelectorTemplate::ClassId,
                  "vesk.tyr3.world.LodSelectorTemplate.DistCompareSelector");
KV_REGISTER_CLASS(worldClasses, DistCompareSelector2Template, DistCompareSelector2Template::ClassId,
                  "vesk.tyr3.world.LodSelectorTemplate.DistCompareSelector2");

constexpr const char* LodCrLf = "\r\n";

// "LodSelectorTemplate.<member> <value>" and the line end.
void appendLodValueLine(std::string& text, const char* member, float value, const char* end)
{
    text += "LodSelectorTemplate.";
    text += member;
    text += ' ';
    appendFloatText(text, value);
    text += end;
}

// The blank lines, the comment and the create line (LF ends) of the two later kinds.
void appendLodKindHeader(std::string& text, const char* kind, const std::string& name)
{
    text += "\n\nrem *** " + name + " ***\n";
    text += "LodSelectorTemplate.create ";
    text += kind;
    text += " " + name + "\n";
}

// A new selector of kind S initialised from the template; null without pool memory.
template <class S, class T> ILodSelector* makeLodSelector(T* t)
{
    // The nothrow form picks LodSelector's own operator new, so the object comes from the selector
    // pool. Its count starts at 1 and the caller owns that reference.
    S* s = new (std::nothrow) S();
    if (!s) return nullptr;
    s->init(t);
    return s;
}
} // namespace

template <class I> bool LodSelectorTemplateBase<I>::printScript(io::Stream* out)
{
    return writeScriptText(out, scriptText());
}

template <class I> void LodSelectorTemplateBase<I>::insertValue(float value)
{
    // With 10 and 30 stored, inserting 20 finds 30 as the first value not less than it and goes in
    // front, giving 10, 20, 30.
    values.insert(std::lower_bound(values.begin(), values.end(), value), value);
}

template <class I> float LodSelectorTemplateBase<I>::valueAt(i32 index) const
{
    // With three values, index 2 is the last valid one; -1 and 3 both give 0, which a caller
    // cannot tell from a stored 0.
    return index >= 0 && std::size_t(index) < values.size() ? values[std::size_t(index)] : 0.0f;
}

// The member bodies above are visible only in this source file, so these lines provide them to the
// other files that use the templates. A kind over a new interface needs its own line here.
template class LodSelectorTemplateBase<IDistanceSelectorTemplate>;
template class LodSelectorTemplateBase<ICompareSelectorTemplate>;
template class LodSelectorTemplateBase<IDistCompareSelectorTemplate>;
template class LodSelectorTemplateBase<IDistCompareSelector2Template>;

ILodSelector* DistanceSelectorTemplate::createSelector()
{
    return makeLodSelector<DistanceLodSelector>(static_cast<IDistanceSelectorTemplate*>(this));
}

std::string DistanceSelectorTemplate::scriptText()
{
    std::string text = "LodSelectorTemplate.create DistanceSelector " + name + LodCrLf;
    for (float d : values)
        appendLodValueLine(text, "addLodDistance", d, LodCrLf);
    return text;
}

ILodSelector* CompareSelectorTemplate::createSelector()
{
    return makeLodSelector<CompareLodSelector>(static_cast<ICompareSelectorTemplate*>(this));
}

std::string CompareSelectorTemplate::scriptText()
{
    std::string text = "LodSelectorTemplate.create CompareSelector " + name + LodCrLf;
    for (float v : values)
        appendLodValueLine(text, "addLodComparison", v, LodCrLf);
    return text;
}

ILodSelector* DistCompareSelectorTemplate::createSelector()
{
    return makeLodSelector<DistCompareLodSelector>(static_cast<IDistCompareSelectorTemplate*>(this));
}

// In this kind the list holds comparisons and the distance is the single maxDistance;
// DistCompareSelector2Template has it the other way round.
std::string DistCompareSelectorTemplate::scriptText()
{
    std::string text;
    appendLodKindHeader(text, "DistCompareSelector", name);
    // Zero is the default, and the selector applies a limit only above zero, so leaving the line
    // out loses nothing.
    if (maxDistance != 0.0f) appendLodValueLine(text, "addLodDistance", maxDistance, LodCrLf);
    for (float v : values)
        appendLodValueLine(text, "addLodComparison", v, LodCrLf);
    return text;
}

ILodSelector* DistCompareSelector2Template::createSelector()
{
    return makeLodSelector<DistCompareLodSelector2>(static_cast<IDistCompareSelector2Template*>(this));
}

std::string DistCompareSelector2Template::scriptText()
{
    std::string text;
    appendLodKindHeader(text, "DistCompareSelector2", name);
    // The destroyed flag and the comparison are written only when they differ from false and 0,
    // the values a newly created template already has.
    if (destroyedLod) text += "LodSelectorTemplate.hasDestroyedLod 1\n";
    for (float d : values)
        appendLodValueLine(text, "addLodDistance", d, LodCrLf);
    // Line ends are mixed within this script: the header, the destroyed flag and this line end in
    // LF, the distances in CRLF.
    if (comparison != 0.0f) appendLodValueLine(text, "addLodComparison", comparison, "\n");
    return text;
}
} // namespace vesk::tyr3::world
