/*
 * Implements the shared base of the networkables: interface lookup, binding to a world object, and
 * the checks made before a state read or write.
 */
#include "net/networkables/NetworkableBase.h"

#include "foundation/Log.h"
#include "net/BitStream.h"
#include "world/NetworkableInfo.h"

namespace vesk::tyr3::net
{
IBase* NetworkableBase::queryInterface(u32 iid)
{
    // Both ids yield the same pointer, and no reference is added here.
    if (iid == IBase::IID || iid == INetworkable::IID) return static_cast<INetworkable*>(this);
    // The registry takes a networkable with a binding for one of a world object.
    if (iid == INetworkableBinding::IID && object) return static_cast<INetworkableBinding*>(this);
    return nullptr;
}

void NetworkableBase::bind(world::IObject* bound)
{
    // The object is stored first, so an init override can already use the member.
    object = bound;
    init(bound);
}

bool NetworkableBase::takeReset(bool reset, bool physicsResets)
{
    // The first call answers true whatever the arguments and uses up the flag, so a read should
    // ask only once.
    if (noStateYet)
    {
        noStateYet = false;
        return true;
    }
    if (physicsResets && info && info->getPredictionMode() == world::PredictionMode::PMUsePhysics)
        return true;
    return reset;
}

bool NetworkableBase::checkMode(BitStream* stream, bool reading)
{
    const u32 wanted = reading ? BitStream::ReadMode : BitStream::WriteMode;
    if (stream->getMode() == wanted) return true;
    KV_LOG_ERROR << (reading ? "cant readBits when stream in writeMode"
                             : "cant writeBits when stream in readMode");
    return false;
}
} // namespace vesk::tyr3::net
