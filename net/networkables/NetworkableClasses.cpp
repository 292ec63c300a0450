// Hands the world the creators of the networkable classes: the world's networkable module
// registers the class names and ids and creates through these.
#include "foundation/ClassRegistry.h"
#include "net/networkables/SimpleObjectNetworkable.h"
#include "net/networkables/SoldierNetworkable.h"
#include "world/NetworkableInfoManager.h"

namespace vesk::tyr3::net
{
namespace
{
const bool creatorsInstalled = []
{
    world::setNetworkableCreator(world::NetworkableClassId::SimpleObject,
                                 &createClass<SimpleObjectNetworkable>);
    world::setNetworkableCreator(world::NetworkableClassId::KVSoldier, &createClass<KVSoldierNetworkable>);
    return true;
}();
} // namespace
} // namespace vesk::tyr3::net
