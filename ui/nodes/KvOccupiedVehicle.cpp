/*
 * Turns a seat's stored state into its dot through two maps: seat number to state, then state to
 * picture file name. Writers and nodes share only the data object, and a node looks its seat up
 * afresh on each paint, so it shows the latest state written. A seat without a picture still gets
 * a quad, with zero alpha.
 */
#include "ui/nodes/KvOccupiedVehicle.h"

#include "gui/core/Stream.h"
#include "gui/core/System.h"
#include "ui/nodes/KvQuads.h"

namespace vesk::quil
{
QUIL_IMPLEMENT_CLASS(KvOccupiedVehicleData, "vesk::quil::KvOccupiedVehicleData", Data,
                     quilCreate<KvOccupiedVehicleData>)
QUIL_IMPLEMENT_CLASS(KvOccupiedVehicleNode, "vesk::quil::KvOccupiedVehicleNode", Node,
                     quilCreate<KvOccupiedVehicleNode>)

// KvOccupiedVehicleData

KvOccupiedVehicleData::KvOccupiedVehicleData(const char* name)
    : Data(name), statePictures{{SeatEmpty, "Icon_vehicledot_empty.tga"},
                                {SeatLocal, "Icon_vehicledot_local.tga"},
                                {SeatOther, "Icon_vehicledot_empty.tga"},
                                {SeatFriend, "Icon_vehicledot_friend.tga"},
                                {SeatEnemy, "Icon_vehicledot_enemy.tga"}}
{
}

KvOccupiedVehicleData::~KvOccupiedVehicleData() = default;

bool KvOccupiedVehicleData::setSeatState(int seatNumber, int state)
{
    // Seat 0 never enters the map this way, so a node left at its default "Gui Index" of 0 finds
    // no state.
    if (seatNumber == 0) return false;
    seatStates[seatNumber] = state;
    return true;
}

Picture* KvOccupiedVehicleData::getSeatPicture(System* owner, int seatNumber) const
{
    auto seat = seatStates.find(seatNumber);
    if (seat == seatStates.end()) return nullptr;
    // States are stored as given: 4 leads to "Icon_vehicledot_enemy.tga", while one without a
    // name, such as 7, ends here with null.
    auto name = statePictures.find(seat->second);
    if (name == statePictures.end()) return nullptr;
    return owner->findPicture(name->second.c_str());
}

// KvOccupiedVehicleNode

bool KvOccupiedVehicleNode::describe(System* owner, Stream* s)
{
    return Node::describe(owner, s) && s->intProperty(&guiIndex, "Gui Index") &&
           s->boolProperty(&drawDebugPicture, "Draw debug pic") &&
           s->dataProperty(owner, &seats, "KvOccupiedVehicleData", KvOccupiedVehicleData::classInfo());
}

void KvOccupiedVehicleNode::paint(System* owner, InteractionState*, Frame* frame, const ClipRect* clip,
                                  EffectChain* chain)
{
    if (!seats) return;
    static constexpr float Invisible[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Picture* picture = getSeats()->getSeatPicture(owner, guiIndex);
    // Without a colour a null picture would come out as a plain white quad; zero alpha makes the
    // blending keep the background.
    paintFrameQuad(owner, picture, *frame, clip, chain, picture ? nullptr : Invisible);
}
} // namespace vesk::quil
