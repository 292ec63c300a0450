/*
 * Turns a .sm mesh file into the LODs, collision meshes, shadow LODs and portal mesh that geometry
 * instances share. The path runs from createGeometry through load and loadFile to readFile, which
 * reads the sections in file order, after which loadShaders resolves the materials against the
 * shader manager. Vertex and index bytes go into renderer blocks, either while a LOD is read or,
 * for static meshes, in finishLod after an optional merge. Each reading step returns false on bad
 * input, and readFile then clears what was read. The template owns references to the collision,
 * portal and builder objects and gives them back in unload and clearFileData.
 */
#include "geom/mesh/StandardMeshTemplate.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/SubShaderBuilderInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/MemoryStatistics.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/collision/CollisionStream.h"
#include "geom/mesh/MeshMerge.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "io/FileHandle.h"

namespace vesk::tyr3::geom
{
namespace
{
const std::string defaultMeshPathPrefix = "StandardMesh/";

// Vertex and index blocks of a material, made inside the caller's block cluster. False
// (with a log line) when a block's layout cannot hold the file's vertices.
bool createMaterialBlocks(rend::IRenderer* r, MeshMaterial& m, u32 vertexUsage, u32 indexUsage,
                          const std::string& what)
{
    // Both blocks are sized from the header counts, so takeMaterialHeader must have filled the
    // material first. No bytes are written here.
    m.vertexBlock.reset(r->createVertexBlock(vertexUsage, m.vertexFormat, m.vertexCount));
    m.indexBlock.reset(r->createIndexBlock(indexUsage, 0, m.indexCount));
    // The file's bytes are copied unconverted, so the two strides must agree. With 32-byte
    // vertices in the file and a format that takes 36, the second vertex would be read 4 bytes too
    // late and the error would grow with each one.
    if (m.vertexBlock && m.vertexBlock->getStride() != m.vertexStride)
    {
        KV_LOG_ERROR << what << ": material \"" << m.shaderName << "\" has vertices of " << m.vertexStride
                     << " bytes, its vertex format " << m.vertexFormat << " takes "
                     << m.vertexBlock->getStride();
        return false;
    }
    return true;
}

// The header's fields in a material record.
void takeMaterialHeader(MeshMaterial& m, const MeshMaterialHeader& h)
{
    m.shaderName = h.shaderName;
    // The copy is bounded by the header's array alone, so the material's array must hold at least
    // as many values.
    std::copy(std::begin(h.values), std::end(h.values), m.values);
    m.primitiveType = h.primitiveType;
    m.vertexFormat = h.vertexFormat;
    m.vertexStride = h.vertexStride;
    m.vertexCount = h.vertexCount;
    m.indexCount = h.indexCount;
    m.flags = h.flags;
}

// Copies bytes into a block (as much as the block holds).
template <class Block> void fillBlock(Block* block, const std::vector<u8>& bytes)
{
    if (!block || bytes.empty()) return;
    // The smaller size wins in both directions: 1200 bytes for a block of 1000 write the first
    // 1000, and 800 bytes leave the block's last 200 unwritten.
    const u32 size = std::min<u32>(u32(bytes.size()), block->getByteSize());
    block->write(bytes.data(), 0, size);
}
} // namespace

// Nonzero makes static meshes merge each LOD's materials into one. The value is read several times
// during one load (readLod, readLods, loadShaders) and must not change in between: readLod makes
// no blocks when merging is on and relies on mergeLod to make them. A change takes effect at the
// next load.
i32& simplifyMeshesSetting()
{
    static i32 value = 0;
    return value;
}

// Starts from the default LOD distances and remembers the renderer's global cluster as it is now.
// Shadow blocks made later go into that cluster, even if the global one has changed by then.
// Without a renderer the cluster members keep their initial values.
StandardMeshTemplate::StandardMeshTemplate()
{
    for (u32 i = 0; i < MaxMeshLods; ++i)
        lodDistances[i] = MeshTemplateDefaults::lodDistance(i);
    if (rend::IRenderer* r = rend::getRenderer())
    {
        shadowClusterName = r->getGlobalClusterName();
        creationClusterValue = r->getGlobalClusterValue();
    }
}

StandardMeshTemplate::~StandardMeshTemplate()
{
    // The booking is removed under the same name and size that setName added, so this has to
    // happen while the name is still intact.
    if (booked)
        MemoryStatistics::removeMemory(StandardMeshStatisticsCategory, "StandardMeshTemplate", name,
                                       u32(sizeof(StandardMeshTemplate)));
    unload();
    clearFileData();
}

// Hands out a pointer without adding a reference, so a caller that keeps it must call addRef
// itself, as this template does with the interfaces it keeps. The scalable, file and script-writer
// interfaces are answered by member parts and not by the template object.
IBase* StandardMeshTemplate::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IID_TemplateKind:
    case IGeometryTemplate::IID:
    case IStandardMeshTemplate::IID:
        return static_cast<IGeometryTemplate*>(this);
    case IScalable::IID:
        return &scalable;
    case IGeometryFileTemplate::IID:
        return &filePart;
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

void StandardMeshTemplate::setName(const std::string& n)
{
    const u32 size = u32(sizeof(StandardMeshTemplate));
    // Memory is booked per name, so the old booking must go before the name changes. Renaming
    // twice therefore still leaves a single entry.
    if (booked)
        MemoryStatistics::removeMemory(StandardMeshStatisticsCategory, "StandardMeshTemplate", name, size);
    name = n;
    MemoryStatistics::addMemory(StandardMeshStatisticsCategory, "StandardMeshTemplate", name, size);
    booked = true;
}

IGeometry* StandardMeshTemplate::createGeometry()
{
    // The file is read when the first geometry is asked for, not when the template is created. A
    // failed load gives null, and the next call tries again.
    if (!loaded && !load()) return nullptr;
    return createGeometryInstance();
}

IGeometry* StandardMeshTemplate::createGeometryInstance()
{
    return createStandardMeshGeometry(this);
}

void StandardMeshTemplate::setLodDistance(u32 index, float distance)
{
    if (index >= MaxMeshLods)
    {
        KV_LOG_ERROR << "StandardMesh " << name << ": LOD distance index " << index << " is outside 0.."
                     << (MaxMeshLods - 1);
        return;
    }
    lodDistances[index] = distance;
}

float StandardMeshTemplate::getLodDistance(u32 index)
{
    // Slots beyond the loaded LODs answer 0 even when a distance was set for them: with two LODs
    // loaded, index 2 gives 0. Before a load every index does.
    return index < lods.size() && index < MaxMeshLods ? lodDistances[index] : 0.0f;
}

void StandardMeshTemplate::setTextureFadeMaxDist(float distance)
{
    textureFadeMaxDist = distance;
    // The inverse square is kept in step with the distance here, so the distance should be changed
    // through this setter. A distance of 50 stores 1 / 2500 = 0.0004.
    textureFadeInverseSquare = 1.0f / (distance * distance);
}

void StandardMeshTemplate::setPathPrefix(const std::string& prefix)
{
    pathPrefix = prefix;
    // A separate flag records that a prefix was set, so an empty prefix counts as a choice and
    // does not fall back to the default.
    hasPathPrefix = true;
}

const std::string& StandardMeshTemplate::getPathPrefix()
{
    return hasPathPrefix ? pathPrefix : defaultMeshPathPrefix;
}

// The shadow LODs, collision meshes and portal mesh survive unload and are replaced once readFile
// starts on the new stream.
bool StandardMeshTemplate::reload()
{
    unload();
    return load();
}

bool StandardMeshTemplate::load()
{
    if (!loadFile()) return false;
    // Shaders are resolved after the file is read, because loadShaders walks the LODs and their
    // material names.
    loadShaders();
    loaded = true;
    rend::IShaderManager* shaders = rend::getShaderManager();
    auto* builder = shaders ? queryInterfaceAs<rend::IStandardMeshSubShaderBuilder>(
                                  shaders->getSubShaderBuilder("StandardMesh"))
                            : nullptr;
    // The new reference is taken before the old one is dropped. If both are the same builder, the
    // reverse order could destroy it in between.
    if (builder) builder->addRef();
    if (subShaderBuilder) subShaderBuilder->release();
    subShaderBuilder = builder;
    return true;
}

// Drops the drawing side: LODs, material table, debug data and builder. Clearing the loaded flag
// makes the next createGeometry read the file again.
void StandardMeshTemplate::unload()
{
    lods.clear();
    lodMaterialTable.clear();
    collisionDebug = {};
    if (subShaderBuilder) subShaderBuilder->release();
    subShaderBuilder = nullptr;
    loaded = false;
}

void StandardMeshTemplate::clearFileData()
{
    lods.clear();
    shadowLods.clear();
    lodMaterialTable.clear();
    collisionDebug = {};
    releaseCollisionMeshes();
    releasePortalMesh();
    collisionLod = 0;
}

// A collision mesh that also offers the data interface is held by two references, one from its
// creation and one added for the data list. Both lists must be released, and empty slots are null.
void StandardMeshTemplate::releaseCollisionMeshes()
{
    for (ICollisionMesh* m : collisionMeshes)
        if (m) m->release();
    for (ICollisionMeshData* d : collisionMeshData)
        if (d) d->release();
    collisionMeshes.clear();
    collisionMeshData.clear();
}

void StandardMeshTemplate::releasePortalMesh()
{
    if (portalMesh) portalMesh->release();
    if (portalCollision) portalCollision->release();
    portalMesh = nullptr;
    portalCollision = nullptr;
}

// Null means either an index past the end or a slot the file marks as empty. The pointer is
// borrowed and lasts until the next read or clear.
ICollisionMesh* StandardMeshTemplate::getCollisionMesh(u32 index) const
{
    return index < collisionMeshes.size() ? collisionMeshes[index] : nullptr;
}

ICollisionMeshData* StandardMeshTemplate::getCollisionMeshData(u32 index) const
{
    return index < collisionMeshData.size() ? collisionMeshData[index] : nullptr;
}

bool StandardMeshTemplate::loadFile()
{
    const std::string path = getPathPrefix() + fileName + ".sm";
    io::FileHandle file;
    // When the file cannot be opened this returns before readFile, so the data of an earlier read
    // is not cleared here.
    if (!file.open(path, io::OpenExisting, io::Read, 0)) return false;
    ContentFileScope reading(path);
    return readFile(file.getStream());
}

bool StandardMeshTemplate::readFile(io::Stream* stream)
{
    // A read replaces everything an earlier read left.
    clearFileData();
    CollisionBlockReader in(stream);
    // The sections follow each other without any seeking, so each reader must consume exactly its
    // own bytes. The header comes first because its version and first-LOD setting steer the later
    // steps.
    bool ok = readHeader(in) && readCollisionMeshes(in) && readLods(in);
    // Files up to version 8 end after the LODs. Later ones carry a flag for the shadow LODs, and
    // then the portal section, which is read whether or not shadow LODs are present.
    if (ok && version > 8)
    {
        const u32 hasShadowLods = in.u32v();
        ok = in.ok() && (hasShadowLods == 0 || readShadowLods(in)) && readPortalMesh(in);
    }
    if (ok) return true;
    // Nothing half-read stays behind.
    KV_LOG_ERROR << "StandardMesh " << name << ": " << getPathPrefix() << fileName << ".sm could not be read"
                 << (in.ok() ? std::string() : " (" + in.reason() + ")");
    clearFileData();
    return false;
}

bool StandardMeshTemplate::readHeader(CollisionBlockReader& in)
{
    MeshFileHeader header;
    if (!readMeshFileHeader(in, header, "StandardMesh " + name)) return false;
    version = header.version;
    box = header.box;
    radius = box.radius;
    // A header without this field leaves the value as it was before the read.
    if (header.hasFirstLodOnly) firstLodOnly = header.firstLodOnly;
    return true;
}

bool StandardMeshTemplate::readCollisionMeshes(CollisionBlockReader& in)
{
    const std::string what = "StandardMesh " + name;
    u32 count = 0;
    if (!readMeshCount(in, 4, 0xffffffffu, count, "collisionCount", what)) return false;
    releaseCollisionMeshes();
    collisionMeshes.assign(count, nullptr);
    collisionMeshData.assign(count, nullptr);
    for (u32 i = 0; i < count; ++i)
    {
        // An empty slot stays null and still takes up its index, so the meshes after it keep their
        // numbers.
        if (in.u32v() == 0) continue;
        const u32 classId = in.u32v();
        if (!in.ok()) return false;
        // The file must not pick any class of the registry.
        if (!isMeshCollisionClass(classId))
        {
            KV_LOG_ERROR << what << ": class id " << classId << " is not a collision mesh class";
            return false;
        }
        ICollisionMesh* mesh = classRegistry().create<ICollisionMesh>(classId);
        if (!mesh)
        {
            KV_LOG_ERROR << what << ": collision mesh class " << classId << " is not registered";
            return false;
        }
        // The mesh is stored before it is read, so that if reading fails, the clear in readFile
        // releases it.
        collisionMeshes[i] = mesh;
        if (auto* s = queryInterfaceAs<ISerializable>(mesh); s && !s->read(in.getStream())) return false;
        if (auto* data = queryInterfaceAs<ICollisionMeshData>(mesh))
        {
            data->addRef();
            collisionMeshData[i] = data;
        }
    }
    return true;
}

bool StandardMeshTemplate::readLods(CollisionBlockReader& in)
{
    u32 count = 0;
    if (!readMeshCount(in, 4, MaxMeshLods, count, "lodCount", "StandardMesh " + name)) return false;
    lods.assign(count, {});
    skipLods = false;
    // Starts far above the limit of 100, so that a first LOD without materials does not end the
    // list.
    lastVertexCount = 9999999;
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i)
    {
        const bool skipped = skipLods;
        // The kept count never exceeds i, so the index stays in range. Once skipping starts,
        // readLod leaves the LOD passed to it untouched and just moves the stream on.
        if (!readLod(in, lods[kept], i)) return false;
        if (!skipped) ++kept;
        // The LOD that triggers this is itself kept, and those after it are dropped. The count
        // tested is that of the last material read, not the LOD's sum.
        if (firstLodOnly != 0 || (!isAnimated() && lastVertexCount < 100)) skipLods = true;
    }
    // The last kept LOD takes the distance set for the file's last one. If the third of five
    // static LODs ends with an 80-vertex material, three are kept and slot 2 receives the distance
    // of slot 4. With a single LOD kept, nothing changes.
    if (kept < count && kept != 1) lodDistances[kept - 1] = lodDistances[count - 1];
    lods.resize(kept);
    // Animated meshes stop here: they are never merged, and their bytes must stay in the materials
    // instead of being emptied by finishLod.
    if (isAnimated() || kept == 0) return true;
    const bool merge = simplifyMeshesSetting() != 0;
    for (u32 i = 0; i < kept; ++i)
    {
        // A successful merge has already filled its blocks. After a failed one the LOD goes
        // through finishLod like an unmerged one.
        if (merge && mergeLod(lods[i])) continue;
        finishLod(lods[i]);
    }
    return true;
}

bool StandardMeshTemplate::readLod(CollisionBlockReader& in, MeshLod& lod, u32)
{
    const std::string what = "StandardMesh " + name;
    u32 count = 0;
    if (!readMeshCount(in, MeshMaterialHeaderMinBytes, 0xffffffffu, count, "materialCount", what))
        return false;
    std::vector<MeshMaterialHeader> headers;
    if (!readMeshMaterialHeaders(in, count, headers, what)) return false;
    // The bytes of a dropped LOD must still be consumed, since further LODs and the
    // version-dependent sections follow in the same stream.
    if (skipLods)
    {
        for (const MeshMaterialHeader& h : headers)
            if (!skipMeshMaterialData(in, h, what)) return false;
        return true;
    }
    const bool animated = isAnimated();
    const bool merge = simplifyMeshesSetting() != 0 && !animated;
    lod.assign(count, {});
    rend::IRenderer* r = rend::getRenderer();
    bool blocksOk = true;
    if (!merge && r) r->beginBlockCluster("StandardMesh/" + name, 0, 0, "");
    for (u32 i = 0; i < count; ++i)
    {
        const MeshMaterialHeader& h = headers[i];
        MeshMaterial& m = lod[i];
        takeMaterialHeader(m, h);
        lastVertexCount = h.vertexCount;
        if (merge)
        {
            if (i > 0 && (headers[i - 1].vertexStride != h.vertexStride ||
                          headers[i - 1].vertexFormat != h.vertexFormat))
                KV_LOG_ERROR << name << " format diff. " << headers[i - 1].vertexStride
                             << " != " << h.vertexStride << " : " << headers[i - 1].vertexFormat
                             << " !=  " << h.vertexFormat;
            continue;
        }
        // After the first failure no more blocks are made, but the loop runs on so that the
        // cluster opened above is still closed before returning.
        if (r && blocksOk) blocksOk = createMaterialBlocks(r, m, animated ? 12 : 1, animated ? 4 : 1, what);
    }
    if (!merge && r) r->endBlockCluster();
    if (!blocksOk) return false;
    for (u32 i = 0; i < count; ++i)
    {
        MeshMaterial& m = lod[i];
        // Without a block and without a merge nobody would use the bytes, for instance when there
        // is no renderer, so they are passed over. When merging, missing blocks are normal at this
        // point and the bytes are needed.
        if (!merge && !m.vertexBlock)
        {
            if (!skipMeshMaterialData(in, headers[i], what)) return false;
            continue;
        }
        if (!readMeshMaterialData(in, headers[i], m.vertexData, m.indexData, what)) return false;
        if (animated)
        {
            // Animated meshes fill their blocks at once; the animated template reads the
            // bytes once more for its skin and then drops them.
            fillBlock(m.vertexBlock.get(), m.vertexData);
            fillBlock(m.indexBlock.get(), m.indexData);
        }
    }
    return true;
}

void StandardMeshTemplate::finishLod(MeshLod& lod)
{
    for (MeshMaterial& m : lod)
    {
        // Both byte lists are emptied at the end, so a second call on the same LOD does nothing.
        if (m.vertexData.empty() && m.indexData.empty()) continue;
        fillBlock(m.vertexBlock.get(), m.vertexData);
        fillBlock(m.indexBlock.get(), m.indexData);
        m.vertexData = {};
        m.indexData = {};
    }
}

// Replaces the materials of a LOD with one that holds all their geometry, and returns true when it
// did. On false the LOD keeps its materials, now with blocks of their own, and the caller must
// still fill them through finishLod.
bool StandardMeshTemplate::mergeLod(MeshLod& lod)
{
    MergedMeshLod merged;
    if (!mergeMeshLod(lod, merged, name))
    {
        // Not mergeable (mixed layouts, too many vertices): the LOD keeps its materials.
        rend::IRenderer* r = rend::getRenderer();
        if (r)
        {
            r->beginBlockCluster("StandardMesh/" + name, 0, 0, "");
            bool ok = true;
            for (MeshMaterial& m : lod)
                if (ok) ok = createMaterialBlocks(r, m, 1, 1, "StandardMesh " + name);
            r->endBlockCluster();
            // One bad layout takes the blocks from the whole LOD, so that none of its materials is
            // left with a block while others have none. The load itself goes on.
            if (!ok)
                for (MeshMaterial& m : lod)
                {
                    m.vertexBlock.reset();
                    m.indexBlock.reset();
                }
        }
        return false;
    }
    MeshMaterial& first = lod.front();
    first.vertexFormat = merged.vertexFormat;
    first.vertexStride = merged.vertexStride;
    first.vertexCount = merged.vertexCount;
    first.indexCount = merged.indexCount;
    first.shaderName = merged.shaderName;
    first.flags = 0;
    first.vertexData = std::move(merged.vertices);
    first.indexData = std::move(merged.indexes);
    // Shrinking the list leaves the reference to the first material valid. Its fields not assigned
    // above, such as the primitive type, remain those of the original first material.
    lod.resize(1);
    if (rend::IRenderer* r = rend::getRenderer())
    {
        r->beginBlockCluster("StandardMesh/" + name, 0, 0, "");
        createMaterialBlocks(r, first, 1, 1, "StandardMesh " + name);
        r->endBlockCluster();
    }
    finishLod(lod);
    return true;
}

bool StandardMeshTemplate::readShadowLods(CollisionBlockReader& in)
{
    u32 count = 0;
    if (!readMeshCount(in, 4, 0xffffffffu, count, "shadowLodCount", "StandardMesh " + name)) return false;
    shadowLods.assign(count, {});
    // The file holds them last first.
    for (u32 n = 0; n < count; ++n)
        if (!readShadowLod(in, shadowLods[count - 1 - n], n + 1)) return false;
    return true;
}

bool StandardMeshTemplate::readShadowLod(CollisionBlockReader& in, MeshLod& lod, u32)
{
    const std::string what = "StandardMesh " + name;
    u32 count = 0;
    if (!readMeshCount(in, MeshMaterialHeaderMinBytes, 0xffffffffu, count, "materialCount", what))
        return false;
    std::vector<MeshMaterialHeader> headers;
    if (!readMeshMaterialHeaders(in, count, headers, what)) return false;
    lod.assign(count, {});
    rend::IRenderer* r = rend::getRenderer();
    bool blocksOk = true;
    // The cluster remembered at construction is used if it had a name, otherwise the mesh gets a
    // shadow cluster of its own.
    if (r)
        r->beginBlockCluster(shadowClusterName.empty() ? "ShadowStandardMesh/" + name : shadowClusterName, 0,
                             0, "");
    for (u32 i = 0; i < count; ++i)
    {
        const MeshMaterialHeader& h = headers[i];
        MeshMaterial& m = lod[i];
        takeMaterialHeader(m, h);
        if (r && blocksOk) blocksOk = createMaterialBlocks(r, m, 17, 20, what);
    }
    if (r) r->endBlockCluster();
    if (!blocksOk) return false;
    for (u32 i = 0; i < count; ++i)
    {
        MeshMaterial& m = lod[i];
        if (!m.vertexBlock)
        {
            if (!skipMeshMaterialData(in, headers[i], what)) return false;
            continue;
        }
        // Shadow bytes pass through local buffers into the blocks, so the materials of a shadow
        // LOD never hold vertex or index data.
        std::vector<u8> vertices, indexes;
        if (!readMeshMaterialData(in, headers[i], vertices, indexes, what)) return false;
        fillBlock(m.vertexBlock.get(), vertices);
        fillBlock(m.indexBlock.get(), indexes);
    }
    return true;
}

bool StandardMeshTemplate::readPortalMesh(CollisionBlockReader& in)
{
    const u32 present = in.u32v();
    if (!in.ok()) return false;
    // Having no portal mesh is a valid file, not a failure.
    if (present == 0) return true;
    const u32 classId = in.u32v();
    if (!in.ok()) return false;
    if (!isMeshPortalClass(classId))
    {
        KV_LOG_ERROR << "StandardMesh " << name << ": class id " << classId << " is not a portal mesh class";
        return false;
    }
    // The old portal objects must be released before the pointers are overwritten, or their
    // references would be lost.
    releasePortalMesh();
    portalMesh = classRegistry().create<IPortalMesh>(classId);
    if (!portalMesh)
    {
        KV_LOG_ERROR << "StandardMesh " << name << ": portal mesh class " << classId << " is not registered";
        return false;
    }
    if (auto* s = queryInterfaceAs<ISerializable>(portalMesh); s && !s->read(in.getStream())) return false;
    portalCollision = queryInterfaceAs<IPortalMeshCollision>(portalMesh);
    if (portalCollision) portalCollision->addRef();
    return true;
}

// A leading slash marks a path of its own: "/common/glass" gives "common/glass". Otherwise the
// material belongs to the mesh, so file "crate" with material "wood" gives
// "StandardMesh/crate/wood". The template's path prefix plays no part.
std::string meshShaderPath(const std::string& fileName, const std::string& materialName)
{
    return !materialName.empty() && materialName[0] == '/' ? materialName.substr(1)
                                                             : "StandardMesh/" + fileName + "/" + materialName;
}

bool StandardMeshTemplate::loadShaders()
{
    // Pass 1 holds unless some material in any LOD is translucent, by its shader or its own flag;
    // one is enough to move the whole mesh to pass 2.
    renderPass = 1;
    lodMaterialTable.clear();
    rend::IShaderManager* shaders = rend::getShaderManager();
    const bool merged = simplifyMeshesSetting() != 0 && !isAnimated();
    for (u32 l = 0; l < lods.size(); ++l)
        for (u32 i = 0; i < lods[l].size(); ++i)
        {
            MeshMaterial& m = lods[l][i];
            const std::string path = meshShaderPath(fileName, m.shaderName);
            m.shader.reset(shaders ? shaders->getShader(path) : nullptr);
            // With merging on, static meshes stay in pass 1 and get no table entries, whatever
            // their shaders say.
            if (merged) continue;
            if ((m.shader && m.shader->isTransparent()) || (m.flags & MeshMaterialTranslucent))
                renderPass = 2;
            // The table holds a copy of the material, so the shader has to be set before this
            // line.
            if (!isAnimated() && (m.flags & MeshMaterialTableFlag)) lodMaterialTable[l][i] = m;
        }
    return true;
}

bool StandardMeshTemplate::printScript(io::Stream* out)
{
    // A fresh set of defaults serves as the yardstick: most settings are written just when they
    // differ from it, which keeps the script short. The create line comes first because the lines
    // after it set members of the template it makes.
    const MeshTemplateDefaults fresh;
    std::string text = std::string("GeometryTemplate.create ") + scriptTypeName() + " " + name + "\n";
    appendKindScript(text);
    if (!fileName.empty()) text += "GeometryTemplate.file " + fileName + "\n";
    auto floatLine = [&text](const char* member, float value)
    {
        text += std::string("GeometryTemplate.") + member + " ";
        appendFloatText(text, value);
        text += "\n";
    };
    auto vecLine = [&text](const char* member, const Vec3& v)
    {
        text += std::string("GeometryTemplate.") + member + " ";
        appendFloatText(text, v.x);
        text += '/';
        appendFloatText(text, v.y);
        text += '/';
        appendFloatText(text, v.z);
        text += "\n";
    };
    for (u32 i = 0; i < MaxMeshLods; ++i)
        if (lodDistances[i] != fresh.lodDistance(i))
        {
            text += "GeometryTemplate.setLodDistance " + std::to_string(i) + " ";
            appendFloatText(text, lodDistances[i]);
            text += "\n";
        }
    if (textureFadeMaxDist != fresh.textureFadeMaxDist) floatLine("textureFadeMaxDist", textureFadeMaxDist);
    if (alphaLodDistance != fresh.alphaLodDistance) floatLine("alphaLodDistance", alphaLodDistance);
    if (alphaTestValue != fresh.alphaTestValue) floatLine("alphaTestValue", alphaTestValue);
    if (triangleSortLodDistance != fresh.triangleSortLodDistance)
        floatLine("triangleSortLodDistance", triangleSortLodDistance);
    if (hasDynamicShadow) text += "GeometryTemplate.hasDynamicShadow 1\n";
    if (!(shadowAmbient == fresh.shadowAmbient)) vecLine("shadowAmbient", shadowAmbient);
    if (cullFactor != fresh.cullFactor) floatLine("cullFactor", cullFactor);
    if (!(scale == fresh.scale)) vecLine("scale", scale);
    // A null stream or a short write both give false.
    return out && out->write(text.data(), u32(text.size())) == text.size();
}
} // namespace vesk::tyr3::geom
