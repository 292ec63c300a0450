// Items: things a soldier can carry (pick-ups, kits, flags, hand firearms). The item
// template (type "Item", class 38034) gives its objects an item type, a team, the slot a
// holder should keep them in and a turn rate; a KVItem lying free in the level turns about
// its own up axis at yawSpeed degrees per second.
//
//   ObjectTemplate.create Item medkit
//   ObjectTemplate.yawSpeed 90
//   ObjectTemplate.team 2
//   auto* item = static_cast<KVItem*>(medkitTemplate->createObject());
//   item->onPickedUp(player, soldier);     // into the soldier's slots
#pragma once

#include "game/classes/GameClassIds.h"
#include "game/items/ItemInterfaces.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"

namespace kv::game
{
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u32;

// The item template part (50330) of a template class with itemIndex and itemType fields.
template <class Owner> class ItemTemplatePartOf final : public vesk::tyr3::world::IItemTemplate
{
public:
    explicit ItemTemplatePartOf(Owner& owner) : owner(owner) {}
    u32 addRef() override { return owner.addRef(); }
    u32 release() override { return owner.release(); }
    IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
    void setItemIndex(i32 index) override { owner.itemIndex = index; }
    i32 getItemIndex() override { return owner.itemIndex; }
    void setItemType(i32 type) override { owner.itemType = type; }
    i32 getItemType() override { return owner.itemType; }

private:
    Owner& owner;
};

class KVItemTemplate : public vesk::tyr3::world::BundleTemplate
{
public:
    static constexpr u32 ClassId = ClassIds::Item;

    KVItemTemplate() = default;

    // 50330: the item template part; the rest as every bundle template.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    vesk::tyr3::world::IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // A KVItem; null when the world object pool gives no block.
    vesk::tyr3::world::IObject* createObject() override;
    // The bundle lines, then the item settings that differ from their initial values.
    void appendScript(std::string& text) override;

    void setTeam(i32 value) { team = value; }
    i32 getTeam() const { return team; }
    void setTeamChange(bool on) { teamChange = on; }
    bool getTeamChange() const { return teamChange; }
    vesk::tyr3::world::IItemTemplate* getItemTemplatePart() { return &itemPart; }

    // Degrees per second while an item lies free.
    float yawSpeed = 1.0f;
    i32 itemIndex = -1;
    i32 itemType = -1;
    i32 team = -1;
    bool teamChange = false;

protected:
    ~KVItemTemplate() override = default;

    // The turn rate a new template of the class starts with (not written back).
    float initialYawSpeed = 1.0f;

private:
    ItemTemplatePartOf<KVItemTemplate> itemPart{*this};
};

// The item part of an object (IItem), or null.
vesk::tyr3::world::IItem* itemOf(vesk::tyr3::world::IObject* o);
// The item index a template asks for through its item template part; -1 without one.
i32 templateItemIndex(vesk::tyr3::world::IObjectTemplate* t);

class KVItem : public vesk::tyr3::world::Bundle
{
public:
    explicit KVItem(KVItemTemplate* t);

    // 50332: the item part; the rest as every bundle.
    IBase* queryInterface(u32 iid) override;
    // Turns a free item about its up axis by yawSpeed * dt degrees.
    void update(float dt, u32 mode) override;
    // The item networkable when the template names a networkable info.
    void createNetworkable() override;

    // ---- the item operations (also reached through the item part)
    virtual void onPickedUp(vesk::tyr3::IPlayer* player, vesk::tyr3::world::IObject* holder);
    virtual void onDropped(vesk::tyr3::world::IObject* holder);
    virtual bool enable();
    void disable();
    i32 getItemIndex() const { return itemTemplate->itemIndex; }
    virtual bool isReady() { return true; }

    bool isEnabled() const { return enabled; }
    // Only when the template allows team changes.
    void setTeam(i32 team);
    i32 getTeam() const { return itemTeam; }
    KVItemTemplate* getItemTemplate() const { return itemTemplate; }
    vesk::tyr3::world::IItem* getItemPart() { return &itemPart; }

    i32 holderPlayerId = -1;
    i32 itemType = -1;

protected:
    ~KVItem() override = default;

private:
    class ItemPart final : public vesk::tyr3::world::IItem
    {
    public:
        explicit ItemPart(KVItem& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void onPickedUp(vesk::tyr3::IPlayer* p, vesk::tyr3::world::IObject* holder) override
        {
            owner.onPickedUp(p, holder);
        }
        void onDropped(vesk::tyr3::world::IObject* holder) override { owner.onDropped(holder); }
        void setHolderPlayerId(i32 id) override { owner.holderPlayerId = id; }
        i32 getHolderPlayerId() override { return owner.holderPlayerId; }
        void setItemType(i32 type) override { owner.itemType = type; }
        i32 getItemType() override { return owner.itemType; }
        bool enable() override { return owner.enable(); }
        void disable() override { owner.disable(); }
        i32 getItemIndex() override { return owner.getItemIndex(); }
        bool isReady() override { return owner.isReady(); }

    private:
        KVItem& owner;
    };

    KVItemTemplate* itemTemplate;
    bool enabled = true;
    i32 itemTeam = -1;
    ItemPart itemPart{*this};
};

static_assert(sizeof(KVItem) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
