/*
 * Puts a player's soldier into a seat and takes it out again, and saves the seat template's
 * settings as script lines. The template holds the flags and animation names; the seat object
 * reads them at the moment of sitting and passes them to the soldier. The seat remembers its
 * occupant between sit and leave, so leave should run before another sit, which overwrites that
 * pointer without detaching the former occupant.
 */
#include "game/vehicles/SeatObject.h"

#include "game/classes/GameObjectHelpers.h"
#include "game/soldier/KVSoldier.h"
#include "world/IPlayer.h"
#include "world/TemplateScriptText.h"

#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
// The constant name of each flag bit, in the order printScript writes them.
struct SeatFlagName
{
    // A single bit, tested with & against the template's flags.
    i32 bit;
    const char* name;
};
// The last entry has no name, so appendScript falls back to its number: flags of 33 give one line
// with c_SeatShowHalfBodySoldier and one with 32.
constexpr SeatFlagName SeatFlagNames[] = {{SeatFlags::ShowHalfBodySoldier, "c_SeatShowHalfBodySoldier"},
                                          {SeatFlags::ShowFullBodySoldier, "c_SeatShowFullBodySoldier"},
                                          {SeatFlags::ShowHeadOfSoldier, "c_SeatShowHeadOfSoldier"},
                                          {SeatFlags::IsOutside, "c_SeatIsOutside"},
                                          {SeatFlags::ShowStandingSoldier, "c_SeatShowStandingSoldier"},
                                          {32, nullptr}};
} // namespace

IBase* SeatObjectTemplate::queryInterface(u32 iid)
{
    if (iid == ISeatObjectTemplate::IID) return &flagsPart;
    return BundleTemplate::queryInterface(iid);
}

world::IObject* SeatObjectTemplate::createObject()
{
    // The nothrow form returns null instead of throwing when there is no memory, so callers must
    // test the result.
    return new (std::nothrow) SeatObject(this);
}

void SeatObjectTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    for (const SeatFlagName& f : SeatFlagNames)
    {
        if (!(seatFlags & f.bit)) continue;
        // A bit without a constant is written as its value, so that it reads back.
        world::appendTextLine(text, "ObjectTemplate.seatFlags ", f.name ? f.name : std::to_string(f.bit));
    }
    // Tests whether a name was set, not what it holds, so a template that was never given one
    // writes no line.
    if (upperBodyGiven)
        world::appendTextLine(text, "ObjectTemplate.seatAnimationUpperBody ", seatAnimationUpperBody);
    if (lowerBodyGiven)
        world::appendTextLine(text, "ObjectTemplate.seatAnimationLowerBody ", seatAnimationLowerBody);
}

IBase* SeatObject::queryInterface(u32 iid)
{
    if (iid == ISeat::IID) return &seatPart;
    return Bundle::queryInterface(iid);
}

void SeatObject::sit(IPlayer* player)
{
    occupant = player ? player->getVehicle() : nullptr;
    if (!occupant) return;
    addChild(occupant);
    // The local matrix is relative to the parent, so identity places the occupant exactly in the
    // seat's own frame.
    occupant->setLocalMatrix(Mat4::identity());
    // The cast below is unchecked and depends on this test; any other kind of occupant stays a
    // plain child without a pose.
    if (templateClassIdOf(occupant) != ClassIds::KVSoldier) return;
    // The flags are passed whole if at least one pose bit is set, and as 0 otherwise: 9 stays 9,
    // while 8 (IsOutside alone) becomes 0.
    const i32 flags = seatTemplate->getSeatFlags();
    static_cast<KVSoldier*>(occupant)->sitInVehicle(seatTemplate->getSeatAnimationLowerBody(),
                                                    seatTemplate->getSeatAnimationUpperBody(),
                                                    u32((flags & SeatFlags::PoseBits) ? flags : 0));
}

void SeatObject::leave()
{
    if (!occupant) return;
    // The occupant may have been given another parent since it sat down; then it is left there.
    if (occupant->getParent() == this) removeChild(occupant);
    occupant->setFlags(0, world::ObjectFlags::IsDisabled);
    // Forgotten, so that a later leave never reaches a soldier that has gone.
    occupant = nullptr;
}
} // namespace kv::game
