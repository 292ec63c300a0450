// The seats of the vehicle the player sits in, one dot per seat. The menu set-up creates one
// KvOccupiedVehicleData ("OccupiedData" in the folder "Occupied"); the HUD writes each seat's
// state into it every frame, and each KvOccupiedVehicleNode of the HUD shows the dot of its
// "Gui Index". A state stays until it is written again.
//
//   data->setSeatState(2, KvOccupiedVehicleData::SeatEnemy);
#pragma once

#include "gui/core/Data.h"
#include "gui/core/Node.h"

#include <map>
#include <string>

namespace vesk::quil
{
class KvOccupiedVehicleData : public Data
{
    QUIL_CLASS(KvOccupiedVehicleData)

    enum SeatState : int
    {
        SeatEmpty = 0,
        SeatLocal = 1,
        // The HUD's remaining case, shown as empty.
        SeatOther = 2,
        SeatFriend = 3,
        SeatEnemy = 4,
    };

    explicit KvOccupiedVehicleData(const char* name = nullptr);
    ~KvOccupiedVehicleData() override;

    // Seat 0 is refused (false); any other seat's state is set.
    bool setSeatState(int seatNumber, int state);
    // The picture of the seat's state, or null when the seat or its state has none.
    Picture* getSeatPicture(System* owner, int seatNumber) const;

    std::map<int, int> seatStates;
    std::map<int, std::string> statePictures;
};

class KvOccupiedVehicleNode : public Node
{
    QUIL_CLASS(KvOccupiedVehicleNode)

    bool describe(System* owner, Stream* s) override;
    // The seat's dot over the frame; an invisible untextured quad when the seat has none.
    void paint(System* owner, InteractionState* state, Frame* frame, const ClipRect* clip,
               EffectChain* chain) override;

    KvOccupiedVehicleData* getSeats() const { return static_cast<KvOccupiedVehicleData*>(seats); }

    int guiIndex = 0;
    bool drawDebugPicture = false;
    Data* seats = nullptr;
};
} // namespace vesk::quil
