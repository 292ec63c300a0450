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
    batchParticles.reserve(MaxBatchParticles);
    createBlocks();
    loadShaders();
    return true;
}

void TranslucencySorter::shutdown()
{
    // Items still recorded (no drawAll since their add) may be added again later; they may
    // be gone by now, so they are not touched: the frame's stamp changes instead.
    added.clear();
    nextFrameStamp();
    sortSpace.clear();
    kind1Count = 0;
    ready = false;
    for (IVertexShaderProgram*& shader : shaders)
        releaseSorterObject(shader);
    batchParticles.clear();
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

float TranslucencySorter::depthKey(float depth, float farDistance)
{
    if (!(farDistance > 0.0f)) return float(FirstDepthBucket);
    return float(FirstDepthBucket) + float(BucketCount - FirstDepthBucket) * depth / farDistance;
}

u64 TranslucencySorter::orderOf(u32 bucket, float key)
{
    // The key's bits in the order of the floats (equal zeros alike); a NaN sorts lowest.
    u32 bits = 0;
    if (key == key)
    {
        if (key == 0.0f) key = 0.0f;
        std::memcpy(&bits, &key, sizeof bits);
        bits = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    }
    // Rising order = drawing order: far buckets and high keys first.
    return u64(BucketCount - 1 - bucket) << 32 | u64(~bits);
}

void TranslucencySorter::add(TranslucentItem* item, float key)
{
    if (!ready || !item) return;
    if (item->addedInFrame == frameStamp)
    {
        KV_LOG_AT(LogWarning) << "Translucent item added twice in one frame";
        return;
    }
    // Keys below 0 (and a NaN) have no bucket of their own: the nearest one takes them.
    u32 bucket = BucketCount - 1;
    if (!(key >= 0.0f))
        bucket = 0;
    else if (key < float(BucketCount))
        bucket = u32(key);
    item->key = key;
    item->flags |= 1u;
    item->addedInFrame = frameStamp;
    added.push_back({orderOf(bucket, key), item});
}

// A stable radix sort over the 42 bits of the orders, started from the newest add, so that
// equal keys come out newest first. Passes whose digit is the same for every entry are left
// out.
void TranslucencySorter::sortAdded()
{
    constexpr u32 DigitBits = 11, Digits = 1u << DigitBits, Passes = 4;
    const std::size_t n = added.size();
    std::reverse(added.begin(), added.end());
    if (n < 2) return;
    sortSpace.resize(n);
    std::vector<u32>& counts = digitCounts;
    counts.assign(Digits * Passes, 0);
    for (const Entry& e : added)
        for (u32 pass = 0; pass < Passes; ++pass)
            ++counts[pass * Digits + u32(e.order >> (pass * DigitBits)) % Digits];
    Entry* from = added.data();
    Entry* to = sortSpace.data();
    for (u32 pass = 0; pass < Passes; ++pass)
    {
        u32* count = &counts[pass * Digits];
        const u32 shift = pass * DigitBits;
        if (count[u32(from[0].order >> shift) % Digits] == n) continue;
        u32 sum = 0;
        for (u32 d = 0; d < Digits; ++d)
        {
            const u32 c = count[d];
            count[d] = sum;
            sum += c;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[count[u32(from[i].order >> shift) % Digits]++] = from[i];
        std::swap(from, to);
    }
    if (from != added.data()) added.swap(sortSpace);
}

std::vector<TranslucentItem*> TranslucencySorter::bucketItems(u32 bucket) const
{
    std::vector<TranslucentItem*> items;
    if (!ready || bucket >= BucketCount) return items;
    std::vector<Entry> inBucket;
    for (auto e = added.rbegin(); e != added.rend(); ++e)
        if (u32(e->order >> 32) == BucketCount - 1 - bucket) inBucket.push_back(*e);
    std::stable_sort(inBucket.begin(), inBucket.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
    for (const Entry& e : inBucket)
        items.push_back(e.item);
    return items;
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

void TranslucencySorter::clearBatch()
{
    batchParticles.clear();
}

void TranslucencySorter::drawAll(IRenderView* renderView)
{
    if (!ready || added.empty()) return;
    sortAdded();
    lockStates();
    setSpriteStates();
    view = renderView;
    setShaderConstants();
    const std::size_t walked = added.size();
    walk();
    added.erase(added.begin(), added.begin() + std::ptrdiff_t(walked));
    // Items a drawer added during the walk belong to the next frame.
    nextFrameStamp();
    for (const Entry& e : added)
        e.item->addedInFrame = frameStamp;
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
    clearBatch();
    kind1Count = 0;

    auto flushParticles = [&]
    {
        if (batchParticles.empty() || !previous || previous->kind() != TranslucentParticle) return;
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
    const std::size_t walked = added.size();
    for (std::size_t i = 0; i < walked; ++i)
    {
        // The items lie about memory in depth order: fetch ahead.
        if (i + 8 < walked) __builtin_prefetch(added[i + 8].item);
        TranslucentItem* item = added[i].item;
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
            if (batchParticles.size() >= MaxBatchParticles) flushParticles();
            previous = item;
            batchParticles.push_back(item);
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
