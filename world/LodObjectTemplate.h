// The LOD object template (type "LodObject", class 38055,
// "vesk.tyr3.world.ObjectTemplate.LodObject"): a Bundle template whose child entries are
// the levels of detail, in order, plus the name of the selector template its objects make
// their selector from. Scripts fill it like a bundle:
//
//   ObjectTemplate.create LodObject tank_lod
//   ObjectTemplate.addTemplate tank_detailed     rem level 0
//   ObjectTemplate.addTemplate tank_simple       rem level 1
//   ObjectTemplate.addTemplate tank_box          rem level 2
//   ObjectTemplate.lodSelector Tank
#pragma once

#include "world/BundleTemplate.h"
#include "world/LodInterfaces.h"

namespace vesk::tyr3::world
{
class LodObjectTemplate final : public BundleTemplate
{
public:
    static constexpr u32 ClassId = TemplateClassId::LodObject;

    LodObjectTemplate() = default;

    // 1 and 50020: the template; 0x3709a4ff: its script writer; 50401: its LOD part. Not
    // the bundle child list (50021): the bundle console reaches it through castTo.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A LodObject with one level per child entry and its selector; null without memory.
    IObject* createObject() override;
    // Nothing: createObject makes the levels.
    void createChildren(IObject*) override {}
    // The bundle lines, then "ObjectTemplate.lodSelector" (also when it is empty).
    void appendScript(std::string& text) override;

    void setLodSelector(const std::string& name) { lodSelector = name; }
    const std::string& getLodSelector() const { return lodSelector; }
    i32 getChildInputId(u32 index);

private:
    ~LodObjectTemplate() override = default;

    class LodPart final : public ILodObjectTemplate
    {
    public:
        explicit LodPart(LodObjectTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void setLodSelector(const std::string& name) override { owner.setLodSelector(name); }
        const std::string& getLodSelector() override { return owner.lodSelector; }
        u32 getChildCount() override { return u32(owner.BundleTemplate::getChildCount()); }
        i32 getChildInputId(u32 index) override { return owner.getChildInputId(index); }

    private:
        LodObjectTemplate& owner;
    };

    std::string lodSelector;
    LodPart lodPart{*this};
};
} // namespace vesk::tyr3::world
