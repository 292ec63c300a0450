// Hand firearms (type "HandFireArms", class 38039): the firearms a soldier carries. A hand
// firearm is a KVFireArms that is also an item of the soldier's inventory (IItem: owner,
// item type and index, select and deselect), spreads more while its soldier moves, turns
// and does what the soldier's own condition asks, can refuse selection when empty, and a
// weapon of magType 1 regains rounds while it is holstered.
//
//   ObjectTemplate.create HandFireArms rifle
//   ObjectTemplate.itemIndex 2
//   ObjectTemplate.setSpeedDev 3 0.2 0.1 0.05     rem max, throttle, yaw, decrease
//   ObjectTemplate.setDevMod 1 0.75 0.5           rem standing, crouching, lying
//
//   auto* gun = KVHandFireArms::from(rifleTemplate->createObject());
//   itemOf(gun)->onPickedUp(player, soldier);       // into the soldier's slots
//   gun->updateDeviation(true);                     // by the soldier, once a frame
#pragma once

#include "game/classes/GameTemplateOf.h"
#include "game/items/KVItem.h"
#include "game/weapons/KVFireArms.h"

namespace kv::game
{
// Spread from turning: per update |look Y| x pitchFactor + |look X| x yawFactor.
struct TurnDeviation
{
    f32 pitchFactor = 0.0f;
    f32 yawFactor = 0.0f;
    f32 decrease = 0.0f;
    f32 max = 0.0f;
};

// Spread from moving: per update throttleFactor while moving, yawFactor while strafing.
struct SpeedDeviation
{
    f32 throttleFactor = 0.0f;
    f32 yawFactor = 0.0f;
    f32 decrease = 0.0f;
    f32 max = 0.0f;
};

// Spread added while the soldier's update asks for it.
struct MiscDeviation
{
    f32 add = 0.0f;
    f32 decrease = 0.0f;
    f32 max = 0.0f;
};

// The factor of each pose on the three spreads above.
struct DeviationModifier
{
    f32 standing = 1.0f;
    f32 crouching = 1.0f;
    f32 lying = 1.0f;
};

class KVHandFireArmsTemplate final
    : public GameTemplateOf<KVFireArmsTemplate, ClassIds::HandFireArms, ClassIds::FireArms>
{
public:
    KVHandFireArmsTemplate();

    // 50330: the item template part; the rest as every firearm template.
    IBase* queryInterface(u32 iid) override;
    // A KVHandFireArms; null ("mem err") without the world object pool.
    vesk::tyr3::world::IObject* createObject() override;
    // The firearm lines, then the item and deviation lines.
    void appendScript(std::string& text) override;

    i32 itemIndex = -1;
    i32 itemType = -1;
    bool cantSelectWhenNoAmmo = false;
    TurnDeviation turnDev;
    SpeedDeviation speedDev;
    MiscDeviation miscDev;
    DeviationModifier devMod;

protected:
    ~KVHandFireArmsTemplate() override = default;

private:
    ItemTemplatePartOf<KVHandFireArmsTemplate> itemPart{*this};
};

class KVHandFireArms final : public KVFireArms
{
public:
    // The program clock (seconds) that holstering is measured with.
    using Clock = double (*)();

    explicit KVHandFireArms(KVHandFireArmsTemplate* t);

    // The object behind o when its template is a hand firearm, else null.
    static KVHandFireArms* from(IObject* o);
    // Replaces the clock (null: the program clock); answers the one before.
    static Clock setClock(Clock clock);

    // 50332: the item part; the rest as every firearm.
    IBase* queryInterface(u32 iid) override;

    // The pose factor of the carrying soldier (1 without one).
    f32 getDevMod() override;
    using KVFireArms::updateDeviation;
    // The soldier's per-frame spread update; steady is false on a ladder or in a jump.
    // Without a carrying soldier the firearm's own update runs.
    void updateDeviation(bool steady);
    // Tells the server when the ammunition grew.
    void onAmmoRefilled() override;

    // ---- the item operations (also reached through the item part)
    // The player's id becomes the owner; the carrier takes the weapon into its slots.
    void attach(IPlayer* player, IObject* carrier);
    // A pending shot is spent, the reload stops; the carrier lets the weapon go.
    void detach(IObject* carrier);
    // Shows the weapon and makes it ready 0.1 s later; false when it already was selected
    // or it may not be selected while empty.
    bool select();
    // Hides the weapon, ends any firing and records the holster time.
    void deselect();

    bool isSelected() const { return selected; }
    i32 getOwnerId() const { return ownerId; }
    f32 getTurnDeviation() const { return turnDeviation; }
    f32 getSpeedDeviation() const { return speedDeviation; }
    f32 getMiscDeviation() const { return miscDeviation; }
    KVHandFireArmsTemplate* getHandTemplate() const { return handTemplate; }

protected:
    ~KVHandFireArms() override = default;

private:
    class ItemPart final : public vesk::tyr3::world::IItem
    {
    public:
        explicit ItemPart(KVHandFireArms& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void onPickedUp(IPlayer* player, IObject* holder) override { owner.attach(player, holder); }
        void onDropped(IObject* holder) override { owner.detach(holder); }
        void setHolderPlayerId(i32 id) override { owner.ownerId = id; }
        i32 getHolderPlayerId() override { return owner.ownerId; }
        void setItemType(i32 type) override { owner.itemType = type; }
        i32 getItemType() override { return owner.itemType; }
        bool enable() override { return owner.select(); }
        void disable() override { owner.deselect(); }
        i32 getItemIndex() override { return owner.handTemplate->itemIndex; }
        bool isReady() override { return owner.canFire(); }

    private:
        KVHandFireArms& owner;
    };

    // The soldier at the root of the weapon's tree, or null.
    IObject* carryingSoldier();

    KVHandFireArmsTemplate* handTemplate;
    i32 ownerId = -1;
    i32 itemType = -1;
    bool selected = false;
    f32 turnDeviation = 0.0f;
    f32 speedDeviation = 0.0f;
    f32 miscDeviation = 0.0f;
    double holsterTime = 0.0;
    ItemPart itemPart{*this};
};

static_assert(sizeof(KVHandFireArms) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
