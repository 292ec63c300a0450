/*
 * Makes the recording server's class known to the class registry and creates the game object from
 * it by class id.
 */
#include "ReplicationFakes.h"

#include "foundation/ClassRegistry.h"

namespace reptest
{
namespace
{
KV_MODULE_CLASS_LIST(testServerClasses)
KV_REGISTER_CLASS(testServerClasses, RecordingServerGame, RecordingServerGame::ClassId,
                  "test.net.ServerGame");
} // namespace

RecordingServerGame* startRecordingServer()
{
    // The initializer of a function-local static runs once, so later calls create further games
    // without registering the module again.
    static const bool registered = []
    {
        classRegistry().registerModule(new StandardClassModule(testServerClasses()));
        return true;
    }();
    (void)registered;
    kv::game::IGame* game = kv::game::createGameInstance(RecordingServerGame::ClassId);
    return dynamic_cast<RecordingServerGame*>(game);
}
} // namespace reptest
