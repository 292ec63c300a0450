// What the fire behaviours tell a fire plan builder ("BBPFire2d", "BBPFire2dDriver",
// "BBPFire3d", "BBPFireInfantery"): per bot the target to engage and the weapon slot the
// behaviour prefers, with two flags the vehicle builders put into their plans. A fire
// builder is a PlanBuilderBase that also implements this interface; a behaviour finds it with
// a cast of its builder and hands over its choice:
//
//   if (auto* fire = dynamic_cast<IFirePlanBuilder*>(planBuilder)) fire->setOwner(this);
//   fire->setTarget(bot, target, weaponSlot, 0, 0);           // enables the builder for the bot
//
// A weapon slot of -1 leaves the choice to the builder; another slot is favoured when the
// builder picks the weapon. The flags and the option are bytes (0 off).
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/Types.h"

namespace vesk::tyr3::ai
{
class IBehaviour;
class IBot;

class IFirePlanBuilder
{
public:
    // The builder kinds getVehicleKind answers.
    enum Kind : i32
    {
        Fire2d = 1,
        Fire2dDriver = 2,
        Fire3d = 3,
        FireInfantry = 4
    };

    virtual ~IFirePlanBuilder() = default;

    // Stores target and weapon slot for the bot, with flags a and b, and enables the builder
    // for the bot.
    virtual void setTarget(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB) = 0;
    // One of Kind.
    virtual i32 getVehicleKind() = 0;
    // setTarget with the option byte of the ground-vehicle gunner's builder (kind Fire2d);
    // the other builders drop the option.
    virtual void setTargetWithOption(IBot* bot, AiHandle target, i32 weaponSlot, u8 flagA, u8 flagB,
                                     u8 option)
    {
        (void)option;
        setTarget(bot, target, weaponSlot, flagA, flagB);
    }
    // The behaviour that owns the builder: the last behaviour made with it claims it.
    virtual void setOwner(IBehaviour* behaviour) { owner = behaviour; }
    IBehaviour* getOwner() const { return owner; }

private:
    IBehaviour* owner = nullptr;
};
} // namespace vesk::tyr3::ai
