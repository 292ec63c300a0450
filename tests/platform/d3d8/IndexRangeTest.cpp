// The largest index an index buffer keeps for its draws: right after whole and partial
// writes, nested locks, discards and while a lock is open, and the draws it allows.
#include <algorithm>
#include <cstring>
#include <random>

#include "tests/platform/d3d8/DeviceFixture.h"

namespace platform::d3d8::test
{
namespace
{

using IndexRange = DeviceFixture;

template <typename Index>
uint32_t plainLargest(const std::vector<Index>& indices, uint32_t first, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = first; i < first + count; ++i)
        largest = std::max(largest, uint32_t(indices[i]));
    return largest;
}

// Every range that starts or ends at or next to a block edge, and random ones.
template <typename Index>
void expectRangesMatch(const IndexBuffer& ib, const std::vector<Index>& indices, std::mt19937& random,
                       const char* what)
{
    const uint32_t total = uint32_t(indices.size()), block = IndexBuffer::BlockIndices;
    std::vector<uint32_t> edges;
    for (uint32_t e = 0; e <= total; e += block)
        for (int d : {-1, 0, 1})
            if (int64_t(e) + d >= 0 && int64_t(e) + d <= total) edges.push_back(uint32_t(int64_t(e) + d));
    edges.push_back(total);
    for (uint32_t a : edges)
        for (uint32_t b : edges)
            if (a < b)
            {
                ASSERT_EQ(ib.largestIndex(a, b - a), plainLargest(indices, a, b - a))
                    << what << " " << a << ".." << b;
            }
    for (int k = 0; k < 200; ++k)
    {
        const uint32_t a = random() % total, count = 1 + random() % (total - a);
        ASSERT_EQ(ib.largestIndex(a, count), plainLargest(indices, a, count))
            << what << " " << a << "+" << count;
    }
}

template <typename Index>
void writeThroughLock(IndexBuffer* ib, std::vector<Index>& shadow, uint32_t first, uint32_t count,
                      uint32_t flags, std::mt19937& random, uint32_t limit)
{
    uint8_t* bytes = nullptr;
    ASSERT_EQ(ib->lock(first * sizeof(Index), count * sizeof(Index), &bytes, flags), Ok);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Index v = Index(random() % limit);
        shadow[first + i] = v;
        std::memcpy(bytes + i * sizeof(Index), &v, sizeof v);
    }
    ASSERT_EQ(ib->unlock(), Ok);
}

template <typename Index> void checkFormat(Device* device, Format format, uint32_t limit)
{
    std::mt19937 random(7);
    // Not a whole number of blocks: the last run is short.
    const uint32_t total = 5 * IndexBuffer::BlockIndices + 13;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(device->createIndexBuffer(total * sizeof(Index), UsageWriteOnly, format, PoolManaged, &ib), Ok);
    std::vector<Index> shadow(total, 0);
    expectRangesMatch(*ib, shadow, random, "new buffer");

    writeThroughLock(ib, shadow, 0, total, 0, random, limit);
    expectRangesMatch(*ib, shadow, random, "whole write");

    // Sub-ranges across block edges, then a smaller value where the largest was.
    writeThroughLock(ib, shadow, IndexBuffer::BlockIndices - 3, 7, 0, random, limit);
    writeThroughLock(ib, shadow, 2 * IndexBuffer::BlockIndices + 5, 1, 0, random, limit);
    expectRangesMatch(*ib, shadow, random, "sub-ranges");
    const auto largest = std::max_element(shadow.begin(), shadow.end()) - shadow.begin();
    writeThroughLock(ib, shadow, uint32_t(largest), 1, 0, random, 1);
    expectRangesMatch(*ib, shadow, random, "largest lowered");

    // Nested locks: the ranges are brought up to date when the last one ends.
    uint8_t *outer = nullptr, *inner = nullptr;
    ASSERT_EQ(ib->lock(0, 4 * sizeof(Index), &outer, 0), Ok);
    ASSERT_EQ(ib->lock(uint32_t(total - 2) * sizeof(Index), 0, &inner, 0), Ok);
    const Index high = Index(limit - 1);
    std::memcpy(outer, &high, sizeof high);
    std::memcpy(inner + sizeof(Index), &high, sizeof high);
    shadow[0] = shadow[total - 1] = high;
    ASSERT_EQ(ib->unlock(), Ok);
    // While a lock is open the bytes are read as they are.
    EXPECT_EQ(ib->largestIndex(0, 1), uint32_t(high));
    ASSERT_EQ(ib->unlock(), Ok);
    expectRangesMatch(*ib, shadow, random, "nested locks");

    // A read-only lock changes nothing; a discard keeps the bytes not written.
    ASSERT_EQ(ib->lock(0, 0, &outer, LockReadOnly), Ok);
    ASSERT_EQ(ib->unlock(), Ok);
    writeThroughLock(ib, shadow, 3 * IndexBuffer::BlockIndices, IndexBuffer::BlockIndices / 2, LockDiscard,
                     random, limit);
    expectRangesMatch(*ib, shadow, random, "discard");
    ib->release();
}

TEST_F(IndexRange, TheKeptLargestIndexMatchesAScanAfterEveryKindOfWrite)
{
    checkFormat<uint16_t>(device_, FmtIndex16, 65536);
    checkFormat<uint32_t>(device_, FmtIndex32, 1u << 24);
}

// A buffer of two meshes: each draw of one mesh is checked against the vertices of that
// mesh only, and a rewritten index is seen by the next draw.
TEST_F(IndexRange, DrawsAreCheckedAgainstTheIndexesTheyRead)
{
    const uint32_t quads = IndexBuffer::BlockIndices; // 6 indexes each: several runs
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(device_->createVertexBuffer(4 * sizeof(TlVertex), UsageWriteOnly, kTlFvf, PoolManaged, &vb),
              Ok);
    ASSERT_EQ(device_->createIndexBuffer(2 * quads * 6 * 2, UsageWriteOnly, FmtIndex16, PoolManaged, &ib),
              Ok);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(vb->lock(0, 0, &bytes, 0), Ok);
    const TlVertex corners[4] = {{8, 8, 0.5f, 1, 0xFF00FF00u},
                                 {56, 8, 0.5f, 1, 0xFF00FF00u},
                                 {8, 40, 0.5f, 1, 0xFF00FF00u},
                                 {56, 40, 0.5f, 1, 0xFF00FF00u}};
    std::memcpy(bytes, corners, sizeof corners);
    ASSERT_EQ(vb->unlock(), Ok);
    // The first half reads vertices 0..3, the second half 0..7 (a mesh with more vertices).
    std::vector<uint16_t> indices;
    for (uint32_t q = 0; q < 2 * quads; ++q)
    {
        const uint16_t base = q < quads ? 0 : 4;
        for (uint16_t i : {0, 1, 2, 1, 3, 2})
            indices.push_back(uint16_t(base + i));
    }
    ASSERT_EQ(ib->lock(0, 0, &bytes, 0), Ok);
    std::memcpy(bytes, indices.data(), indices.size() * 2);
    ASSERT_EQ(ib->unlock(), Ok);

    device_->setVertexShader(kTlFvf);
    device_->setStreamSource(0, vb, sizeof(TlVertex));
    device_->setIndices(ib, 0);
    device_->clear(0, nullptr, ClearTarget, 0xFF000000u, 1.0f, 0);
    device_->beginScene();
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 0, 2 * quads), Ok) << device_->lastError();
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 6 * quads - 6, 2), Ok);
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 8, 6 * quads - 6, 4), ErrInvalidCall);
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 8, 6 * quads, 2), ErrInvalidCall);
    // One index of the first mesh rewritten past its vertices, then back.
    const uint16_t far = 9, near = 2;
    ASSERT_EQ(ib->lock(7 * 2, 2, &bytes, 0), Ok);
    std::memcpy(bytes, &far, 2);
    ASSERT_EQ(ib->unlock(), Ok);
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 0, 2 * quads), ErrInvalidCall);
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 12, 2 * quads - 4), Ok);
    ASSERT_EQ(ib->lock(7 * 2, 2, &bytes, 0), Ok);
    std::memcpy(bytes, &near, 2);
    ASSERT_EQ(ib->unlock(), Ok);
    EXPECT_EQ(device_->drawIndexedPrimitive(PtTriangleList, 0, 4, 0, 2 * quads), Ok);
    device_->endScene();
    EXPECT_EQ(pixel(30, 20), 0xFF00FF00u);
    device_->setStreamSource(0, nullptr, 0);
    device_->setIndices(nullptr, 0);
    vb->release();
    ib->release();
}

} // namespace
} // namespace platform::d3d8::test
