// The translucency sorter: depth buckets, the once-per-frame walk and the sprite set-up.
#include "ENGINE/RendPCDX8/TranslucencySorter.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/IndexBlockMapper.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/VertexBlockMapper.h"
#include "foundation/Log.h"
#include "platform/d3d8/Device.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
// The vertex shaders of the sprite modes; modes 0, 6 and 7 have none.
const char* const spriteShaderNames[TranslucencySorter::SpriteModeCount] = {
    nullptr,
    "Shaders/Sprite",
    "Shaders/SpriteFog",
    "Shaders/SpriteLighting",
    "Shaders/SpriteUVRot",
    "Shaders/SpriteUVRotLighting",
    nullptr,
    nullptr,
    "Shaders/SpritePointSprite",
};

// The states drawAll changes, put back after it.
const u32 sorterResetStates[] = {0x16, 0x0C, 7,    8,    0x0A, 9,    0x45, 0x46, 0x49, 0x4D, 0x4A, 0x4E,
                                 0x4C, 0x50, 0x61, 0x62, 0x64, 0x5D, 0x55, 0x56, 0x58, 0,    4};

// Vertices of the batch blocks: four per particle.
constexpr u32 SpriteVertexCount = TranslucencySorter::MaxBatchParticles * 4;
constexpr u32 SpriteIndexCount = TranslucencySorter::MaxBatchParticles * 6;
// The blocks kept for other drawables: transformed, coloured vertices.
constexpr u32 OtherVertexFormat = 0x44;
constexpr u32 OtherVertexCount = 4096;
constexpr u32 OtherIndexCount = 6144;

// The index list of MaxBatchParticles quads; a batch of n particles takes its first 6n.
const std::vector<u16>& quadIndices()
{
    static const std::vector<u16> indices = []
    {
        std::vector<u16> made;
        made.reserve(SpriteIndexCount);
        for (u32 n = 0; n < SpriteVertexCount; n += 4)
            for (u32 corner : {0u, 1u, 2u, 0u, 2u, 3u})
                made.push_back(u16(n + corner));
        return made;
    }();
    return indices;
}

template <class T> void releaseSorterObject(T*& object)
{
    if (object) object->release();
    object = nullptr;
}

// A 4x4 matrix as four shader registers, transposed.
void transposeInto(const Mat4& m, float out[16])
{
    for (int r = 0; r < 4; ++r)
    {
        const Vec4& row = m[r];
        out[0 * 4 + r] = row.x;
        out[1 * 4 + r] = row.y;
        out[2 * 4 + r] = row.z;
        out[3 * 4 + r] = row.w;
    }
}
} // namespace

TranslucencySorter::TranslucencySorter(IRenderer* renderer) : renderer(renderer)
{
    nextFrameStamp();
}

void TranslucencySorter::nextFrameStamp()
{
    // One count for every sorter, never 0: a stamp of another sorter or frame never matches.
    static std::atomic<u32> stamps{0};
    do
        frameStamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
    while (frameStamp == 0);
}

TranslucencySorter::~TranslucencySorter()
{
    shutdown();
}

bool TranslucencySorter::init()
{
    shutdown();
    ready = true;
    createBlocks();
    loadShaders();
    return true;
}

void TranslucencySorter::shutdown()
{
    // Items still recorded (no drawAll since their add) may be added again later; they may
    // be gone by now, so they are not touched: the frame's stamp changes instead.
    added.clear();
    items.clear();
    nextFrameStamp();
    sortSpace.clear();
    drawOrder.clear();
    kind1Count = 0;
    ready = false;
    for (IVertexShaderProgram*& shader : shaders)
        releaseSorterObject(shader);
    batchStart = 0;
    batchCount = 0;
    releaseSorterObject(spriteVertices);
    releaseSorterObject(spriteIndices);
    releaseSorterObject(otherVertices);
    releaseSorterObject(otherIndices);
    view = nullptr;
}

void TranslucencySorter::createBlocks()
{
    if (!renderer) return;
    renderer->beginBlockCluster("TranslucencySorter", 0, 0, "");
    spriteVertices =
        renderer->createVertexBlock(BF_Dynamic | BF_VertexShader, SpriteVertexFormat, SpriteVertexCount);
    // The ring takes the largest batch in one lock; it is made at the first batch.
    if (auto* placed = queryInterfaceAs<VertexBlockInternal>(spriteVertices))
        if (VertexBlockMapper* mapper = placed->getMapper())
            mapper->setDynamicSize(SpriteVertexCount * SpriteVertexBytes);
    spriteIndices = renderer->createIndexBlock(BF_Dynamic | BF_VertexShader, 0, SpriteIndexCount);
    otherVertices = renderer->createVertexBlock(BF_Dynamic, OtherVertexFormat, OtherVertexCount);
    otherIndices = renderer->createIndexBlock(BF_Dynamic, 0, OtherIndexCount);
    renderer->endBlockCluster();
}

void TranslucencySorter::loadShaders()
{
    if (!renderer) return;
    const std::vector<u32> formats = {SpriteVertexFormat};
    shaders[1] = renderer->createVertexShader(spriteShaderNames[1], formats);
    if (!shaders[1])
    {
        // Logged as the warning it is: a run goes on without sprite shaders.
        KV_LOG_AT(LogWarning) << "warning  :" << spriteShaderNames[1] << " vertex shader"
                              << " not created";
        return;
    }
    for (u32 mode = 2; mode < SpriteModeCount; ++mode)
        if (spriteShaderNames[mode])
            shaders[mode] = renderer->createVertexShader(spriteShaderNames[mode], formats);
    releaseSorterObject(shaders[0]);
}

IVertexShaderProgram* TranslucencySorter::getSpriteShader(u32 mode) const
{
    return mode < SpriteModeCount ? shaders[mode] : nullptr;
}

void TranslucencySorter::warnAddedTwice()
{
    KV_LOG_AT(LogWarning) << "Translucent item added twice in one frame";
}

// A stable radix sort over the bits in which the orders differ (a frame's depths span a
// part of the key range), in as few passes of at most 12 bits as they take, started from the
// newest add, so that equal keys come out newest first. The last pass writes the items
// themselves into drawOrder.
void TranslucencySorter::sortAdded(std::size_t n)
{
    constexpr u32 MaxDigitBits = 12, MaxPasses = 3;
    static_assert(MaxPasses * MaxDigitBits >= 32);
    drawOrder.resize(n);
    if (n == 0) return;
    const Entry* const entries = added.data();
    u32 differing = 0;
    for (std::size_t i = 1; i < n; ++i)
        differing |= entries[i].order ^ entries[0].order;
    if (differing == 0)
    {
        TranslucentItem* const* const item = items.data();
        for (std::size_t i = 0; i < n; ++i)
            drawOrder[i] = item[entries[n - 1 - i].index];
        return;
    }
    const u32 low = u32(std::countr_zero(differing)), span = 32 - u32(std::countl_zero(differing)) - low;
    const u32 passes = (span + MaxDigitBits - 1) / MaxDigitBits;
    const u32 digitBits = (span + passes - 1) / passes;
    digitCounts.resize(std::size_t(1u << digitBits) * passes);
    if (passes > 1) sortSpace.resize(n);
    if (passes == 1)
        sortInPasses<1>(n, low, digitBits);
    else if (passes == 2)
        sortInPasses<2>(n, low, digitBits);
    else
        sortInPasses<3>(n, low, digitBits);
}

// The passes unrolled: the digit counts of every pass in one reading of the orders, then
// one scatter a pass, from the adds newest first through the spare lists to drawOrder.
template <u32 Passes> void TranslucencySorter::sortInPasses(std::size_t n, u32 low, u32 digitBits)
{
    const u32 digits = 1u << digitBits, mask = digits - 1;
    const Entry* const entries = added.data();
    u32* const counts = digitCounts.data();
    std::fill_n(counts, std::size_t(digits) * Passes, 0u);
    for (std::size_t i = 0; i < n; ++i)
    {
        const u32 order = entries[i].order >> low;
        ++counts[order & mask];
        if constexpr (Passes > 1) ++counts[digits + ((order >> digitBits) & mask)];
        if constexpr (Passes > 2) ++counts[2 * digits + ((order >> (2 * digitBits)) & mask)];
    }
    for (u32 pass = 0; pass < Passes; ++pass)
    {
        u32* count = counts + std::size_t(pass) * digits;
        u32 sum = 0;
        for (u32 d = 0; d < digits; ++d)
        {
            const u32 c = count[d];
            count[d] = sum;
            sum += c;
        }
    }
    TranslucentItem* const* const item = items.data();
    TranslucentItem** const out = drawOrder.data();
    // The last pass: items into drawOrder.
    const auto place = [&](const Entry* from, bool newestFirst)
    {
        u32* count = counts + std::size_t(Passes - 1) * digits;
        const u32 shift = low + (Passes - 1) * digitBits;
        for (std::size_t k = 0; k < n; ++k)
        {
            const Entry e = from[newestFirst ? n - 1 - k : k];
            out[count[(e.order >> shift) & mask]++] = item[e.index];
        }
    };
    if constexpr (Passes == 1)
        place(entries, true);
    else
    {
        Entry* to = sortSpace.data();
        for (std::size_t k = 0; k < n; ++k)
        {
            const Entry e = entries[n - 1 - k];
            to[counts[(e.order >> low) & mask]++] = e;
        }
        const Entry* from = to;
        if constexpr (Passes == 3)
        {
            // The adds are read: their list takes the second pass.
            Entry* second = added.data();
            u32* count = counts + digits;
            const u32 shift = low + digitBits;
            for (std::size_t k = 0; k < n; ++k)
            {
                const Entry e = from[k];
                second[count[(e.order >> shift) & mask]++] = e;
            }
            from = second;
        }
        place(from, false);
    }
}

std::vector<TranslucentItem*> TranslucencySorter::bucketItems(u32 bucket) const
{
    std::vector<TranslucentItem*> inBucket;
    if (!ready || bucket >= BucketCount) return inBucket;
    std::vector<Entry> entries;
    for (auto e = added.rbegin(); e != added.rend(); ++e)
        if (bucketOf(items[e->index]->key) == bucket) entries.push_back(*e);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& e : entries)
        inBucket.push_back(items[e.index]);
    return inBucket;
}

std::span<const u16> TranslucencySorter::getBatchIndices() const
{
    return getQuadIndices().first(getBatchIndexCount());
}

std::span<const u16> TranslucencySorter::getQuadIndices() const
{
    return quadIndices();
}

bool TranslucencySorter::spriteIndicesWritten() const
{
    // The block is the only one of its ring and locks it once: a ring with nothing taken is
    // a buffer not written yet, the first or the one a device reset made.
    auto* placed = queryInterfaceAs<IndexBlockInternal>(spriteIndices);
    IndexBlockMapper* mapper = placed ? placed->getMapper() : nullptr;
    return mapper && placed->getD3DIndexBuffer() && mapper->getUsedBytes() != 0 &&
           placed->getIndexCount() == SpriteIndexCount;
}

void TranslucencySorter::drawAll(IRenderView* renderView)
{
    if (!ready || items.empty()) return;
    const std::size_t walked = items.size();
    sortAdded(walked);
    lockStates();
    setSpriteStates();
    view = renderView;
    setShaderConstants();
    walk();
    // Items a drawer added during the walk belong to the next frame.
    items.erase(items.begin(), items.begin() + std::ptrdiff_t(walked));
    added.erase(added.begin(), added.begin() + std::ptrdiff_t(walked));
    nextFrameStamp();
    for (Entry& e : added)
    {
        e.index -= u32(walked);
        items[e.index]->addedInFrame = frameStamp;
    }
    unlockStates();
    for (u32 id : sorterResetStates)
        scheduleStateReset(id);
}

void TranslucencySorter::setSpriteStates()
{
    unrecorded::setCullMode(d3d::CullNone);
    unrecorded::setAlphaBlendEnable(true);
    unrecorded::setDepthWriteEnable(false);
    unrecorded::setAlphaTestFunc(d3d::CmpGreater);
    setAlphaTestRefUnrecorded(0);
    unrecorded::setAlphaTestEnable(true);
    unrecorded::setColorCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
    unrecorded::setAlphaCombine(0, d3d::TopModulate, d3d::TaTexture, d3d::TaDiffuse);
}

void TranslucencySorter::setShaderConstants()
{
    d3d::Device* device = renderer ? renderer->getD3DDevice() : nullptr;
    if (!device || !view) return;
    float registers[16];
    if (const Mat4* viewMatrix = view->getViewMatrix())
    {
        Mat4 rotation = *viewMatrix;
        rotation[3] = Vec4(0, 0, 0, rotation[3].w);
        transposeInto(rotation, registers);
        device->setVertexShaderConstant(0, registers, 4);
    }
    if (const Mat4* projection = view->getProjectionMatrix())
    {
        transposeInto(*projection, registers);
        device->setVertexShaderConstant(4, registers, 4);
    }
    const float constants[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    device->setVertexShaderConstant(8, constants, 1);
    if (const Mat4* camera = view->getCameraMatrix())
    {
        const float position[4] = {(*camera)[3].x, (*camera)[3].y, (*camera)[3].z, 0.0f};
        device->setVertexShaderConstant(9, position, 1);
    }
    const RendererFogParams& fog = rendererFogParams();
    if (fog.enabled)
    {
        const float range = fog.end - fog.start;
        const float fogRegister[4] = {fog.start, fog.end, 255.0f, range != 0.0f ? 1.0f / range : 0.0f};
        device->setVertexShaderConstant(10, fogRegister, 1);
    }
}

// One pass over the sorted items, far to near. A run of one system's particles becomes one batch
// that the last particle's drawer draws; a run of kind-1 items is gathered by their adds and
// drawn once by its last item; a kind-2 item draws itself. Every item is drawn once.
void TranslucencySorter::walk()
{
    TranslucentItem* previous = nullptr;
    ITranslucentDrawer* owner = nullptr;
    batchStart = 0;
    batchCount = 0;
    kind1Count = 0;

    auto flushParticles = [&]
    {
        if (batchCount == 0 || !previous || previous->kind() != TranslucentParticle) return;
        previous->drawer->draw(*this);
        clearBatch();
    };
    auto flushKind1 = [&]
    {
        if (kind1Count == 0 || !previous || previous->kind() != TranslucentKind1) return;
        previous->drawer->draw(*this);
        kind1Count = 0;
    };

    // Items a drawer adds during the walk wait for the next frame.
    const std::size_t walked = drawOrder.size();
    for (std::size_t i = 0; i < walked; ++i)
    {
        // The items lie about memory in depth order: fetch the drawer and kind read next.
        if (i + 16 < walked) __builtin_prefetch(&drawOrder[i + 16]->drawer);
        TranslucentItem* item = drawOrder[i];
        if (!item->drawer) continue;
        switch (item->kind())
        {
        case TranslucentParticle:
        {
            flushKind1();
            if (item->drawer != owner)
            {
                if (!owner || !owner->sharesBatchWith(*item->drawer)) flushParticles();
                owner = item->drawer;
            }
            if (batchCount >= MaxBatchParticles) flushParticles();
            previous = item;
            // A batch is a run of drawOrder; an item skipped inside it moves the rest down.
            if (batchCount == 0) batchStart = i;
            if (batchStart + batchCount != i) drawOrder[batchStart + batchCount] = item;
            ++batchCount;
            break;
        }
        case TranslucentKind1:
            flushParticles();
            if (previous && previous->kind() == TranslucentKind1 && previous->drawer != item->drawer)
                flushKind1();
            item->drawer->add(*this);
            previous = item;
            owner = nullptr;
            break;
        case TranslucentKind2:
            flushParticles();
            flushKind1();
            item->drawer->draw(*this);
            previous = item;
            owner = nullptr;
            break;
        default:
            break;
        }
    }
    flushParticles();
    flushKind1();
    view = nullptr;
}
} // namespace vesk::tyr3::rend
