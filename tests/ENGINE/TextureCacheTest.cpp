// Texture cache files: the header and level layout, the headers a reader refuses, and on the
// headless device the write at the last filled level, eviction, restore, stale files, the
// texture made from a cache file and the resource manager's memory limit.
#include "RendererTestSupport.h"

#include "io/IoTestSupport.h"

#include "ENGINE/RendPCDX8/IManagedResource.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/PCDX8CubeTexture.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/PCDX8Texture2D.h"
#include "ENGINE/RendPCDX8/PCDX8TextureList.h"
#include "ENGINE/RendPCDX8/PCDX8VolumeTexture.h"
#include "ENGINE/RendPCDX8/TextureCacheFile.h"
#include "foundation/ClassRegistry.h"
#include "io/AsyncMultiStreamer.h"
#include "io/CacheManager.h"
#include "io/MemoryStream.h"
#include "io/ResourceManager.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace vesk::tyr3::rend::test
{
namespace
{
using CacheBytes = std::string;

// Spells out each word least significant byte first, independent of the host's byte order, so
// expected files can be compared byte for byte. 500005 (0x0007A125) becomes 25 A1 07 00.
CacheBytes cacheWords(std::initializer_list<u32> values)
{
    CacheBytes b;
    for (u32 v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(char((v >> (8 * i)) & 0xFF));
    return b;
}

// The bytes a header reads from.
io::MemoryStream* cacheStreamOf(const CacheBytes& bytes)
{
    // The caller takes over the returned reference; the tests here put it straight into a RefPtr.
    io::MemoryStream* s = io::newMemoryStream();
    s->write(bytes.data(), u32(bytes.size()));
    // Writing leaves the position at the end, so without this rewind a header read would find no
    // bytes.
    s->seek(0, 0);
    return s;
}

// ---- header and layout ----

TEST(TextureCacheFile, HeadersWriteFieldByFieldAndReadBack)
{
    // The record's fields are kind, width, height, depth, levels, format and flags. On disk a 2D
    // header leaves the depth out, giving six words (24 bytes), while a volume keeps it after the
    // height, giving seven (28 bytes).
    const TextureCacheHeader flat{IID_ITexture2D, 8, 4, 1, 3, TF_ARGB_8888, 0x01};
    const TextureCacheHeader volume{IID_IVolumeTexture, 4, 4, 2, 2, TF_XRGB_8888, 0x21};
    RefPtr<io::MemoryStream> out(io::newMemoryStream());
    // Both headers go into one stream back to back, so the reads further down also prove that each
    // header consumes exactly its own bytes: the second read starts where the first one stopped.
    ASSERT_TRUE(writeTextureCacheHeader(*out, flat));
    ASSERT_TRUE(writeTextureCacheHeader(*out, volume));
    CacheBytes written(out->getSize(), '\0');
    out->seek(0, 0);
    out->read(written.data(), u32(written.size()));
    // 500005 = 0x0007A125, 500006 = 0x0007A126.
    EXPECT_EQ(written, cacheWords({500005, 8, 4, 3, 2, 1}) + cacheWords({500006, 4, 4, 2, 2, 3, 0x21}));

    out->seek(0, 0);
    // One record serves both reads, so the volume read has to replace whatever the 2D read left in
    // it, including the depth of 1.
    TextureCacheHeader read;
    ASSERT_TRUE(readTextureCacheHeader(*out, read, "flat"));
    EXPECT_EQ(read, flat);
    ASSERT_TRUE(readTextureCacheHeader(*out, read, "volume"));
    EXPECT_EQ(read, volume);
    EXPECT_EQ(textureCacheHeaderBytes(IID_ITexture2D), 24u);
    EXPECT_EQ(textureCacheHeaderBytes(IID_IVolumeTexture), 28u);
    EXPECT_EQ(textureCacheHeaderBytes(IID_ICubeTexture), 0u);
}

// The 2D cases start from the acceptable header 500005, 8, 8, 1, 2, 1 and spoil one thing each, so
// a refusal can be put down to that field. For example, 8 x 8 has the four levels 8, 4, 2 and 1,
// so a count of 5 is one too many. The short headers stop one word early.
TEST(TextureCacheFile, OnlyHeadersATextureWritesAreRead)
{
    struct Case
    {
        const char* what;
        CacheBytes bytes;
    };
    const Case cases[] = {
        {"render-target flag", cacheWords({500005, 8, 8, 1, 2, 0x08})},
        {"system-memory flag", cacheWords({500005, 8, 8, 1, 2, 0x05})},
        {"source-copy flag", cacheWords({500005, 8, 8, 1, 2, 0x03})},
        {"width not a power of two", cacheWords({500005, 12, 8, 1, 2, 1})},
        {"width past the table", cacheWords({500005, 8192, 8, 1, 2, 1})},
        {"no width", cacheWords({500005, 0, 8, 1, 2, 1})},
        {"no levels", cacheWords({500005, 8, 8, 0, 2, 1})},
        {"more levels than the size has", cacheWords({500005, 8, 8, 5, 2, 1})},
        {"format without a size", cacheWords({500005, 8, 8, 1, 11, 1})},
        {"format past the table", cacheWords({500005, 8, 8, 1, 17, 1})},
        {"format 0", cacheWords({500005, 8, 8, 1, 0, 1})},
        {"cube kind", cacheWords({500007, 8, 8, 1, 2, 1})},
        {"volume depth past the table", cacheWords({500006, 8, 8, 1024, 1, 2, 1})},
        {"short 2D header", cacheWords({500005, 8, 8, 1, 2})},
        {"short volume header", cacheWords({500006, 8, 8, 8, 1, 2})},
        {"empty file", CacheBytes()},
    };
    for (const Case& c : cases)
    {
        RefPtr<io::MemoryStream> in(cacheStreamOf(c.bytes));
        LogCapture log;
        TextureCacheHeader header;
        // 77 is a marker that appears in none of the cases and is not a power of two, so finding
        // it afterwards shows that no partly read field reached the record.
        header.width = 77;
        EXPECT_FALSE(readTextureCacheHeader(*in, header, "grass")) << c.what;
        EXPECT_EQ(header.width, 77u) << c.what << ": a refused header leaves the record alone";
        EXPECT_TRUE(log.contains("grass")) << c.what;
    }
    // The largest sizes and full chains are accepted.
    for (const CacheBytes& good :
         {cacheWords({500005, 4096, 1, 13, 2, 0x21}), cacheWords({500006, 512, 512, 512, 10, 2, 0})})
    {
        // The longer side sets the chain length: 4096 x 1 halves twelve times down to 1, which
        // makes 13 levels, and 512 cubed has 10. The refused widths and depths above are the next
        // powers of two, 8192 and 1024.
        RefPtr<io::MemoryStream> in(cacheStreamOf(good));
        TextureCacheHeader header;
        EXPECT_TRUE(readTextureCacheHeader(*in, header, "big"));
    }
}

TEST(TextureCacheFile, LevelsAreTightRowsLevelZeroFirst)
{
    struct Case
    {
        TextureCacheHeader header;
        // Expected size of each level, largest level first; the length of this list is also the
        // level count the header states.
        std::vector<u32> levelBytes;
    };
    const Case cases[] = {
        // 8 x 4, 4 x 2, 2 x 1 pixels of 4 bytes.
        {{IID_ITexture2D, 8, 4, 1, 3, TF_ARGB_8888, 1}, {128, 32, 8}},
        // DXT1: 8-byte blocks; 8 x 8 has 2 x 2 blocks, 4 x 4 one, 2 x 2 one row of one block.
        {{IID_ITexture2D, 8, 8, 1, 3, TF_S3TC1, 1}, {32, 8, 8}},
        // 16-bit, non-square down to 1 x 1.
        {{IID_ITexture2D, 4, 1, 1, 3, TF_RGB_565, 1}, {8, 4, 2}},
        // Volumes: width x height x depth x 4; compressed volume levels hold nothing.
        {{IID_IVolumeTexture, 4, 4, 2, 2, TF_ARGB_8888, 1}, {128, 16}},
        {{IID_IVolumeTexture, 8, 8, 2, 2, TF_S3TC1, 1}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        // Running position in the file. It starts just past the header and grows by each level's
        // size, so the first case expects offsets 24, 152 and 184 and ends at 192, which is the 24
        // header bytes plus 168 data bytes.
        u32 offset = textureCacheHeaderBytes(c.header.kind);
        for (u32 level = 0; level < c.levelBytes.size(); ++level)
        {
            EXPECT_EQ(textureCacheLevelRows(c.header, level).bytes(), c.levelBytes[level]) << level;
            EXPECT_EQ(textureCacheLevelOffset(c.header, level), offset) << level;
            offset += c.levelBytes[level];
        }
        // Asking for a level beyond the chain is allowed and yields zero bytes, so a caller can
        // use the result as an end test.
        EXPECT_EQ(textureCacheLevelRows(c.header, u32(c.levelBytes.size())).bytes(), 0u)
            << "past the last level";
        EXPECT_EQ(textureCacheDataBytes(c.header) + textureCacheHeaderBytes(c.header.kind), offset);
    }
}

// ---- on the device ----

class TextureCacheOnDevice : public RendererWindowTest
{
protected:
    void SetUp() override
    {
        RendererWindowTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // here before anything builds on the window.
        if (HasFatalFailure()) return;
        iotest::registerIoModules();
        // File access is rooted in the temporary directory, which is why the tests find the cache
        // files under its Cache folder.
        iotest::installDiskFileManager(tmp.path());
        ClassRegistry& registry = classRegistry();
        // The manager singletons are chosen before the renderer starts and before any texture
        // exists, so textures made in the tests meet real managers rather than the null classes
        // that TearDown puts back.
        ASSERT_TRUE(registry.setSingletonClass("CacheManager", io::CacheManager::StandardClassId));
        ASSERT_TRUE(registry.setSingletonClass("ResourceManager", io::ResourceManager::StandardClassId));
        ASSERT_TRUE(registry.setSingletonClass("AsyncMultiStreamer", io::AsyncMultiStreamer::ClassId));
        ASSERT_NE(io::asyncMultiStreamer(), nullptr);
        DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        list = renderer->getTextureList();
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, hence the null check. The renderer shuts
        // down while the managers and the file manager are still in place; only then are they
        // swapped out, and the temporary directory goes last, with the fixture's members.
        if (renderer) renderer->shutdown();
        classRegistry().setSingletonClass("ResourceManager", io::ResourceManager::NullClassId);
        classRegistry().setSingletonClass("CacheManager", io::CacheManager::NullClassId);
        io::setFileManager(nullptr);
    }

    // Fills a level with bytes that differ per level and seed (ARGB, as the device keeps it).
    static CacheBytes pattern(u32 bytes, u32 seed)
    {
        // The cast keeps the low eight bits. Because 7 is odd, the values repeat only after 256
        // bytes, so shifted or swapped rows show up within that span. Seed 1 starts 31, 38, 45,
        // and another small seed differs from it at every position.
        CacheBytes b(bytes, '\0');
        for (u32 i = 0; i < bytes; ++i)
            b[i] = char(seed * 31 + i * 7);
        return b;
    }
    // Copies tightly packed pixels into a locked level and returns what the unlock reports. The
    // caller must supply width x rows x 4 bytes for that level. The unlock matters beyond the lock
    // itself, since it is the point at which the cache file gets written.
    static bool fill(ITexture2D* texture, u32 level, const CacheBytes& bytes)
    {
        LockInfo info;
        if (!texture->lock(nullptr, TF_ARGB_8888, level, &info, 0)) return false;
        // Shifting can take the shorter side to 0, while a level is at least one pixel each way:
        // the 4 of an 8 x 4 texture gives 0 at level 3.
        const u32 width = std::max(1u, texture->getWidth() >> level);
        const u32 rows = std::max(1u, texture->getHeight() >> level);
        // Rows are copied one at a time because the surface's pitch may be larger than the pixel
        // bytes of a row.
        for (u32 row = 0; row < rows; ++row)
            std::memcpy(static_cast<u8*>(info.bits) + row * u32(info.pitch), bytes.data() + row * width * 4,
                        width * 4);
        return texture->unlock(level);
    }
    // Returns the level without pitch padding, so it compares directly with the bytes given to
    // fill. A failed lock gives a seven-character text, which cannot equal pixel data whose length
    // is a multiple of four.
    static CacheBytes readBack(ITexture2D* texture, u32 level)
    {
        LockInfo info;
        if (!texture->lock(nullptr, TF_ARGB_8888, level, &info, TextureLockReadOnly)) return "no lock";
        const u32 width = std::max(1u, texture->getWidth() >> level);
        const u32 rows = std::max(1u, texture->getHeight() >> level);
        CacheBytes b;
        for (u32 row = 0; row < rows; ++row)
            b.append(static_cast<const char*>(info.bits) + row * u32(info.pitch), width * 4);
        texture->unlock(level);
        return b;
    }
    // The result is another interface of the same texture. Callers here do not release it and must
    // not use it once the texture is released.
    static IManagedResource* managed(ITexture* texture)
    {
        return queryInterfaceAs<IManagedResource>(texture);
    }
    // Runs both halves of a restore back to back. A null job means the restore was refused at the
    // start; otherwise the job's reference is released here whether or not finishing it succeeded.
    static bool restore(ITexture* texture)
    {
        IManagedResource* resource = managed(texture);
        io::AsyncJob* job = resource->beginRestore();
        if (!job) return false;
        const bool done = resource->finishRestore(job);
        job->release();
        return done;
    }

    testsupport::TempDir tmp;
    // Borrowed from the renderer in SetUp and not released here; it is of use only until the
    // renderer shuts down.
    PCDX8TextureList* list = nullptr;
};

TEST_F(TextureCacheOnDevice, TheFileIsWrittenAtTheLastFilledLevelAndAfterEachLaterUnlock)
{
    PCDX8Texture2D* grass = list->createTexture(8, 4, 3, TF_ARGB_8888, 0x01, "grass", nullptr);
    ASSERT_NE(grass, nullptr);
    EXPECT_TRUE(grass->isCacheable());
    const CacheBytes l0 = pattern(128, 1), l1 = pattern(32, 2), l2 = pattern(8, 3);
    // The levels are filled in the order 0, 2, 1, so the file's appearance depends on the whole
    // chain being filled and not on the last level being touched. The file still holds them in the
    // order 0, 1, 2.
    ASSERT_TRUE(fill(grass, 0, l0));
    ASSERT_TRUE(fill(grass, 2, l2));
    EXPECT_FALSE(tmp.exists("Cache/grass.cache")) << "level 1 is not filled yet";
    ASSERT_TRUE(fill(grass, 1, l1));
    const CacheBytes header = cacheWords({500005, 8, 4, 3, TF_ARGB_8888, 0x01});
    EXPECT_TRUE(tmp.read("Cache/grass.cache") == header + l0 + l1 + l2);
    EXPECT_TRUE(managed(grass)->hasCache());
    EXPECT_EQ(managed(grass)->getName(), "grass");
    // 128 + 32 + 8 pixel bytes; the 24 header bytes in the file are not counted.
    EXPECT_EQ(managed(grass)->getByteSize(), 168u);

    // Once the chain is complete, refilling one level is enough to update the file, and the other
    // two levels must keep their bytes.
    const CacheBytes changed = pattern(32, 9);
    ASSERT_TRUE(fill(grass, 1, changed));
    EXPECT_TRUE(tmp.read("Cache/grass.cache") == header + l0 + changed + l2);
    grass->release();
}

TEST_F(TextureCacheOnDevice, EvictionDropsTheDeviceTextureAndARestoreBringsTheLevelsBack)
{
    PCDX8Texture2D* rock = list->createTexture(8, 8, 2, TF_ARGB_8888, 0x21, "rock", nullptr);
    ASSERT_NE(rock, nullptr);
    const CacheBytes l0 = pattern(256, 4), l1 = pattern(64, 5);
    ASSERT_TRUE(fill(rock, 0, l0) && fill(rock, 1, l1));
    IManagedResource* resource = managed(rock);
    EXPECT_FALSE(resource->isEvicted());

    // Eviction is possible here because both levels were filled and so already stand in the cache
    // file.
    ASSERT_TRUE(resource->evict());
    EXPECT_TRUE(resource->isEvicted());
    EXPECT_EQ(rock->getNativeTexture(), nullptr);
    EXPECT_FALSE(resource->evict()) << "nothing left to drop";

    ASSERT_TRUE(restore(rock));
    EXPECT_FALSE(resource->isEvicted());
    EXPECT_TRUE(readBack(rock, 0) == l0);
    EXPECT_TRUE(readBack(rock, 1) == l1);
    // The header remembered from the file must match the one the texture would write now.
    EXPECT_EQ(rock->getCacheFileHeader(), rock->cacheHeader());

    // A level locked by someone keeps the texture resident.
    LockInfo info;
    // The lock hands out a pointer into the level's memory, so dropping the device texture now
    // would leave the holder with a dangling pointer. Eviction is refused, and there is nothing to
    // restore because the texture is still resident.
    ASSERT_TRUE(rock->lock(nullptr, TF_ARGB_8888, 0, &info, 0));
    EXPECT_FALSE(resource->evict());
    EXPECT_EQ(resource->beginRestore(), nullptr);
    rock->unlock(0);
    rock->release();
}

TEST_F(TextureCacheOnDevice, ARestoreFromAShortFileFailsAndDropsTheFile)
{
    PCDX8Texture2D* sand = list->createTexture(8, 8, 1, TF_ARGB_8888, 0x01, "sand", nullptr);
    ASSERT_NE(sand, nullptr);
    ASSERT_TRUE(fill(sand, 0, pattern(256, 6)));
    ASSERT_TRUE(managed(sand)->evict());
    // Keeps the whole 24-byte header and 100 of the 256 pixel bytes. The header therefore still
    // reads correctly, and the failure has to come from the missing pixels. Evicting beforehand
    // makes the restore depend on this file.
    tmp.write("Cache/sand.cache", tmp.read("Cache/sand.cache").substr(0, 24 + 100));
    LogCapture log;
    EXPECT_FALSE(restore(sand));
    EXPECT_TRUE(log.contains("sand"));
    EXPECT_FALSE(tmp.exists("Cache/sand.cache"));
    // Its levels are not taken as filled: a later single unlock writes no file from them.
    sand->release();
}

TEST_F(TextureCacheOnDevice, AStaleFileIsRemovedWhenTheTextureIsMade)
{
    struct Case
    {
        const char* what;
        CacheBytes header;
        bool kept;
    };
    const Case cases[] = {
        {"same header", cacheWords({500005, 8, 8, 1, TF_ARGB_8888, 1}), true},
        {"other width", cacheWords({500005, 16, 8, 1, TF_ARGB_8888, 1}), false},
        {"other level count", cacheWords({500005, 8, 8, 2, TF_ARGB_8888, 1}), false},
        {"other flags", cacheWords({500005, 8, 8, 1, TF_ARGB_8888, 0x21}), false},
        {"other format", cacheWords({500005, 8, 8, 1, TF_RGB_565, 1}), false},
        {"damaged header", cacheWords({500005, 8, 8, 1, TF_ARGB_8888, 0x08}), false},
    };
    for (const Case& c : cases)
    {
        // The file has to be in place before the texture is made, since that is when the headers
        // are compared. The pixel bytes are the same in every case, so only the header decides
        // whether the file stays.
        tmp.write("Cache/leaf.cache", c.header + pattern(256, 7));
        PCDX8Texture2D* leaf = list->createTexture(8, 8, 1, TF_ARGB_8888, 0x01, "leaf", nullptr);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(tmp.exists("Cache/leaf.cache"), c.kept) << c.what;
        // Releasing the texture each round lets the next case create one under the same name
        // again.
        leaf->release();
    }
}

TEST_F(TextureCacheOnDevice, ATextureMadeFromItsCacheFileStartsEvictedAndRestores)
{
    PCDX8Texture2D* bark = list->createTexture(8, 8, 1, TF_ARGB_8888, 0x01, "bark", nullptr);
    ASSERT_NE(bark, nullptr);
    const CacheBytes pixels = pattern(256, 8);
    ASSERT_TRUE(fill(bark, 0, pixels));
    // Releasing the texture leaves its cache file behind, and the rest of the test depends on
    // that.
    bark->release();

    RefPtr<io::AsyncStream> file(io::cacheManager()->openCacheFile("bark"));
    ASSERT_TRUE(file);
    // The stream is a second interface of the object that the file pointer holds, so that pointer
    // has to stay alive while the stream is in use.
    io::Stream* stream = queryInterfaceAs<io::Stream>(file.get());
    ASSERT_NE(stream, nullptr);
    ITexture* made = renderer->createTextureFromCache(stream, "bark");
    ASSERT_NE(made, nullptr);
    // The cast relies on the file's header being of the 2D kind, as bark wrote it.
    auto* texture = static_cast<PCDX8Texture2D*>(made);
    // Creation takes the size, format and flags from the header; the pixels arrive only with the
    // restore.
    EXPECT_TRUE(managed(made)->isEvicted());
    ASSERT_TRUE(restore(made));
    EXPECT_TRUE(readBack(texture, 0) == pixels);
    made->release();

    // A header no texture writes gives no texture.
    tmp.write("Cache/odd.cache", cacheWords({500005, 8, 8, 1, TF_ARGB_8888, 0x08}));
    // The same header is also on disk under this name, so the refusal comes from the header and
    // not from an absent file.
    RefPtr<io::MemoryStream> odd(cacheStreamOf(cacheWords({500005, 8, 8, 1, TF_ARGB_8888, 0x08})));
    LogCapture log;
    EXPECT_EQ(renderer->createTextureFromCache(odd.get(), "odd"), nullptr);
    EXPECT_TRUE(log.contains("odd"));
    // Without its file the texture is not kept.
    RefPtr<io::MemoryStream> orphan(cacheStreamOf(cacheWords({500005, 8, 8, 1, TF_ARGB_8888, 1})));
    // This header is acceptable, but no cache file exists under the name. A texture that starts
    // evicted would then have nothing to restore from.
    EXPECT_EQ(renderer->createTextureFromCache(orphan.get(), "nofile"), nullptr);
}

TEST_F(TextureCacheOnDevice, TheResourceManagerEvictsOverItsLimitAndRestoresWhatIsWanted)
{
    io::ResourceManager* manager = io::resourceManager();
    ASSERT_NE(manager, nullptr);
    // Two 64 x 64 textures of 16 KiB each under a 20 KiB limit.
    PCDX8Texture2D* a = list->createTexture(64, 64, 1, TF_ARGB_8888, 0x01, "a", nullptr);
    PCDX8Texture2D* b = list->createTexture(64, 64, 1, TF_ARGB_8888, 0x01, "b", nullptr);
    ASSERT_TRUE(a && b);
    const CacheBytes pa = pattern(16384, 10), pb = pattern(16384, 11);
    // Both textures need filled levels, because that writes the files an evicted one comes back
    // from.
    ASSERT_TRUE(fill(a, 0, pa) && fill(b, 0, pb));
    // The limit is in KiB. Together the textures take 32 KiB, which is over 20, and dropping one
    // leaves 16, which fits, so a single eviction is enough.
    manager->setMemoryLimit(20);
    manager->requestResource(b->managedResource(), 1.0f);
    manager->update(1.0f);
    // Comparing the two states for inequality passes only when exactly one texture is evicted, and
    // leaves open which one.
    EXPECT_NE(managed(a)->isEvicted(), managed(b)->isEvicted()) << "exactly one went";

    // Room for both: the evicted one comes back from its file.
    manager->setMemoryLimit(1000);
    // Covers both stages of coming back: evicted with no read under way yet, and a read still in
    // flight.
    auto busy = [&]
    { return a->isRestoring() || b->isRestoring() || managed(a)->isEvicted() || managed(b)->isEvicted(); };
    // The reads finish on their own time: frames turn until they did (bounded).
    for (int frame = 0; frame < 20000 && busy(); ++frame)
    {
        // The streamer takes its turn before the manager in each frame, so the manager's update
        // follows any progress the reads have made. With the sleep, the bound of 20000 frames
        // amounts to at least four seconds.
        io::asyncMultiStreamer()->update();
        manager->update(1.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The loop may also end by reaching its bound, so the states are checked again before the
    // pixels are compared.
    EXPECT_FALSE(managed(a)->isEvicted());
    EXPECT_FALSE(managed(b)->isEvicted());
    EXPECT_TRUE(readBack(a, 0) == pa);
    EXPECT_TRUE(readBack(b, 0) == pb);
    a->release();
    b->release();
    auto* statistics = queryInterfaceAs<io::ResourceStatistics>(manager);
    ASSERT_NE(statistics, nullptr);
    // The count is taken after one more update that follows both releases; no time needs to pass
    // for it.
    manager->update(0.0f);
    EXPECT_EQ(statistics->getResourceCount(), 0u) << "released textures leave the manager";
}

TEST_F(TextureCacheOnDevice, CubesWriteNoFileAndOnlyTheWholeCubeIsEvicted)
{
    PCDX8CubeTexture* sky = list->createCubeTexture(4, 1, TF_ARGB_8888, 0x01, "sky");
    ASSERT_NE(sky, nullptr);
    // All six faces are filled, so the missing file is not due to an unfilled level.
    for (u32 f = 0; f < 6; ++f)
        ASSERT_TRUE(fill(sky->getFace(f), 0, pattern(64, f)));
    EXPECT_FALSE(tmp.exists("Cache/sky.cache"));
    IManagedResource* cube = managed(sky);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getName(), "");
    EXPECT_FALSE(cube->hasCache());
    EXPECT_FALSE(cube->writeCache());
    EXPECT_EQ(cube->beginRestore(), nullptr);
    // Six faces of 4 x 4 pixels at 4 bytes each, 384 bytes in all.
    EXPECT_EQ(cube->getByteSize(), 6u * 4 * 4 * 4);

    IManagedResource* face = managed(sky->getFace(2));
    ASSERT_NE(face, nullptr);
    // The faces share the cube's one device texture, so a single face cannot give it up; the
    // cube's native texture must still be there afterwards.
    EXPECT_FALSE(face->evict());
    EXPECT_FALSE(face->isEvicted());
    EXPECT_NE(sky->getNativeTexture(), nullptr);

    // Unlike a 2D texture, the cube lets itself be evicted with no cache file, and beginRestore
    // has nothing to offer it afterwards.
    EXPECT_TRUE(cube->evict());
    EXPECT_EQ(sky->getNativeTexture(), nullptr);
    EXPECT_TRUE(cube->isEvicted());
    EXPECT_TRUE(face->isEvicted()) << "a face asks its cube";
    sky->release();
}

TEST_F(TextureCacheOnDevice, AVolumeWritesEvictsAndRestoresItsLevels)
{
    PCDX8VolumeTexture* fog = list->createVolumeTexture(4, 4, 2, 1, TF_ARGB_8888, 0x01, "fog");
    ASSERT_NE(fog, nullptr);
    const CacheBytes voxels = pattern(128, 12);
    // Source rows are tightly packed at 16 bytes (4 pixels of 4 bytes), slice after slice, so
    // slice 1, row 2 starts at byte (4 + 2) x 16 = 96. The destination uses the slice and row
    // pitches, which may be larger.
    auto fillVolume = [&](const CacheBytes& bytes)
    {
        LockInfo info;
        if (!fog->lock(nullptr, TF_ARGB_8888, 0, &info, 0)) return false;
        for (u32 slice = 0; slice < 2; ++slice)
            for (u32 row = 0; row < 4; ++row)
                std::memcpy(static_cast<u8*>(info.bits) + slice * u32(info.slicePitch) +
                                row * u32(info.pitch),
                            bytes.data() + (slice * 4 + row) * 16, 16);
        return fog->unlock(0);
    };
    ASSERT_TRUE(fillVolume(voxels));
    // One level is the whole chain, so this single unlock already writes the file: seven header
    // words with the depth after the height, then the 128 voxel bytes without padding.
    EXPECT_TRUE(tmp.read("Cache/fog.cache") == cacheWords({500006, 4, 4, 2, 1, TF_ARGB_8888, 1}) + voxels);
    EXPECT_EQ(managed(fog)->getByteSize(), 128u);
    ASSERT_TRUE(managed(fog)->evict());
    EXPECT_EQ(fog->getNativeTexture(), nullptr);
    ASSERT_TRUE(restore(fog));

    LockInfo info;
    ASSERT_TRUE(fog->lock(nullptr, TF_ARGB_8888, 0, &info, TextureLockReadOnly));
    // Gathers the rows without pitch padding, in the order fillVolume wrote them, so the result
    // compares directly with the source bytes.
    CacheBytes back;
    for (u32 slice = 0; slice < 2; ++slice)
        for (u32 row = 0; row < 4; ++row)
            back.append(static_cast<const char*>(info.bits) + slice * u32(info.slicePitch) +
                            row * u32(info.pitch),
                        16);
    fog->unlock(0);
    EXPECT_TRUE(back == voxels);
    fog->release();
}

TEST_F(TextureCacheOnDevice, UnnamedTexturesAreNotCached)
{
    PCDX8Texture2D* plain = list->createTexture(8, 8, 1, TF_ARGB_8888, 0x01, "", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isCacheable());
    // The only level is filled and unlocked, so the refusals below are not caused by missing
    // pixels or an open lock. With no cache file to come back from, the texture also refuses
    // eviction and keeps its pixels.
    ASSERT_TRUE(fill(plain, 0, pattern(256, 13)));
    EXPECT_FALSE(managed(plain)->writeCache());
    EXPECT_FALSE(managed(plain)->evict());
    plain->release();
}
} // namespace
} // namespace vesk::tyr3::rend::test
