/*
 * Carries one placed instance of a StandardMesh template: it keeps the object's own transform,
 * scale, box, light level and light map, and passes collision and portal queries on to the
 * template. Callers reach the separate abilities through queryInterface, which hands out small
 * part objects working on the geometry that owns them. A render call draws at once when a renderer
 * is given, and otherwise puts the mesh in the StandardMeshRenderer's queue. The constructor takes
 * a reference on the template and registers with that renderer; the destructor undoes both.
 * setTransform and setScale keep the scaled world matrix current, and setScale also the box and
 * radius.
 */
#include "geom/mesh/StandardMeshGeometry.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/TextureManager.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/MemoryStatistics.h"
#include "foundation/StringHelpers.h"
#include "geom/collision/CollisionFaceTree.h"
#include "geom/mesh/LightmapSampleSet.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "io/FileManager.h"
#include "io/Stream.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cstdio>

namespace vesk::tyr3::geom
{
namespace
{
// The transform pointer aims here until setTransform is called, so getTransform can be used on a
// new geometry.
const Mat4 sharedIdentityTransform = Mat4::identity();
}

StandardMeshGeometry::StandardMeshGeometry(StandardMeshTemplate* t)
    : meshTemplate(t), transform(&sharedIdentityTransform)
{
    meshTemplate->addRef();
    box = meshTemplate->getBoundingBox();
    if (box.dirty) box.updateRadii();
    // setScale divides by the current scale, so this has to hold the template's scale before the
    // call below. The box copied above is already at that scale, and the ratio must come out as 1
    // to leave it alone.
    scale = meshTemplate->getScale();
    MemoryStatistics::addMemory(StandardMeshStatisticsCategory, "StandardMesh", meshTemplate->getName(),
                                u32(sizeof(StandardMeshGeometry)));
    radius = box.radius;
    setScale(meshTemplate->getScale());
    // Registration waits until the geometry is complete. The renderer stores the bare pointer
    // without a reference, so the destructor has to take it out again.
    if (IStandardMeshRenderer* r = meshRenderer()) r->registerMesh(static_cast<IGeometry*>(this));
}

StandardMeshGeometry::~StandardMeshGeometry()
{
    if (IStandardMeshRenderer* r = meshRenderer()) r->unregisterMesh(static_cast<IGeometry*>(this));
    meshTemplate->instanceEnded(this);
    if (objectLightmap) objectLightmap->release();
    // Category, name and size repeat those of the constructor so that the two entries cancel. The
    // template is still asked for its name here, which is why its release comes last.
    MemoryStatistics::removeMemory(StandardMeshStatisticsCategory, "StandardMesh", meshTemplate->getName(),
                                   u32(sizeof(StandardMeshGeometry)));
    meshTemplate->release();
}

// No reference is added for the caller. The parts are members of this object, so a returned
// pointer is good only while the geometry lives.
IBase* StandardMeshGeometry::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IGeometry::IID:
    case IGeometry::IID_Alias:
    case IID_StandardMeshGeometry:
        // asStandardMeshGeometry casts back along this same IGeometry path, so the two have to
        // change together.
        return static_cast<IGeometry*>(this);
    case IScalable::IID:
        return &scalable;
    case ICollisionMesh::IID:
        return &collision;
    case ICollisionMeshData::IID:
        return &collisionData;
    case IPortalMesh::IID:
        return &portal;
    case IPortalMeshCollision::IID:
        return &portalCollision;
    case IFieldOfView::IID:
        return &fieldOfViewPart;
    case ILightmapTarget::IID:
        return &lightmapPart;
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

StandardMeshGeometry* asStandardMeshGeometry(IBase* geometry)
{
    IBase* g = geometry ? geometry->queryInterface(IID_StandardMeshGeometry) : nullptr;
    return g ? static_cast<StandardMeshGeometry*>(static_cast<IGeometry*>(g)) : nullptr;
}

IGeometry* createStandardMeshGeometry(StandardMeshTemplate* meshTemplate)
{
    if (!meshTemplate) return nullptr;
    // When no memory is to be had, the nothrow form gives null and skips the constructor, so
    // nothing is registered or counted.
    return new (std::nothrow) StandardMeshGeometry(meshTemplate);
}

// The presence of a renderer picks the path: with one the mesh is drawn inside this call, without
// one it is only queued and the drawing happens at a later flush.
void StandardMeshGeometry::render(IBase* context, IBase* renderer)
{
    if (renderer)
    {
        drawMesh(context, renderer);
        return;
    }
    if (IStandardMeshRenderer* r = meshRenderer()) r->queueMesh(this, context, renderer);
}

i32 StandardMeshGeometry::getRenderPass()
{
    return meshTemplate->getRenderPass();
}

// A null renderer stands for the queued path of render and is accepted. A renderer object must
// offer IGeometryRenderer and report the pass provider kind.
bool StandardMeshGeometry::acceptsRenderer(IBase* renderer)
{
    if (!renderer) return true;
    auto* kind = queryInterfaceAs<IGeometryRenderer>(renderer);
    return kind && kind->getRenderKind() == RenderKindPassProvider;
}

IGeometryTemplate* StandardMeshGeometry::getTemplate()
{
    return meshTemplate;
}

// Keeps the address, not the values, so the caller's matrix must outlive its use here. While the
// transform is locked the call is ignored. The scaled matrix holds values of its own and therefore
// has to be computed again.
void StandardMeshGeometry::setTransform(const Mat4& matrix)
{
    if (transformLocked) return;
    transform = &matrix;
    if (scaled) rebuildScaledWorld();
}

void StandardMeshGeometry::rebuildScaledWorld()
{
    // diag(scale) x the rotation of the transform, then its translation.
    const Mat4& t = *transform;
    // Row r is multiplied as a whole by scale[r], which applies the scale along the mesh's own
    // axes before the rotation. With scale (2, 1, 1) only row 0 doubles; the translation in row 3
    // stays unscaled.
    for (int r = 0; r < 3; ++r)
        scaledWorld.rows[r] =
            Vec4(t.rows[r].x * scale[r], t.rows[r].y * scale[r], t.rows[r].z * scale[r], 0.0f);
    scaledWorld.rows[3] = Vec4(t.rows[3].x, t.rows[3].y, t.rows[3].z, 1.0f);
}

void StandardMeshGeometry::setLightLevel(float level, float fade)
{
    const float period = currentTerrainInterface().getShadowBorderFadeTime();
    float weight = 1.0f;
    // A fade of -1 means no blending, so the new level applies in full. Otherwise the weight is
    // the elapsed share of the period, held at 1: fade 0.5 of a period of 2 gives 0.25, and a
    // start of 255 with a level of 100 becomes 0.75 x 255 + 0.25 x 100 = 216.25.
    if (fade != -1.0f) weight = period > 0.0f ? std::min(fade, period) / period : 1.0f;
    lightLevel = (1.0f - weight) * lightLevelStart + weight * level;
    // The blended result is the starting point of the next call.
    lightLevelStart = lightLevel;
}

bool StandardMeshGeometry::reload()
{
    return meshTemplate->reload();
}

void StandardMeshGeometry::setScale(const Vec3& newScale)
{
    // The box follows the ratio of the scales; a zero component would poison the box for
    // good (0/0), so the box is rebuilt from the template's in that case.
    bool fromTemplate = false;
    // It is the old scale that is tested, since that is the divisor further down. A new scale of
    // zero is accepted and sends the following call through the template's box.
    for (int i = 0; i < 3; ++i)
        fromTemplate = fromTemplate || scale[i] == 0.0f;
    if (fromTemplate)
    {
        const BoundingBox& t = meshTemplate->getBoundingBox();
        const Vec3 base = meshTemplate->getScale();
        for (int i = 0; i < 3; ++i)
        {
            // The template's box already contains the template's scale, so that is divided out: a
            // base of 2 and a new scale of 3 turn a template maximum of 4 into 6. A base of 0
            // cannot be divided by, and the new component then serves as the ratio.
            const float ratio = base[i] != 0.0f ? newScale[i] / base[i] : newScale[i];
            box.min[i] = t.min[i] * ratio;
            box.max[i] = t.max[i] * ratio;
        }
    }
    else
        for (int i = 0; i < 3; ++i)
        {
            // The box is carried from the present scale to the new one, so scale must not be
            // overwritten before this loop is done. Going from 2 to 3 multiplies by 1.5.
            const float ratio = newScale[i] / scale[i];
            box.min[i] *= ratio;
            box.max[i] *= ratio;
        }
    box.dirty = true;
    box.updateRadii();
    radius = box.radius;
    scale = newScale;
    largestScale = scale.x;
    if (largestScale < scale.y) largestScale = scale.y;
    if (largestScale < scale.z) largestScale = scale.z;
    // Only exactly (1, 1, 1) counts as unscaled. scaledWorld is not refreshed in that state, so it
    // may be read only while isScaled() is true; the rebuild below brings it up to date when
    // scaling starts.
    scaled = !(scale == Vec3(1.0f, 1.0f, 1.0f));
    if (scaled) rebuildScaledWorld();
}

// The value -1 means no field of view of its own. ownProjection is a snapshot of the main view's
// projection taken in this call, so it does not follow later changes to that view. Without a main
// view the value is stored and the matrix stays as it was.
void StandardMeshGeometry::setFieldOfView(float value)
{
    fieldOfView = value;
    if (value == -1.0f) return;
    rend::IRenderView* main = rend::getMainRenderView();
    if (!main) return;
    // The main view is borrowed to compute the matrix: its angle is changed, the projection is
    // copied out, and the angle is put back. The copy has to come before the restore, or it would
    // hold the view's ordinary projection.
    const float saved = main->getFieldOfView();
    main->setFieldOfView(value);
    if (const Mat4* p = main->getProjectionMatrix()) ownProjection = *p;
    main->setFieldOfView(saved);
}

bool StandardMeshGeometry::printScript(io::Stream* out)
{
    // The unit scale is the default and needs no script line, so this counts as success even with
    // a null stream.
    if (scale == Vec3(1.0f, 1.0f, 1.0f)) return true;
    std::string text = "Object.geometry.scale ";
    appendFloatText(text, scale.x);
    text += '/';
    appendFloatText(text, scale.y);
    text += '/';
    appendFloatText(text, scale.z);
    text += "\n";
    // A short write is reported as failure, as is a missing stream.
    return out && out->write(text.data(), u32(text.size())) == text.size();
}

// ---- collision and portal forwarding ----

bool StandardMeshGeometry::CollisionPart::intersectSegment(bool twoSided, const Mat4& transform,
                                                           const Vec3& start, const Vec3& direction,
                                                           Vec3& outNormal, Vec3& outPoint, float& outExtra,
                                                           float& outDepth, u32* material)
{
    ICollisionMesh* mesh = currentMesh();
    if (!mesh) return false;
    if (!owner.scaled)
        return mesh->intersectSegment(twoSided, transform, start, direction, outNormal, outPoint, outExtra,
                                      outDepth, material);
    // The mesh's intersectSegment has no scale parameter, so the scale travels through
    // collisionScale() for the length of the call.
    collisionScale() = {true, owner.scale};
    const bool hit = mesh->intersectSegment(twoSided, transform, start, direction, outNormal, outPoint,
                                            outExtra, outDepth, material);
    // Must be reset before returning, or the next test of an unscaled object, which does not set
    // it, would run with this object's scale.
    collisionScale() = {};
    return hit;
}

ICollisionMesh* StandardMeshGeometry::CollisionPart::currentMesh() const
{
    StandardMeshTemplate* t = owner.meshTemplate;
    // A negative level means the template has no collision mesh selected, and the segment tests
    // then report a miss.
    return t->getCollisionLod() >= 0 ? t->getCollisionMesh(u32(t->getCollisionLod())) : nullptr;
}

bool StandardMeshGeometry::CollisionPart::meetsSegment(const Mat4& transform, const Vec3& start,
                                                       const Vec3& direction)
{
    ICollisionMesh* mesh = currentMesh();
    if (!mesh) return false;
    if (!owner.scaled) return mesh->meetsSegment(transform, start, direction);
    collisionScale() = {true, owner.scale};
    const bool hit = mesh->meetsSegment(transform, start, direction);
    collisionScale() = {};
    return hit;
}

ICollisionMeshData* StandardMeshGeometry::CollisionDataPart::current()
{
    StandardMeshTemplate* t = owner.meshTemplate;
    return t->getCollisionLod() >= 0 ? t->getCollisionMeshData(u32(t->getCollisionLod())) : nullptr;
}

// The level is stored in the template, so the change reaches all geometries that share it. Valid
// levels run from 0 to count - 1: with 3 meshes, 3 is refused and the old level stays.
void StandardMeshGeometry::CollisionDataPart::setCollisionLod(i32 level)
{
    const u32 count = owner.meshTemplate->getCollisionMeshCount();
    if (level < 0 || u32(level) >= count)
    {
        KV_LOG_ERROR << "Cannot set lod " << level << " that exceeds the total number of lods " << count;
        return;
    }
    owner.meshTemplate->setCollisionLodEntry(level);
}

i32 StandardMeshGeometry::CollisionDataPart::getCollisionLod()
{
    return owner.meshTemplate->getCollisionLod();
}

i32 StandardMeshGeometry::CollisionDataPart::getCollisionLodCount()
{
    return i32(owner.meshTemplate->getCollisionMeshCount());
}

// Without a current collision mesh the counts here read 0 and the arrays null, so a loop over the
// count never touches the array.
u32 StandardMeshGeometry::CollisionDataPart::getVertexCount()
{
    ICollisionMeshData* d = current();
    return d ? d->getVertexCount() : 0;
}

const CollisionVertex* StandardMeshGeometry::CollisionDataPart::getVertices()
{
    ICollisionMeshData* d = current();
    return d ? d->getVertices() : nullptr;
}

u32 StandardMeshGeometry::CollisionDataPart::getFaceCount()
{
    ICollisionMeshData* d = current();
    return d ? d->getFaceCount() : 0;
}

const CollisionFaceRecord* StandardMeshGeometry::CollisionDataPart::getFaces()
{
    ICollisionMeshData* d = current();
    return d ? d->getFaces() : nullptr;
}

u32 StandardMeshGeometry::PortalPart::getPolygonCount()
{
    IPortalMesh* p = owner.meshTemplate->getPortalMesh();
    return p ? p->getPolygonCount() : 0;
}

u32 StandardMeshGeometry::PortalPart::getPolygonVertexCount(u32 polygon)
{
    IPortalMesh* p = owner.meshTemplate->getPortalMesh();
    return p && polygon < p->getPolygonCount() ? p->getPolygonVertexCount(polygon) : 0;
}

// The output is emptied when there is no portal or the index is out of range, so the caller cannot
// mistake an earlier polygon for this one.
void StandardMeshGeometry::PortalPart::copyPolygon(u32 polygon, std::vector<Vec3>& out)
{
    IPortalMesh* p = owner.meshTemplate->getPortalMesh();
    if (p && polygon < p->getPolygonCount())
        p->copyPolygon(polygon, out);
    else
        out.clear();
}

const Vec3* StandardMeshGeometry::PortalPart::getPolygonVertex(u32 polygon, u32 vertex)
{
    IPortalMesh* p = owner.meshTemplate->getPortalMesh();
    // The order of the tests matters: the polygon index is checked before it is used to ask for
    // that polygon's vertex count.
    if (!p || polygon >= p->getPolygonCount() || vertex >= p->getPolygonVertexCount(polygon)) return nullptr;
    return p->getPolygonVertex(polygon, vertex);
}

bool StandardMeshGeometry::PortalCollisionPart::intersectSegment(u32& outPolygon, Vec3& outNormal,
                                                                 Vec3& outPoint, float& outDepth,
                                                                 const Mat4& transform, const Vec3& pointA,
                                                                 const Vec3& pointB, bool forward)
{
    IPortalMeshCollision* p = owner.meshTemplate->getPortalCollision();
    return p &&
           p->intersectSegment(outPolygon, outNormal, outPoint, outDepth, transform, pointA, pointB, forward);
}

// ---- object light maps ----

bool StandardMeshGeometry::usesObjectLightmaps()
{
    // Animated meshes take no part in object light maps.
    return !meshTemplate->isAnimated() && meshTemplate->getFirstLodOnly() != 0;
}

std::string StandardMeshGeometry::lightmapFileName()
{
    const Vec4& p = transform->rows[3];
    char numbers[64];
    // The coordinates are cut toward zero, so a position of (12.7, 3.2, -40.9) gives
    // "_12-3--40.tga". Objects of one template whose positions cut to the same three numbers share
    // a file name. Three 32-bit integers with their signs fit easily in the 64 bytes.
    std::snprintf(numbers, sizeof numbers, "_%d-%d-%d.tga", int(p.x), int(p.y), int(p.z));
    return meshLevelDirectory() + "ObjectLightmaps/" + meshTemplate->getName() + numbers;
}

void StandardMeshGeometry::loadLightmap()
{
    if (!usesObjectLightmaps()) return;
    rend::ITextureManager* textures = rend::getTextureManager();
    if (!textures) return;
    StandardMeshRenderer* r = standardMeshRenderer();
    // A scope guard: the texture manager's settings for light maps last until this function
    // returns, on each path. It may be nested inside the guard of loadObjectLightmaps, and then
    // puts back the outer one's settings.
    const StandardMeshRenderer::LightmapLoading loading(r ? r->getPalette() : std::vector<u8>());
    if (objectLightmap)
    {
        // A map already held is refreshed in place, so the pointer and its single reference stay
        // as they are.
        textures->reloadTexture(objectLightmap);
        return;
    }
    // An object whose light map was never traced (neither the level nor the per-user copy of
    // its folder holds one) is drawn without one: not a missing file.
    const std::string name = lightmapFileName();
    // The existence check is made only when there is a file manager; without one the texture
    // manager is asked directly.
    if (io::fileManager() && !textures->textureFileExists(name)) return;
    objectLightmap = textures->getTexture(name);
    // A damaged map gives the manager's stand-in texture: draw without a map then.
    std::string loaded;
    if (objectLightmap && textures->getTextureName(objectLightmap, loaded) &&
        equalsNoCase(loaded, rend::TextureManager::DefaultTextureName))
    {
        objectLightmap->release();
        objectLightmap = nullptr;
    }
}

void StandardMeshGeometry::unloadLightmap()
{
    if (!usesObjectLightmaps() || !objectLightmap) return;
    // The name is built again from the current transform, so the object must still stand where it
    // did when the map was loaded for the manager to be given the same name.
    if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unload(lightmapFileName());
    objectLightmap->release();
    objectLightmap = nullptr;
}

ILightmapSamples* StandardMeshGeometry::createLightmapSamples()
{
    // The template name becomes a file name: keep it inside the light-map folder.
    const std::string destination = lightmapFileName();
    return LightmapSampleSet::load("StandardMesh/" + meshTemplate->getFileName() + ".samples", destination);
}

bool StandardMeshGeometry::lightmapFinished(ILightmapSamples* samples)
{
    // Takes over the caller's reference on the samples. The load that follows picks up the
    // finished map, or refreshes the one already held.
    if (samples) samples->release();
    loadLightmap();
    return true;
}
} // namespace vesk::tyr3::geom
