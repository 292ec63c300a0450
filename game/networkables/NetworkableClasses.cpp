// Hands the world the creators of the networkable classes: the world's networkable module
// registers the class names and ids and creates through these.
#include "foundation/ClassRegistry.h"
#include "game/networkables/ControlPointNetworkable.h"
#include "game/networkables/EngineNetworkable.h"
#include "game/networkables/FireArmsNetworkable.h"
#include "game/networkables/FreeCameraNetworkable.h"
#include "game/networkables/ItemNetworkable.h"
#include "game/networkables/KitNetworkable.h"
#include "game/networkables/PlayerControlObjectNetworkable.h"
#include "game/networkables/ProjectileNetworkable.h"
#include "game/networkables/RotationalBundleNetworkable.h"
#include "game/networkables/SimpleObjectNetworkable.h"
#include "game/networkables/SoldierNetworkable.h"
#include "game/networkables/SpringNetworkable.h"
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

// The classes of vehicle parts and seats, cameras, weapons, items and game-rule objects.
const bool objectCreatorsInstalled = []
{
    namespace id = world::NetworkableClassId;
    world::setNetworkableCreator(id::RotationalBundle, &createClass<RotationalBundleNetworkable>);
    world::setNetworkableCreator(id::FreeCamera, &createClass<FreeCameraNetworkable>);
    world::setNetworkableCreator(id::Spring, &createClass<SpringNetworkable>);
    world::setNetworkableCreator(id::Engine, &createClass<EngineNetworkable>);
    world::setNetworkableCreator(id::Projectile, &createClass<ProjectileNetworkable>);
    world::setNetworkableCreator(id::Item, &createClass<ItemNetworkable>);
    world::setNetworkableCreator(id::Kit, &createClass<KitNetworkable>);
    world::setNetworkableCreator(id::FireArms, &createClass<FireArmsNetworkable>);
    world::setNetworkableCreator(id::ControlPoint, &createClass<ControlPointNetworkable>);
    world::setNetworkableCreator(id::PlayerControlObject, &createClass<PlayerControlObjectNetworkable>);
    return true;
}();
} // namespace
} // namespace vesk::tyr3::net
