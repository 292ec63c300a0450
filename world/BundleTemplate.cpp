/*
 * Keeps the ordered child entries and turns them into objects, script lines and answers for the
 * console. createObject makes a Bundle whose constructor calls back into createChildren, so nested
 * bundles are built depth first. Access by index goes through getChildEntry, the one range check,
 * which turns a bad index into a no-op or a neutral value. appendScript relies on each added entry
 * becoming the active child, so the order of its lines matters.
 */
#include "world/BundleTemplate.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"
#include "world/Bundle.h"
#include "world/ObjectRotation.h"
#include "world/ObjectTemplateManager.h"
#include "world/TemplateScriptText.h"
#include "world/WorldConsoleModule.h"

#include <new>

namespace vesk::tyr3::world
{
namespace
{
KV_REGISTER_CLASS(worldTemplateClasses, BundleTemplate, BundleTemplate::ClassId,
                  "vesk.tyr3.world.ObjectTemplate.Bundle");

i32 gBundleActiveChildIndex = 0;
// Incremented before use: starting from 1, an entry with 3 variants picks 2, 3, 1, 2 as long as no
// other entry moves the counter in between.
i32 gBundleVariantCounter = 1;

constexpr const char* BundleRuler = "rem -------------------------------------\n";
} // namespace

i32 bundleActiveChildIndex()
{
    return gBundleActiveChildIndex;
}
void setBundleActiveChildIndex(i32 index)
{
    gBundleActiveChildIndex = index;
}
i32 bundleVariantCounter()
{
    return gBundleVariantCounter;
}
void setBundleVariantCounter(i32 value)
{
    gBundleVariantCounter = value;
}

IBase* BundleTemplate::queryInterface(u32 iid)
{
    // addRef and release on this pointer go to the template, so a reference held on the list
    // counts as one on the template.
    if (iid == IBundleChildList::IID) return &childList;
    return SimpleObjectTemplate::queryInterface(iid);
}

IObject* BundleTemplate::createObject()
{
    return new (std::nothrow) Bundle(this);
}

void BundleTemplate::createChildren(IObject* bundleObject)
{
    if (!bundleObject) return;
    ObjectTemplateManager* templates = objectTemplateManager();
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const BundleChildEntry& entry = *children[i];
        IObjectTemplate* t = nullptr;
        if (templates && entry.randomGeometries <= 0)
            t = templates->findTemplate(entry.templateName);
        else if (templates)
        {
            // The wrap also covers a counter left high by another entry: at 7 with 3 variants it
            // becomes 8, exceeds 3 and restarts at 1.
            if (++gBundleVariantCounter > entry.randomGeometries) gBundleVariantCounter = 1;
            t = templates->findTemplate(entry.templateName + std::to_string(gBundleVariantCounter));
        }
        if (!t)
        {
            KV_LOG_ERROR << getName() << " addBundleChilds() template not found:" << entry.templateName;
            // Skipping still advances i, so the children after a missing one keep the index of
            // their own entry.
            continue;
        }
        IObject* child = t->createObject();
        if (!child) continue;
        // Indexes beyond the 8-bit range are kept out of reach of the index lookups.
        child->setChildIndex(i < 128 ? i8(i) : i8(-1));
        bundleObject->addChild(child);
        child->setLocalMatrix(entry.localMatrix);
        // Comes last, so that the child's init runs with its parent and its placement already set.
        child->init();
    }
}

void BundleTemplate::appendChildLines(const BundleChildEntry& entry, std::string& text)
{
    // Must be the first line of the entry: reading it back makes the new entry the active child,
    // which the following lines address without giving an index.
    appendTextLine(text, "ObjectTemplate.addTemplate ", entry.templateName);
    if (entry.inputId != -1) appendIntLine(text, "ObjectTemplate.setInputId ", entry.inputId);
    // Kept so that a saved bundle picks among the same variants.
    if (entry.randomGeometries != -1)
        appendIntLine(text, "ObjectTemplate.setRandomGeometries ", entry.randomGeometries);
    const Vec3 position = entry.localMatrix.rows[3].xyz();
    // Leaving the line out is enough for a position near zero, because an entry read back starts
    // with the identity matrix.
    if (isOutsideTolerance(position))
        appendVectorLine(text, "ObjectTemplate.setPosition ",
                         Vec3(roundToThousandth(position.x), roundToThousandth(position.y),
                              roundToThousandth(position.z)));
    const Vec3 angles = Math::matrixToYawPitchRoll(entry.localMatrix);
    if (isOutsideTolerance(angles))
        appendVectorLine(
            text, "ObjectTemplate.setRotation ",
            Vec3(roundToThousandth(angles.x), roundToThousandth(angles.y), roundToThousandth(angles.z)));
}

void BundleTemplate::appendScript(std::string& text)
{
    SimpleObjectTemplate::appendScript(text);
    if (explodePartAtDestroy) appendFlagLine(text, "ObjectTemplate.setExplodePartAtDestroy ");
    appendBeforeChildren(text);
    if (children.empty()) return;
    text += BundleRuler;
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        appendChildLines(*children[i], text);
        appendChildSettings(i32(i), text);
    }
    text += BundleRuler;
}

i32 BundleTemplate::addChildEntry(const std::string& name)
{
    // The list owns each record through a pointer, so a record stays at its address while the
    // vector grows; removing the entry or clearing the list destroys it.
    std::unique_ptr<BundleChildEntry> entry = makeChildEntry();
    entry->templateName = name;
    children.push_back(std::move(entry));
    gBundleActiveChildIndex = i32(children.size()) - 1;
    return gBundleActiveChildIndex;
}

BundleChildEntry* BundleTemplate::getChildEntry(i32 index)
{
    // The lower bound is tested before the conversion to size_t, which would turn -1 into a huge
    // index.
    return index >= 0 && index < i32(children.size()) ? children[std::size_t(index)].get() : nullptr;
}

void BundleTemplate::removeChildEntry(i32 index)
{
    if (!getChildEntry(index)) return;
    children.erase(children.begin() + index);
}

void BundleTemplate::setChildMatrix(const Mat4& matrix, i32 index)
{
    if (BundleChildEntry* e = getChildEntry(index)) e->localMatrix = matrix;
}

std::string BundleTemplate::getChildName(i32 index)
{
    BundleChildEntry* e = getChildEntry(index);
    return e ? e->templateName : std::string();
}

const Mat4& BundleTemplate::getChildMatrix(i32 index)
{
    BundleChildEntry* e = getChildEntry(index);
    // The reference points into the entry itself, so it follows later changes of the matrix and
    // must not be kept beyond the entry's removal.
    return e ? e->localMatrix : Mat4::identity();
}

void BundleTemplate::setChildPosition(const Vec3& position, i32 index)
{
    // Replaces the whole fourth row, with w at 1; the three rotation rows stay as they are.
    if (BundleChildEntry* e = getChildEntry(index)) e->localMatrix.rows[3] = Vec4(position, 1.0f);
}

Vec3 BundleTemplate::getChildPosition(i32 index)
{
    BundleChildEntry* e = getChildEntry(index);
    return e ? e->localMatrix.rows[3].xyz() : Vec3();
}

void BundleTemplate::setChildRotation(const Vec3& angles, i32 index)
{
    if (BundleChildEntry* e = getChildEntry(index)) setObjectRotation(e->localMatrix, angles);
}

Vec3 BundleTemplate::getChildRotation(i32 index)
{
    BundleChildEntry* e = getChildEntry(index);
    // The angles are worked out from the matrix, not stored, so they may differ from the ones set
    // while describing the same rotation.
    return e ? Math::matrixToYawPitchRoll(e->localMatrix) : Vec3();
}

void BundleTemplate::setChildRandomGeometries(i32 count, i32 index)
{
    if (BundleChildEntry* e = getChildEntry(index)) e->randomGeometries = count;
}

void BundleTemplate::setChildInputId(i32 inputId, i32 index)
{
    if (BundleChildEntry* e = getChildEntry(index)) e->inputId = inputId;
}

void BundleTemplate::setActiveChild(i32 index)
{
    if (getChildEntry(index)) gBundleActiveChildIndex = index;
}

void BundleTemplate::clearChildren()
{
    // The shared active child index keeps its value; the next addChildEntry sets it to 0.
    children.clear();
}

std::string BundleTemplate::listChildren() const
{
    std::string text;
    for (std::size_t i = 0; i < children.size(); ++i)
        text += std::to_string(i) + " " + children[i]->templateName + "\n";
    return text;
}
} // namespace vesk::tyr3::world
