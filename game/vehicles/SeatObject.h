// Seats: where the soldier of the player in a vehicle position is put. A seat template
// (type "SeatObject", class 50374) says how much of the seated soldier shows (the
// c_Seat... flags) and which animation states its upper and lower body use; the first
// seat below a player control object takes the soldier when a player enters.
//
//   ObjectTemplate.create SeatObject driver_seat
//   ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier
//   ObjectTemplate.seatAnimationLowerBody Lb_Sit
//   seat->sit(player);      // the player's soldier becomes the seat's child
//   seat->leave();
#pragma once

#include "game/classes/GameClassIds.h"
#include "game/classes/GameTemplateOf.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"
#include "world/SeatInterface.h"

#include <string>

namespace vesk::tyr3
{
class IPlayer;
}

namespace kv::game
{
using vesk::tyr3::i32;
using vesk::tyr3::IBase;
using vesk::tyr3::u32;

// Bits of a seat's flags.
namespace SeatFlags
{
constexpr i32 ShowHalfBodySoldier = 1;
constexpr i32 ShowFullBodySoldier = 2;
constexpr i32 ShowHeadOfSoldier = 4;
constexpr i32 IsOutside = 8;
constexpr i32 ShowStandingSoldier = 16;
// The bits that pose the seated soldier.
constexpr i32 PoseBits = 0x17;
} // namespace SeatFlags

// The seat template's flags as other parts set and read them (50375).
class ISeatObjectTemplate : public IBase
{
public:
    static constexpr u32 IID = InterfaceIds::SeatObjectTemplate;

    // ORs the bits into the flags.
    virtual void addSeatFlags(i32 flags) = 0;
    virtual i32 getSeatFlags() = 0;

protected:
    ~ISeatObjectTemplate() override = default;
};

// A seat object (50376).
using ISeat = vesk::tyr3::world::ISeat;

class SeatObjectTemplate final
    : public GameTemplateOf<vesk::tyr3::world::BundleTemplate, ClassIds::SeatObject>
{
public:
    // 50375: the flags part; the rest as every bundle template.
    IBase* queryInterface(u32 iid) override;
    // A SeatObject; null when the world object pool gives no block.
    vesk::tyr3::world::IObject* createObject() override;
    // The bundle lines, one seatFlags line per flag set, then the animation names given.
    void appendScript(std::string& text) override;

    void addSeatFlags(i32 value) { seatFlags |= value; }
    i32 getSeatFlags() const { return seatFlags; }
    void setSeatAnimationUpperBody(const std::string& name)
    {
        seatAnimationUpperBody = name;
        upperBodyGiven = true;
    }
    void setSeatAnimationLowerBody(const std::string& name)
    {
        seatAnimationLowerBody = name;
        lowerBodyGiven = true;
    }
    const std::string& getSeatAnimationUpperBody() const { return seatAnimationUpperBody; }
    const std::string& getSeatAnimationLowerBody() const { return seatAnimationLowerBody; }

protected:
    ~SeatObjectTemplate() override = default;

private:
    class FlagsPart final : public ISeatObjectTemplate
    {
    public:
        explicit FlagsPart(SeatObjectTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void addSeatFlags(i32 value) override { owner.addSeatFlags(value); }
        i32 getSeatFlags() override { return owner.seatFlags; }

    private:
        SeatObjectTemplate& owner;
    };

    i32 seatFlags = 0;
    std::string seatAnimationUpperBody;
    std::string seatAnimationLowerBody;
    bool upperBodyGiven = false;
    bool lowerBodyGiven = false;
    FlagsPart flagsPart{*this};
};

class SeatObject final : public vesk::tyr3::world::Bundle
{
public:
    explicit SeatObject(SeatObjectTemplate* t) : Bundle(t), seatTemplate(t) {}

    // 50376: the seat part; the rest as every bundle.
    IBase* queryInterface(u32 iid) override;

    void sit(vesk::tyr3::IPlayer* player);
    // The occupant leaves the seat's children and shows again, and is forgotten.
    void leave();
    i32 getSeatFlags() const { return seatTemplate->getSeatFlags(); }
    vesk::tyr3::world::IObject* getOccupant() const { return occupant; }

protected:
    ~SeatObject() override = default;

private:
    class SeatPart final : public ISeat
    {
    public:
        explicit SeatPart(SeatObject& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        void sit(vesk::tyr3::IPlayer* player) override { owner.sit(player); }
        void leave() override { owner.leave(); }
        i32 getSeatFlags() override { return owner.getSeatFlags(); }

    private:
        SeatObject& owner;
    };

    SeatObjectTemplate* seatTemplate;
    vesk::tyr3::world::IObject* occupant = nullptr;
    SeatPart seatPart{*this};
};

static_assert(sizeof(SeatObject) <= vesk::tyr3::world::WorldObjectBlockSize);
} // namespace kv::game
