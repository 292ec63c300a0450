#include "KVMainNewRend/Setup.h"

#include "console/RemoteConsoleServices.h"

#include <gtest/gtest.h>

// The program keeps one remote console server; Debug.remoteConsoleEnabled and the frame
// loop's steps reach that same one.
TEST(RemoteConsoleLink, OneServerForTheProgram)
{
    EXPECT_EQ(&kv::remoteConsoleHost(), &kv::remoteConsoleHost());
    EXPECT_FALSE(kv::remoteConsoleHost().isOn());
}
