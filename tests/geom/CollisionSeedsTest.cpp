// The blocks kept as the collision fuzz corpus seeds stay valid blocks of their classes.
#include "GeometryTestSupport.h"

#include "foundation/ByteOrder.h"
#include "foundation/ClassRegistry.h"
#include "geom/collision/CollisionInterfaces.h"
#include "io/MemoryStream.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
class CollisionSeedsTest : public geomtest::GeometryFixture
{
};

// A seed file is a little-endian class id followed by that class's block. The id picks the class
// from the registry, and the block must then read to its last byte.
TEST_F(CollisionSeedsTest, EveryKeptSeedReadsThroughTheClassItNames)
{
    const std::filesystem::path dir =
        std::filesystem::path(KV_TEST_DATA_DIR).parent_path() / "fuzz" / "corpus" / "collision";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 4u) << entry.path();
        const u32 classId = readLE32(reinterpret_cast<const u8*>(bytes.data()));
        RefPtr<ISerializable> block(classRegistry().create<ISerializable>(classId));
        ASSERT_TRUE(block) << entry.path();
        RefPtr<io::MemoryStream> s(io::newMemoryStream());
        // Skips the four id bytes, which the class itself does not expect; the size check above
        // keeps the subtraction from wrapping.
        s->write(bytes.data() + 4, u32(bytes.size() - 4));
        s->seek(0, 0);
        EXPECT_TRUE(block->read(s.get())) << entry.path();
        // Leftover bytes would mean the seed holds more than its class reads.
        EXPECT_EQ(s->bytesLeft(), 0u) << entry.path();
        ++seen;
    }
    // An empty folder would run the loop zero times and pass without this count.
    EXPECT_GE(seen, 5);
}
} // namespace
