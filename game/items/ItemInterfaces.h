// The interfaces of carried things: an item (IItem, what a soldier can pick up, hold and
// drop), the template part of every carriable template (IItemTemplate) and a holder's
// numbered item slots (IItemContainer, the soldier's inventory).
//
//   if (auto* item = queryInterfaceAs<world::IItem>(object)) item->onPickedUp(player, soldier);
//   auto* slots = queryInterfaceAs<world::IItemContainer>(soldier);
//   slots->addItem(rifle, -1);      // -1: the slot the item's template names
#pragma once

#include "foundation/IBase.h"

namespace vesk::tyr3
{
class IPlayer;
}

namespace vesk::tyr3::world
{
class IObject;

class IItemTemplate : public IBase
{
public:
    static constexpr u32 IID = 50330;

    virtual void setItemIndex(i32 index) = 0;
    virtual i32 getItemIndex() = 0;
    virtual void setItemType(i32 type) = 0;
    virtual i32 getItemType() = 0;

protected:
    ~IItemTemplate() override = default;
};

class IItem : public IBase
{
public:
    static constexpr u32 IID = 50332;

    // The holder takes the item into its container under the template's item index.
    virtual void onPickedUp(IPlayer* player, IObject* holder) = 0;
    // The holder lets the item go.
    virtual void onDropped(IObject* holder) = 0;
    virtual void setHolderPlayerId(i32 id) = 0;
    virtual i32 getHolderPlayerId() = 0;
    virtual void setItemType(i32 type) = 0;
    virtual i32 getItemType() = 0;
    // Shows and updates the item; false when it already was enabled.
    virtual bool enable() = 0;
    // Hides the item and stops its updates.
    virtual void disable() = 0;
    // The slot the template asks for (-1: none).
    virtual i32 getItemIndex() = 0;
    // Whether the item can be used now.
    virtual bool isReady() = 0;

protected:
    ~IItem() override = default;
};

class IItemContainer : public IBase
{
public:
    static constexpr u32 IID = 50333;

    // Whether the slot chosen for the item is free.
    virtual bool isAddItemOk(IObject* item, i32 index) = 0;
    // An index outside the slots takes the item's own index.
    virtual void addItem(IObject* item, i32 index) = 0;
    virtual IObject* getItem(i32 index) = 0;
    virtual IObject* removeItemObject(IObject* item) = 0;
    virtual IObject* removeItem(i32 index) = 0;
    virtual void setContainerValue(u32 value) = 0;
    virtual u32 getContainerValue() = 0;

protected:
    ~IItemContainer() override = default;
};
} // namespace vesk::tyr3::world
