/*
 * Answers the plan builders' questions about an AI object's template settings. Lookups go through
 * two templatePlugIn helpers: the form taking a part steps to the part's entry and hands over to
 * the form taking an object, which walks unit, template and plug-in and stops at the first null.
 * The functions built on them differ in the plug-in kind, the field they read and the default for
 * null, so a builder can call them without checking the links first.
 */
#include "ai/planbuilders/FireBuilderParts.h"

#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiPlugInInstance.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/CoverPlugIn.h"

namespace vesk::tyr3::ai
{
namespace
{
// PlugIn and kind have to name the same plug-in: dynamic_cast turns a mismatch into null, and the
// caller then sees its default instead of an error.
template <class PlugIn> const PlugIn* templatePlugIn(const AiUnitEntry* object, AiPlugInType kind)
{
    const AiUnit* unit = object ? object->getUnit() : nullptr;
    const AITemplate* t = unit ? unit->getAITemplate() : nullptr;
    return t ? dynamic_cast<const PlugIn*>(t->getPlugIn(kind)) : nullptr;
}

template <class PlugIn> const PlugIn* templatePlugIn(const AiPlugInComponent* part, AiPlugInType kind)
{
    // The static_cast is unchecked, so a part passed here must belong to an AiUnitEntry.
    return part ? templatePlugIn<PlugIn>(static_cast<const AiUnitEntry*>(part->getEntry()), kind) : nullptr;
}

// Covers a null plug-in and a bad index in one test; with 3 faces, 0 to 2 pass while -1 and 3
// fail.
bool validPoint(const CoverPlugIn* cover, i32 k)
{
    return cover && k >= 0 && k < cover->getFaceCount();
}
} // namespace

i32 partVehicleNumber(const AiPlugInComponent* mobilePart)
{
    const auto* m = templatePlugIn<MobilePlugIn>(mobilePart, AiPlugInType::Mobile);
    return m ? m->vehicleNumber : -1;
}

f32 partMaxSpeed(const AiPlugInComponent* mobilePart)
{
    const auto* m = templatePlugIn<MobilePlugIn>(mobilePart, AiPlugInType::Mobile);
    return m ? m->maxSpeed : 0.0f;
}

u32 partDriveMask(const AiPlugInComponent* controlPart)
{
    const auto* c = templatePlugIn<ControlInfoPlugIn>(controlPart, AiPlugInType::ControlInfo);
    return c ? c->getDriveControlMask() : 0;
}

u32 partAimMask(const AiPlugInComponent* controlPart)
{
    const auto* c = templatePlugIn<ControlInfoPlugIn>(controlPart, AiPlugInType::ControlInfo);
    return c ? c->getAimControlMask() : 0;
}

u32 partLookMask(const AiPlugInComponent* controlPart)
{
    const auto* c = templatePlugIn<ControlInfoPlugIn>(controlPart, AiPlugInType::ControlInfo);
    return c ? c->getLookControlMask() : 0;
}

bool partLookSeparate(const AiPlugInComponent* controlPart)
{
    const auto* c = templatePlugIn<ControlInfoPlugIn>(controlPart, AiPlugInType::ControlInfo);
    return c && c->lookHorizontalControl != c->driveTurnControl;
}

i32 coverPointCount(const AiUnitEntry* object)
{
    const auto* c = templatePlugIn<CoverPlugIn>(object, AiPlugInType::Cover);
    return c ? c->getFaceCount() : 0;
}

Vec3 coverPointPosition(const AiUnitEntry* object, i32 k)
{
    const auto* c = templatePlugIn<CoverPlugIn>(object, AiPlugInType::Cover);
    // The face getter answers a pointer, so the index is checked before the result is
    // dereferenced.
    return validPoint(c, k) ? *c->getFaceCentre(k) : Vec3();
}

Vec3 coverPointDirection(const AiUnitEntry* object, i32 k)
{
    const auto* c = templatePlugIn<CoverPlugIn>(object, AiPlugInType::Cover);
    return validPoint(c, k) ? *c->getFaceNormal(k) : Vec3();
}

// coverSpot reads this value when the threat lies toward its side vector, and value B otherwise.
f32 partCoverValueA(const AiPlugInComponent* coverPart, i32 k)
{
    const auto* c = templatePlugIn<CoverPlugIn>(coverPart, AiPlugInType::Cover);
    return validPoint(c, k) ? c->getFaceRightExtent(k) : 0.0f;
}

f32 partCoverValueB(const AiPlugInComponent* coverPart, i32 k)
{
    const auto* c = templatePlugIn<CoverPlugIn>(coverPart, AiPlugInType::Cover);
    return validPoint(c, k) ? c->getFaceLeftExtent(k) : 0.0f;
}

i32 partCombatType(const AiPlugInComponent* physicalPart)
{
    const auto* p = templatePlugIn<PhysicalPlugIn>(physicalPart, AiPlugInType::Physical);
    return p ? i32(p->getStrType()) : i32(CSTInfantry);
}

bool alwaysTargetsSoldier(const AiUnitEntry* object)
{
    const auto* u = templatePlugIn<UnitPlugIn>(object, AiPlugInType::Unit);
    return u && u->alwaysTargetSoldier;
}

f32 coverValueOf(const AiUnitEntry* object)
{
    const auto* c = templatePlugIn<CoverPlugIn>(object, AiPlugInType::Cover);
    // One value for the whole object, unlike the extents, which belong to a single point.
    return c ? c->coverValue : 0.0f;
}
} // namespace vesk::tyr3::ai
