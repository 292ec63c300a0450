// A per-user folder of its own for the local disk of the current file manager while the object
// lives: "user:/" paths (where the program writes what it makes) name files in it, and readers
// that look there first find them. Made after the test's file manager is in place.
//
//   testsupport::PerUserFolder home;
//   ... save ...
//   EXPECT_TRUE(home.dir.exists("Saved/Templates.con"));
#pragma once

#include "io/FileManager.h"
#include "io/Win32FileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace testsupport
{
class PerUserFolder
{
public:
    PerUserFolder()
    {
        vesk::tyr3::io::FileManager* files = vesk::tyr3::io::fileManager();
        vesk::tyr3::io::FileSystem* root = files ? files->getRoot() : nullptr;
        disk = root ? vesk::tyr3::queryInterfaceAs<vesk::tyr3::io::Win32FileSystem>(root) : nullptr;
        if (!disk)
        {
            ADD_FAILURE() << "no local disk to give a per-user folder";
            return;
        }
        disk->addRef();
        disk->setUserDirectory(dir.path());
    }
    ~PerUserFolder()
    {
        if (!disk) return;
        disk->setUserDirectory("");
        disk->release();
    }
    PerUserFolder(const PerUserFolder&) = delete;
    PerUserFolder& operator=(const PerUserFolder&) = delete;

    TempDir dir{"kvhome"};

private:
    vesk::tyr3::io::Win32FileSystem* disk = nullptr;
};
} // namespace testsupport
