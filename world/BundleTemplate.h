// The Bundle template (type "Bundle", class 38001, "vesk.tyr3.world.ObjectTemplate.Bundle"):
// a SimpleObject template with an ordered list of child entries, each naming another
// template and placing the child. Every Bundle object built from it makes one child per
// entry (createChildren). Level scripts fill the list through the "ObjectTemplate"
// console while the bundle is the active template:
//
//   ObjectTemplate.create Bundle tank
//   ObjectTemplate.addTemplate tank_turret      rem the new entry becomes the active child
//   ObjectTemplate.setPosition 0/1.5/0.2
//   ObjectTemplate.setRotation 90/0/0
//
// The active child index and the counter of numbered template variants are shared by
// every Bundle template of the process.
#pragma once

#include "world/SimpleObjectTemplate.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::world
{
// One child of a bundle: the child's template name and its placement in the bundle.
struct BundleChildEntry
{
    // Derived templates keep records of their own with more fields.
    virtual ~BundleChildEntry() = default;

    std::string templateName;
    // Written back when not -1; overrides the input id the bundle hands on.
    i32 inputId = -1;
    // Above 0: the child's template is one of the numbered variants name1 .. nameN.
    i32 randomGeometries = -1;
    // Rows right, up, forward, then the position.
    Mat4 localMatrix = Mat4::identity();
};

// The child list of a bundle template, as objects and other templates see it.
class IBundleChildList : public IBase
{
public:
    static constexpr u32 IID = 50021;

    // Appends an entry (input id -1, no variants, identity placement); it becomes the
    // active child. Answers its index.
    virtual i32 addChildEntry(const std::string& name) = 0;
    // Later entries move down one; nothing for an index out of range.
    virtual void removeChildEntry(i32 index) = 0;
    virtual i32 getChildCount() = 0;
    virtual void setChildMatrix(const Mat4& matrix, i32 index) = 0;
    // Empty for an index out of range.
    virtual std::string getChildName(i32 index) = 0;
    // The shared identity for an index out of range.
    virtual const Mat4& getChildMatrix(i32 index) = 0;

protected:
    ~IBundleChildList() override = default;
};

// The child the console's index-taking members act on when no index is given.
i32 bundleActiveChildIndex();
void setBundleActiveChildIndex(i32 index);
// The counter that picks numbered variants (1 at start); tests put it back.
i32 bundleVariantCounter();
void setBundleVariantCounter(i32 value);

class BundleTemplate : public SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38001;

    BundleTemplate() = default;

    // 50021: the child list; the rest as every template.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : SimpleObjectTemplate::castTo(classId);
    }
    // A Bundle object with its children; null when the world object pool gives no block.
    IObject* createObject() override;

    // Makes, attaches, places and initialises one object per entry under bundleObject.
    // A child whose template is missing is logged and left out.
    virtual void createChildren(IObject* bundleObject);
    // The lines that add one entry back (template, input id, variants, placement).
    virtual void appendChildLines(const BundleChildEntry& entry, std::string& text);
    // SimpleObject lines, then the child lines between two "rem" rulers.
    void appendScript(std::string& text) override;
    // Derived templates' lines that must come before the child lines (a skeleton the
    // children bind to); nothing here.
    virtual void appendBeforeChildren(std::string&) {}
    // Derived templates' settings of child index, written right after its lines so that
    // the last-added-child rule gives them the same child when read back; nothing here.
    virtual void appendChildSettings(i32, std::string&) {}

    // Appends a record from makeChildEntry; it becomes the active child.
    virtual i32 addChildEntry(const std::string& name);
    void removeChildEntry(i32 index);
    i32 getChildCount() const { return i32(children.size()); }
    // Null for an index out of range.
    BundleChildEntry* getChildEntry(i32 index);
    void setChildMatrix(const Mat4& matrix, i32 index);
    std::string getChildName(i32 index);
    const Mat4& getChildMatrix(i32 index);
    void setChildPosition(const Vec3& position, i32 index);
    // Zero for an index out of range.
    Vec3 getChildPosition(i32 index);
    // Replaces the rotation by yaw, pitch and roll (degrees); the position stays.
    void setChildRotation(const Vec3& angles, i32 index);
    // (yaw, pitch, roll) in degrees; zero for an index out of range.
    Vec3 getChildRotation(i32 index);
    void setChildRandomGeometries(i32 count, i32 index);
    void setChildInputId(i32 inputId, i32 index);
    // Makes the index the active child when it is in range.
    virtual void setActiveChild(i32 index);
    void clearChildren();
    // "index name" per entry, one line each.
    std::string listChildren() const;
    bool getExplodePartAtDestroy() const { return explodePartAtDestroy; }
    void setExplodePartAtDestroy(bool on) { explodePartAtDestroy = on; }
    IBundleChildList* getChildList() { return &childList; }

protected:
    ~BundleTemplate() override = default;

    // A new, empty child record.
    virtual std::unique_ptr<BundleChildEntry> makeChildEntry()
    {
        return std::make_unique<BundleChildEntry>();
    }

private:
    // The child-list interface: forwards to the template.
    class ChildList final : public IBundleChildList
    {
    public:
        explicit ChildList(BundleTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        i32 addChildEntry(const std::string& name) override { return owner.addChildEntry(name); }
        void removeChildEntry(i32 index) override { owner.removeChildEntry(index); }
        i32 getChildCount() override { return owner.getChildCount(); }
        void setChildMatrix(const Mat4& m, i32 index) override { owner.setChildMatrix(m, index); }
        std::string getChildName(i32 index) override { return owner.getChildName(index); }
        const Mat4& getChildMatrix(i32 index) override { return owner.getChildMatrix(index); }

    private:
        BundleTemplate& owner;
    };

    std::vector<std::unique_ptr<BundleChildEntry>> children;
    bool explodePartAtDestroy = false;
    ChildList childList{*this};
};
} // namespace vesk::tyr3::world
