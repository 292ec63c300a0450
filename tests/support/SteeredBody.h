// A world object its player steers: a PlayerObject that answers the player-control interface
// (while controllable) with the stub's plain fields, takes its player as the driver and is
// seen through the camera given. Tests derive from it and record or act on what reaches it.
#pragma once

#include "support/PlayerControlStub.h"
#include "world/CompositeObject.h"
#include "world/ICamera.h"

namespace testsupport
{
class SteeredBody : public vesk::tyr3::world::PlayerObject, public PlayerControlStub
{
public:
    SteeredBody(vesk::tyr3::world::IObjectTemplate* t, vesk::tyr3::world::ICamera* camera) : PlayerObject(t)
    {
        if (camera) cameras.push_back(camera);
    }
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    vesk::tyr3::IBase* queryInterface(u32 iid) override
    {
        if (iid == vesk::tyr3::world::IPlayerControlObject::IID && controllable)
            return static_cast<vesk::tyr3::world::IPlayerControlObject*>(this);
        return PlayerObject::queryInterface(iid);
    }
    void setPlayer(vesk::tyr3::IPlayer* p) override
    {
        player = p;
        if (p) p->setVehicle(static_cast<vesk::tyr3::world::PlayerObject*>(this), 0);
    }

    bool controllable = true;

protected:
    ~SteeredBody() override = default;
};
} // namespace testsupport
