/*
 * Loads a mesh whose vertices follow a skin and prepares it for drawing from one shared vertex
 * block. The skin is made when the first level that is not skipped has been read, so its name must
 * be set before that. Each such level is then matched to the skin's rest positions, which gives a
 * skinned table and new index blocks. After the last level, readLods replaces the vertex blocks of
 * the materials with the dynamic one that AnimatedMeshGeometry refills. Where no skin or renderer
 * is available, the levels keep the blocks they were read with.
 */
#include "geom/mesh/AnimatedMeshTemplate.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/animation/Skin.h"
#include "geom/mesh/AnimatedMeshGeometry.h"

#include <cstring>

namespace vesk::tyr3::geom
{
// All slots exist from the start, so remapLod can fill any level by its index and getSkinnedLod
// can hand out pointers into the list.
AnimatedMeshTemplate::AnimatedMeshTemplate() : skinnedLods(MaxMeshLods) {}

AnimatedMeshTemplate::~AnimatedMeshTemplate()
{
    // The levels hold references to the dynamic blocks; they go first.
    unload();
    clearFileData();
}

IBase* AnimatedMeshTemplate::queryInterface(u32 iid)
{
    if (iid == ISkinnedMeshTemplate::IID) return &skinPart;
    return StandardMeshTemplate::queryInterface(iid);
}

IGeometry* AnimatedMeshTemplate::createGeometryInstance()
{
    return createAnimatedMeshGeometry(this);
}

void AnimatedMeshTemplate::appendKindScript(std::string& text) const
{
    if (!skinName.empty()) text += "GeometryTemplate.setSkin " + skinName + "\n";
}

bool AnimatedMeshTemplate::readFile(io::Stream* stream)
{
    // The slots are emptied in place, which keeps their number. Tables left from an earlier file
    // would otherwise be paired with the levels of the new one.
    for (SkinnedLod& lod : skinnedLods)
        lod = {};
    return StandardMeshTemplate::readFile(stream);
}

void AnimatedMeshTemplate::createSkin()
{
    if (skinName.empty()) KV_LOG_ERROR << "setSkin not used on geometrytemplate " << name;
    if (!skinName.empty())
        if (PathFault fault = findGamePathFault(skinName); fault != PathFault::None)
        {
            KV_LOG_ERROR << "AnimatedMesh " << name << ": skin \"" << skinName
                         << "\" refused: " << pathFaultText(fault);
            return;
        }
    // The constructor reports through ok. A skin that failed is dropped, so skin stays null and
    // the next level read tries again.
    bool ok = false;
    auto made = std::make_unique<Skin>(skinName, ok, nullptr);
    if (ok) skin = std::move(made);
}

bool AnimatedMeshTemplate::readLod(CollisionBlockReader& in, MeshLod& lod, u32 index)
{
    // The value from before the base call decides, whatever that call does to skipLods.
    const bool skipped = skipLods;
    bool ok = StandardMeshTemplate::readLod(in, lod, index);
    if (ok && !skipped)
    {
        if (!skin) createSkin();
        if (skin) ok = remapLod(lod, index);
    }
    // The file's bytes are in the blocks (and the skinned tables) by now.
    for (MeshMaterial& m : lod)
    {
        m.vertexData = {};
        m.indexData = {};
    }
    return ok;
}

bool AnimatedMeshTemplate::remapLod(MeshLod& lod, u32 index)
{
    // Such a level gets no table but does not fail the load. getSkinnedLod answers null for it,
    // and renderSkinned then returns without drawing.
    if (index >= MaxMeshLods)
    {
        KV_LOG_ERROR << "SUPPORT MAX 10 lods";
        return true;
    }
    std::vector<Vec3> rest;
    rest.reserve(skin->getVertices().size());
    for (const SkinVertex& v : skin->getVertices())
        rest.push_back(v.restPosition);

    // The materials up to the first without a vertex block.
    std::vector<std::vector<u16>> indexes;
    std::vector<SkinRemapInput> inputs;
    for (MeshMaterial& m : lod)
    {
        if (!m.vertexBlock) break;
        if (m.vertexStride != SkinnedVertexBytes)
        {
            KV_LOG_ERROR << "AnimatedMesh " << name << ": material \"" << m.shaderName
                         << "\" has vertices of " << m.vertexStride << " bytes; a skinned mesh needs "
                         << SkinnedVertexBytes;
            return false;
        }
        // A material with fewer bytes than its counts call for ends the list just as a missing
        // vertex block does; the materials before it are still used.
        if (m.vertexData.size() < std::size_t(m.vertexCount) * SkinnedVertexBytes ||
            m.indexData.size() < std::size_t(m.indexCount) * 2)
            break;
        // The outer list may reallocate as it grows, but moving a vector keeps its buffer, so the
        // data pointers stored in earlier inputs stay valid.
        std::vector<u16>& list = indexes.emplace_back(m.indexCount);
        for (u32 i = 0; i < m.indexCount; ++i)
            list[i] = readLE16(m.indexData.data() + std::size_t(i) * 2);
        inputs.push_back({m.vertexData.data(), m.vertexCount, list.data(), m.indexCount});
    }
    // Index lists stay where they are: the inputs point into them.
    SkinnedLod& skinned = skinnedLods[index];
    if (!remapSkinnedLod(rest, inputs, skinned, skin->getName())) return false;

    rend::IRenderer* r = rend::getRenderer();
    for (std::size_t k = 0; k < skinned.materials.size(); ++k)
    {
        MeshMaterial& m = lod[k];
        SkinnedMaterial& s = skinned.materials[k];
        m.flags = 0;
        // The block made from the file's indexes no longer fits, because the remapped indexes
        // address the new vertex layout. Without a renderer the level ends up with its tables and
        // no index blocks.
        m.indexBlock.reset();
        if (!r) continue;
        r->beginBlockCluster("AnimatedMesh/" + name, 0, 0, "");
        m.indexBlock.reset(r->createIndexBlock(1, 0, m.indexCount));
        s.shadowIndexBlock.reset(r->createIndexBlock(20, 0, m.indexCount));
        r->endBlockCluster();
        if (s.indexes.empty()) continue;
        const u32 bytes = u32(s.indexes.size() * sizeof(u16));
        // Indexes are stored low byte first on any host: 258 becomes the bytes 2 and 1.
        std::vector<u8> le(bytes);
        for (std::size_t i = 0; i < s.indexes.size(); ++i)
            writeLE16(le.data() + i * 2, s.indexes[i]);
        // A failed write is logged and the load goes on.
        if (!m.indexBlock || !m.indexBlock->write(le.data(), 0, bytes)) KV_LOG_ERROR << "fail to lock ib";
        if (!s.shadowIndexBlock || !s.shadowIndexBlock->write(le.data(), 0, bytes))
            KV_LOG_ERROR << "fail to lock shadowIb";
    }
    return true;
}

bool AnimatedMeshTemplate::readLods(CollisionBlockReader& in)
{
    if (!StandardMeshTemplate::readLods(in)) return false;
    if (lods.empty() || !skin || lods.front().empty() || !lods.front().front().vertexBlock) return true;
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return true;
    // The format must be read before the loop below releases the block it comes from.
    const u32 format = lods.front().front().vertexBlock->getVertexFormat();
    for (MeshLod& lod : lods)
        for (MeshMaterial& m : lod)
            m.vertexBlock.reset();
    r->beginBlockCluster("Dynamic:256", 0, 0, "");
    dynamicBlock.reset(r->createVertexBlock(2, format, 0));
    r->endBlockCluster();
    r->beginBlockCluster("Dynamic:257", 0, 0, "");
    shadowDynamicBlock.reset(r->createVertexBlock(18, format, 0));
    r->endBlockCluster();
    // The vertices of a level lie in the dynamic block in material order.
    for (MeshLod& lod : lods)
        for (MeshMaterial& m : lod)
            m.vertexBlock = dynamicBlock;
    return true;
}

bool AnimatedMeshTemplate::getVertexData(std::vector<Vec3>& out)
{
    // Loads the template on demand. A template with a skin is refused, since its materials may
    // share the dynamic block, which holds the pose of the last instance drawn instead of the
    // file's vertices. Points are appended to out: start with an empty list, because the final
    // check looks at the whole of it, and expect a partial list after a failure.
    if (!loaded && !load()) return false;
    if (skin) return false;
    for (const MeshLod& lod : lods)
        for (const MeshMaterial& m : lod)
        {
            rend::VertexBlock* block = m.vertexBlock.get();
            if (!block) continue;
            // Positions are the first 12 bytes of each vertex, whatever its size.
            const u32 stride = m.vertexStride;
            void* data = nullptr;
            if (!block->lock(&data, 0, m.vertexCount * stride))
            {
                KV_LOG_ERROR << "lock vertexbuffer fails 1";
                return false;
            }
            if (!data)
            {
                block->unlock(false);
                KV_LOG_ERROR << "lock vertexbuffer fails 2";
                return false;
            }
            const u8* bytes = static_cast<const u8*>(data);
            for (u32 v = 0; v < m.vertexCount; ++v)
            {
                float p[3];
                for (int c = 0; c < 3; ++c)
                {
                    // The offset is vertex, then component: with a stride of 32, y of vertex 2
                    // lies at 2 * 32 + 4 = 68. Going through an integer and memcpy works for any
                    // host byte order and alignment.
                    const u32 bits = readLE32(bytes + std::size_t(v) * stride + std::size_t(c) * 4);
                    std::memcpy(&p[c], &bits, 4);
                }
                out.emplace_back(p[0], p[1], p[2]);
            }
            block->unlock(false);
        }
    if (!out.empty()) return true;
    KV_LOG_ERROR << "getVertexData sz=0 " << name << " m_lodBlocks.size()=" << lods.size();
    return false;
}
} // namespace vesk::tyr3::geom
