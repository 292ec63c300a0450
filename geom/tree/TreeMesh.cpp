/*
 * Loads a tree model on demand and shares its clusters, blocks, shaders, textures and collision
 * mesh among the trees made from it. The first createGeometry triggers load, and removeGeometry
 * unloads once no tree is left, so the contents live as long as the instances do. The billboard
 * texture is handled apart from this, by its own switch and name. Settings such as distances,
 * colours and sway stay in the template through an unload and are written back as script lines by
 * printScript.
 */
#include "geom/tree/TreeMesh.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/templates/GeometryTextures.h"
#include "geom/tree/TreeGeometry.h"
#include "geom/tree/TreeRenderer.h"
#include "io/FileHandle.h"
#include "io/Stream.h"

#include <algorithm>
#include <cstdio>

namespace vesk::tyr3::geom
{
bool readTreeBillboardResolution(const std::string& text, TreeBillboardResolution& value)
{
    // Three numbers separated by one character each, blanks skipped before each number
    // and before each separator.
    unsigned x = 0, y = 0, z = 0;
    char a = 0, b = 0;
    // Either separator may be any character that is not blank: 64/64/8 gives 64, 64 and 8. On
    // failure value is left as it was.
    if (std::sscanf(text.c_str(), " %u %c %u %c %u", &x, &a, &y, &b, &z) != 5) return false;
    value = {x, y, z};
    return true;
}

void writeTreeBillboardResolution(const TreeBillboardResolution& value, std::string& text)
{
    text = std::to_string(value.x) + "/" + std::to_string(value.y) + "/" + std::to_string(value.z);
}

TreeMesh::TreeMesh() = default;

TreeMesh::~TreeMesh() = default;

IBase* TreeMesh::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IID_TemplateKind:
    case IGeometryTemplate::IID:
    case ITreeMeshTemplate::IID:
        return static_cast<IGeometryTemplate*>(this);
    case IScalable::IID:
        return &scalable;
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

IGeometry* TreeMesh::createGeometry()
{
    // Callers must expect null when the file cannot be loaded. A later call tries again, because
    // loaded is still false.
    if (!loaded && !load()) return nullptr;
    auto* tree = new TreeGeometry(this);
    // The list holds plain pointers without a reference; the tree's destructor takes its entry out
    // through removeGeometry.
    instances.push_back(tree);
    return tree;
}

u32 TreeMesh::removeGeometry(TreeGeometry* tree)
{
    auto it = std::find(instances.begin(), instances.end(), tree);
    if (it != instances.end()) instances.erase(it);
    // A tree that is not in the list is ignored, but an empty list still unloads. The next
    // createGeometry then reads the file again.
    if (instances.empty()) unload();
    return u32(instances.size());
}

bool TreeMesh::load()
{
    const std::string path = "TreeMesh/" + file + ".tm";
    io::FileHandle handle;
    if (!handle.open(path, io::OpenExisting, io::Read, 0)) return false;
    ContentFileScope reading(path);
    TreeMeshFileData data;
    if (!readTreeMeshFile(handle.getStream(), data, "TreeMesh " + name + " (" + path + ")"))
    {
        // A file of another version is not ours to judge: it is left without a word.
        if (data.version == TreeMeshFileVersion)
            KV_LOG_ERROR << "TreeMesh " << name << ": " << path << " could not be read";
        return false;
    }

    // Members are overwritten only from here on, so a failed read leaves them as they were.
    orderingCount = data.orderingCount;
    box = data.box;
    crownBox = data.crownBox;
    for (u32 p = 0; p < TreeMeshPartCount; ++p)
    {
        parts[p].assign(data.parts[p].size(), {});
        // Only the record part of the cluster is assigned. The texture belongs to TreeMeshCluster
        // and is filled in below from textureName.
        for (std::size_t i = 0; i < parts[p].size(); ++i)
            static_cast<TreeClusterRecord&>(parts[p][i]) = data.parts[p][i];
    }
    collisionMeshes.resize(1);
    collisionMeshes[0] = std::move(data.collision);
    vertexData = std::move(data.vertices);
    indexData = std::move(data.indexes);
    // Reads vertexData and indexData, so both must have been moved in first.
    createBlocks();

    rend::IRenderer* r = rend::getRenderer();
    if (r && !parts[TreePartSprites].empty())
    {
        spriteShader.reset(r->createVertexShader("Shaders/Tree/Sprite", {TreeMeshVertexFormat}));
        spriteFogShader.reset(r->createVertexShader("Shaders/Tree/SpriteFog", {TreeMeshVertexFormat}));
    }
    if (rend::ITextureManager* textures = rend::getTextureManager())
        for (auto& part : parts)
            for (TreeMeshCluster& c : part)
                c.texture.reset(textures->getTexture(c.textureName));
    billboardHalfSize = treeBillboardHalfSize(box);
    if (billboard) loadBillboardTexture();
    // Reached even without a renderer or when a block could not be made: only a file that cannot
    // be opened or read makes load fail.
    loaded = true;
    return true;
}

void TreeMesh::createBlocks()
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    r->beginBlockCluster("TreeMesh/" + name + "/BlockCluster", 0, 0, "");
    const u32 vertexCount = u32(vertexData.size() / TreeMeshVertexBytes);
    if (vertexCount == 0 || indexData.empty())
    {
        // The cluster opened above has to be closed on this early return as well.
        r->endBlockCluster();
        KV_LOG_ERROR << "TreeMesh file \"" << file << "\" contains 0 triangles!";
        return;
    }
    vertexBlock.reset(
        r->createVertexBlock(rend::BF_Static | rend::BF_VertexShader, TreeMeshVertexFormat, vertexCount));
    indexBlock.reset(r->createIndexBlock(rend::BF_Static | rend::BF_VertexShader, 0, u32(indexData.size())));
    r->endBlockCluster();
    if (!vertexBlock || !indexBlock) return;
    vertexBlock->write(vertexData.data(), 0, std::min(u32(vertexData.size()), vertexBlock->getByteSize()));
    // An index takes two bytes, so 300 indexes are 600 bytes. The size is capped at that of the
    // block, so the write never runs past its end.
    indexBlock->write(indexData.data(), 0, std::min(u32(indexData.size() * 2), indexBlock->getByteSize()));
}

void TreeMesh::unload()
{
    for (auto& part : parts)
        part.clear();
    vertexBlock.reset();
    indexBlock.reset();
    spriteShader.reset();
    spriteFogShader.reset();
    // The entries are emptied but the list keeps its length, so level 0 of a once loaded template
    // is still accepted while getCollisionMesh returns null for it. The billboard texture, the
    // boxes and the vertex and index data also stay.
    for (auto& mesh : collisionMeshes)
        mesh.reset();
    loaded = false;
}

ICollisionMesh* TreeMesh::getCollisionMesh(u32 lod) const
{
    return lod < collisionMeshes.size() ? collisionMeshes[lod].get() : nullptr;
}

ICollisionMeshData* TreeMesh::getCollisionMeshData(u32 lod) const
{
    return queryInterfaceAs<ICollisionMeshData>(getCollisionMesh(lod));
}

bool TreeMesh::setCollisionLod(u32 lod)
{
    // load makes exactly one level, so after it 0 is accepted and 1 is refused. A refusal leaves
    // collisionLod unchanged.
    if (lod >= collisionMeshes.size())
    {
        KV_LOG_ERROR << "Cannot set lod " << lod << " that exceeds the total number of lods "
                     << collisionMeshes.size();
        return false;
    }
    collisionLod = lod;
    return true;
}

std::string TreeMesh::billboardTextureName() const
{
    ITreeRenderer* r = treeRenderer();
    // Built from the template's name, not its file, so two templates that share a file have
    // separate billboards. Path Trees and name pine give Trees/pine.
    return (r ? r->getBillboardPath() : std::string()) + "/" + name;
}

void TreeMesh::loadBillboardTexture()
{
    // A billboard always has every level.
    billboardTexture.reset(requestTextureWithEveryLevel(billboardTextureName()));
}

void TreeMesh::setBillboard(bool on)
{
    billboard = on;
    // Before loading, only the switch is stored; load then fetches the texture itself.
    if (loaded && on) loadBillboardTexture();
}

void TreeMesh::reloadBillboardTexture()
{
    // Unloading goes first: the other way round, it would hit the texture just requested.
    if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unload(billboardTextureName());
    if (billboard) loadBillboardTexture();
}

void TreeMesh::reload()
{
    // unload clears loaded and the old contents while the trees stay in the list, since they refer
    // to the template and not to its blocks.
    unload();
    load();
    reloadBillboardTexture();
}

void TreeMesh::setSwayDirection(const Vec2& d)
{
    Vec2 copy = d;
    sway.setDirection(copy);
    // This flag, not a comparison with a default, makes printScript write the direction, so one
    // equal to the starting value is written too.
    swayDirectionSet = true;
}

bool TreeMesh::printScript(io::Stream* out)
{
    // The create line must lead, because the member lines that follow do not name their template.
    std::string text = "GeometryTemplate.create TreeMesh " + name + "\n";
    auto line = [&text](const char* member, const std::string& value)
    { text += std::string("GeometryTemplate.") + member + " " + value + "\n"; };
    using Math::toString;
    if (!file.empty()) line("file", file);
    // A line is left out when the value equals the number compared here. These numbers must
    // therefore match the members' starting values, or a script read back would give a different
    // template.
    if (alphaTestDistance != 10000.0f) line("alphaTestDistance", floatText(alphaTestDistance));
    if (!(billboardResolution == TreeBillboardResolution{}))
    {
        std::string r;
        writeTreeBillboardResolution(billboardResolution, r);
        line("billboardResolution", r);
    }
    if (billboardDistance != 10000.0f) line("billboardDistance", floatText(billboardDistance));
    if (!(color == Vec3(1, 1, 1))) line("color", toString(color));
    if (!(lightColor == Vec3(1, 1, 1))) line("lightColor", toString(lightColor));
    if (!(shadowColor == Vec3(0.3f, 0.3f, 0.3f))) line("shadowColor", toString(shadowColor));
    if (!(specularColor == Vec3(0.2f, 0.2f, 0.0f))) line("specularColor", toString(specularColor));
    if (specularPower != 10.0f) line("specularPower", floatText(specularPower));
    if (gradiantFactor != 1.0f) line("gradiantFactor", floatText(gradiantFactor));
    if (swayDirectionSet) line("swayDirection", toString(sway.getDirection()));
    if (mergeable) line("mergeable", "1");
    if (!(shadowAmbient == Vec3())) line("shadowAmbient", toString(shadowAmbient));
    if (sway.getWindFactor() != 0.0f) line("swayWindFactor", floatText(sway.getWindFactor()));
    if (sway.getRange() != 1.0f) line("swayRangeDegrees", floatText(sway.getRange()));
    if (sway.getPeriod() != 0.2f) line("swayPeriodSeconds", floatText(sway.getPeriod()));
    if (sway.getForceRange() != 10.0f) line("swayForceRangeDegrees", floatText(sway.getForceRange()));
    if (sway.getForcePeriod() != 1.0f) line("swayForcePeriodSeconds", floatText(sway.getForcePeriod()));
    if (sway.getForceLength() != 2.5f) line("swayForceLengthSeconds", floatText(sway.getForceLength()));
    if (swayEnable) line("swayEnable", "1");
    if (!(scale == Vec3(1, 1, 1))) line("scale", toString(scale));
    // The billboard switch last: with a loaded template it loads the texture at once.
    if (billboard) line("billboard", "1");
    // The text goes out in a single write, and anything short of its full length, or a null
    // stream, counts as failure.
    return out && out->write(text.data(), u32(text.size())) == text.size();
}
} // namespace vesk::tyr3::geom
