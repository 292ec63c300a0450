/*
 * Runs the standard and the null cache manager against a real temporary directory. The fixture
 * installs a disk file manager rooted there, and the cache manager reaches its files through it,
 * so a test can compare the result of a call with what lies on disk under Cache/. A cache name has
 * no extension: "grass" becomes Cache/grass.cache. Names that would leave the folder are refused,
 * clearing spares other files, and a file system set by hand takes the place of the file manager
 * until it is set back to null.
 */
#include "IoTestSupport.h"

#include "io/CacheManager.h"
#include "io/FileManager.h"
#include "io/Win32FileSystem.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace
{
class CacheManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerIoModules();
        installDiskFileManager(tmp.path());
        tmp.write("Cache/keep.txt", "not a cache file");
        cache.reset(classRegistry().create<CacheManager>(CacheManager::StandardClassId));
        ASSERT_TRUE(cache);
    }
    void TearDown() override
    {
        // The cache manager goes first, while the process-wide file manager it works through is
        // still installed.
        cache.reset();
        setFileManager(nullptr);
    }

    TempDir tmp;
    RefPtr<CacheManager> cache;
};

TEST_F(CacheManagerTest, CacheFilesLieUnderCacheThroughTheFileManager)
{
    RefPtr<Stream> out(cache->createCacheFile("grass"));
    ASSERT_TRUE(out);
    ASSERT_EQ(out->write("blades", 6), 6u);
    // Letting go of the stream closes the file, so the comparison on disk does not depend on bytes
    // still held in a buffer.
    out.reset();
    EXPECT_EQ(tmp.read("Cache/grass.cache"), "blades");
    EXPECT_TRUE(cache->cacheFileExists("grass"));

    RefPtr<AsyncStream> in(cache->openCacheFile("grass"));
    ASSERT_TRUE(in);
    char buffer[6];
    // The buffer has to outlive the request: finishRead reports the byte count, and the request is
    // then released by the caller.
    AsyncRequest* r = in->readAsync(buffer, 0, 6);
    ASSERT_TRUE(r);
    EXPECT_EQ(in->finishRead(r), 6u);
    r->release();
    EXPECT_EQ(std::string(buffer, 6), "blades");
    in.reset();

    out.reset(cache->createCacheFile("grass"));
    out.reset();
    EXPECT_EQ(tmp.read("Cache/grass.cache"), "") << "created anew";

    EXPECT_FALSE(cache->openCacheFile(""));
    EXPECT_FALSE(cache->createCacheFile(""));
    EXPECT_FALSE(cache->openCacheFile("missing"));
    cache->removeCacheFile("grass");
    EXPECT_FALSE(tmp.exists("Cache/grass.cache"));
}

TEST_F(CacheManagerTest, NamesThatLeaveTheCacheFolderAreRefused)
{
    // This file lies one level above Cache, exactly where "../secret" would lead once the
    // extension is added: Cache/../secret.cache. If a name slipped through, removeCacheFile would
    // delete it, and the check after the loop would notice.
    tmp.write("secret.cache", "x");
    testsupport::LogCapture log;
    for (const char* name :
         {"../secret", "a/../../secret", "/etc/x", "\\x", "c:x", "tab\tname", "..", "x/.."})
    {
        EXPECT_FALSE(cache->createCacheFile(name)) << name;
        EXPECT_FALSE(cache->openCacheFile(name)) << name;
        EXPECT_FALSE(cache->cacheFileExists(name)) << name;
        cache->removeCacheFile(name);
    }
    EXPECT_TRUE(tmp.exists("secret.cache"));
    EXPECT_FALSE(log.texts().empty());
    EXPECT_TRUE(isSafeCacheName("textures/grass_01"));
}

TEST_F(CacheManagerTest, ClearCacheRemovesEveryCacheFile)
{
    for (const char* name : {"a", "b", "sub/c"})
    {
        // "sub/c" needs the folder Cache/sub, which nothing has made before, so creating the file
        // has to create the folder too. The stream closes at the end of each pass.
        RefPtr<Stream> s(cache->createCacheFile(name));
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->write("x", 1), 1u) << name;
    }
    ASSERT_TRUE(tmp.exists("Cache/sub/c.cache"));
    cache->clearCache();
    for (const char* name : {"a", "b", "sub/c"})
        EXPECT_FALSE(cache->cacheFileExists(name)) << name;
    EXPECT_TRUE(tmp.exists("Cache/keep.txt")) << "only cache files go";
}

TEST_F(CacheManagerTest, NullManagerKeepsNothing)
{
    RefPtr<CacheManager> null(classRegistry().create<CacheManager>(CacheManager::NullClassId));
    ASSERT_TRUE(null);
    EXPECT_FALSE(null->createCacheFile("grass"));
    EXPECT_FALSE(null->openCacheFile("grass"));
    // Placed by hand, so that a "no" from the null manager shows it does not look at the disk, and
    // its clearCache has something to leave alone.
    tmp.write("Cache/grass.cache", "x");
    EXPECT_FALSE(null->cacheFileExists("grass"));
    null->clearCache();
    EXPECT_TRUE(tmp.exists("Cache/grass.cache"));
}

TEST_F(CacheManagerTest, FileSystemCanBeChosen)
{
    TempDir other;
    RefPtr<Win32FileSystem> fs(classRegistry().create<Win32FileSystem>(Win32FileSystem::ClassId));
    fs->setBaseDirectory(other.path());
    other.write("Cache/there.cache", "y");
    cache->setFileSystem(fs.get());
    EXPECT_TRUE(cache->cacheFileExists("there"));
    // The installed file manager has tmp as its root, where there.cache does not exist, so the
    // answer changes although the file in the other directory is still there.
    cache->setFileSystem(nullptr);
    EXPECT_FALSE(cache->cacheFileExists("there")) << "back to the file manager";
}
} // namespace
