// A join plug-in for tests that makes services but cannot release them.
#include "session/matchmaking/Matchmaking.h"

using namespace vesk::matchmaking;

extern "C" __attribute__((visibility("default"))) IJoinService* CreateJoinClass(std::string, JoinMatchmaking*)
{
    return nullptr;
}
