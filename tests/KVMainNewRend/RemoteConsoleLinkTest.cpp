#include "KVMainNewRend/AppHooks.h"

#include <gtest/gtest.h>

// The program links the remote console server into the application's hooks at start-up;
// without them Debug.remoteConsoleEnabled would switch nothing on.
TEST(RemoteConsoleLink, HooksAreInstalledByTheProgram)
{
    EXPECT_NE(kv::appHooks().remoteConsole.registerServices, nullptr);
    EXPECT_NE(kv::appHooks().remoteConsole.update, nullptr);
}
