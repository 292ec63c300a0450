// Hands the world the creators of the networkable classes: the world's networkable module
// registers the class names and ids and creates through these, each networkable in the
// world's networkable pool.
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
// Every class is below the networkable size limit, so all of them are pooled.
template <class... T> constexpr bool belowSizeLimit = ((sizeof(T) < world::NetworkableBlockSize) && ...);
static_assert(belowSizeLimit<SimpleObjectNetworkable, RotationalBundleNetworkable, FreeCameraNetworkable,
                             KVSoldierNetworkable, SpringNetworkable, ItemNetworkable, KitNetworkable,
                             PlayerControlObjectNetworkable, ProjectileNetworkable, FireArmsNetworkable,
                             ControlPointNetworkable, EngineNetworkable>);

const bool creatorsInstalled = []
{
    world::setNetworkableCreator(world::NetworkableClassId::SimpleObject,
                                 &createNetworkable<SimpleObjectNetworkable>);
    world::setNetworkableCreator(world::NetworkableClassId::KVSoldier,
                                 &createNetworkable<KVSoldierNetworkable>);
    return true;
}();

// The classes of vehicle parts and seats, cameras, weapons, items and game-rule objects.
const bool objectCreatorsInstalled = []
{
    namespace id = world::NetworkableClassId;
    world::setNetworkableCreator(id::RotationalBundle, &createNetworkable<RotationalBundleNetworkable>);
    world::setNetworkableCreator(id::FreeCamera, &createNetworkable<FreeCameraNetworkable>);
    world::setNetworkableCreator(id::Spring, &createNetworkable<SpringNetworkable>);
    world::setNetworkableCreator(id::Engine, &createNetworkable<EngineNetworkable>);
    world::setNetworkableCreator(id::Projectile, &createNetworkable<ProjectileNetworkable>);
    world::setNetworkableCreator(id::Item, &createNetworkable<ItemNetworkable>);
    world::setNetworkableCreator(id::Kit, &createNetworkable<KitNetworkable>);
    world::setNetworkableCreator(id::FireArms, &createNetworkable<FireArmsNetworkable>);
    world::setNetworkableCreator(id::ControlPoint, &createNetworkable<ControlPointNetworkable>);
    world::setNetworkableCreator(id::PlayerControlObject, &createNetworkable<PlayerControlObjectNetworkable>);
    return true;
}();
} // namespace
} // namespace vesk::tyr3::net
