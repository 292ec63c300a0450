// The translucency sorter: depth buckets, the once-per-frame walk and the sprite set-up.
#include "ENGINE/RendPCDX8/TranslucencySorter.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "foundation/Log.h"
#include "platform/d3d8/Device.h"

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

TranslucencySorter::TranslucencySorter(IRenderer* renderer) : renderer(renderer) {}

TranslucencySorter::~TranslucencySorter()
{
    shutdown();
}

bool TranslucencySorter::init()
{
    shutdown();
    slots = std::make_unique<TranslucentNode[]>(BucketCount + 1);
    linkEmptyChain();
    batchParticles.reserve(MaxBatchParticles);
    batchIndices.reserve(SpriteIndexCount);
    createBlocks();
    loadShaders();
    return true;
}

void TranslucencySorter::shutdown()
{
    if (slots)
    {
        // Items still linked (no drawAll since their add) may be added again later.
        for (TranslucentNode* node = slots[BucketCount].next; node; node = node->next)
            if (node->isSortable()) static_cast<TranslucentItem*>(node)->linked = false;
    }
    itemCount = 0;
    kind1Count = 0;
    slots.reset();
    for (IVertexShaderProgram*& shader : shaders)
        releaseSorterObject(shader);
    batchParticles.clear();
    batchIndices.clear();
    releaseSorterObject(spriteVertices);
    releaseSorterObject(spriteIndices);
    releaseSorterObject(otherVertices);
    releaseSorterObject(otherIndices);
    view = nullptr;
}

void TranslucencySorter::linkEmptyChain()
{
    slots[0].next = nullptr;
    for (u32 i = 0; i < BucketCount; ++i)
        slots[i + 1].next = &slots[i];
}

void TranslucencySorter::createBlocks()
{
    if (!renderer) return;
    renderer->beginBlockCluster("TranslucencySorter", 0, 0, "");
    spriteVertices =
        renderer->createVertexBlock(BF_Dynamic | BF_VertexShader, SpriteVertexFormat, SpriteVertexCount);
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

void TranslucencySorter::add(TranslucentItem* item, float key)
{
    if (!slots || !item) return;
    if (item->linked)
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
    item->linked = true;
    ++itemCount;

    // Within a bucket the keys fall along the chain; a new item goes before equal keys.
    TranslucentNode* at = &slots[bucket];
    while (at->next && at->next->isSortable() && key < at->next->key)
        at = at->next;
    item->next = at->next;
    at->next = item;
}

std::vector<TranslucentItem*> TranslucencySorter::bucketItems(u32 bucket) const
{
    std::vector<TranslucentItem*> items;
    if (!slots || bucket >= BucketCount) return items;
    for (TranslucentNode* node = slots[bucket].next; node && node->isSortable(); node = node->next)
        items.push_back(static_cast<TranslucentItem*>(node));
    return items;
}

void TranslucencySorter::clearBatch()
{
    batchParticles.clear();
    batchIndices.clear();
}

void TranslucencySorter::drawAll(IRenderView* renderView)
{
    if (!slots || itemCount == 0) return;
    lockStates();
    setSpriteStates();
    view = renderView;
    setShaderConstants();
    walk();
    linkEmptyChain();
    itemCount = 0;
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

// One pass over the chain, far to near. A run of one system's particles becomes one batch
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

    TranslucentNode* node = slots[BucketCount].next;
    while (node)
    {
        TranslucentNode* following = node->next;
        if (!node->isSortable())
        {
            node = following;
            continue;
        }
        auto* item = static_cast<TranslucentItem*>(node);
        item->linked = false;
        node = following;
        if (!item->drawer) continue;
        switch (item->kind())
        {
        case TranslucentParticle:
        {
            flushKind1();
            if (item->drawer != owner || batchParticles.size() >= MaxBatchParticles)
            {
                flushParticles();
                owner = item->drawer;
            }
            previous = item;
            const u16 n = u16(batchParticles.size() * 4);
            for (u16 index : {u16(n), u16(n + 1), u16(n + 2), u16(n), u16(n + 2), u16(n + 3)})
                batchIndices.push_back(index);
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
