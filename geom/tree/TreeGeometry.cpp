/*
 * Derives one tree's cached state from a shared TreeMesh and the owner's matrix, and passes
 * requests on to the tree renderer or the template. setTransform and setScale end in the same
 * chain of world matrix, base point and sprite gradient, in which the gradient reads the world
 * matrix and so comes last. Light takes another path: setLightLevel turns colour into litColour,
 * and the billboard colour follows from that. The tree renderer may be absent; each use of it here
 * is then skipped or falls back to a fixed value.
 */
#include "geom/tree/TreeGeometry.h"

#include "ENGINE/RendPCDX8/RenderView.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "geom/mesh/MeshInterfaces.h"
#include "geom/tree/TreeMatrix.h"
#include "geom/tree/TreeMesh.h"
#include "geom/tree/TreeRenderer.h"
#include "io/Stream.h"
#include "world/NullTerrain.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
// A box scaled from the template's, with its radii.
BoundingBox scaledTreeBox(const BoundingBox& source, const Vec3& s)
{
    // The corners scale about the tree's own origin: at a scale of 0.9, min.y -1 and max.y 9
    // become -0.9 and 8.1.
    BoundingBox b = source;
    b.min = Vec3(source.min.x * s.x, source.min.y * s.y, source.min.z * s.z);
    b.max = Vec3(source.max.x * s.x, source.max.y * s.y, source.max.z * s.z);
    b.dirty = true;
    b.updateRadii();
    return b;
}

u8 treeColourByte(float v)
{
    // Clamped before the cast, since converting a float outside the byte's range is undefined. The
    // fraction is cut off, so 0.5 gives 127.
    return u8(std::clamp(v * 255.0f, 0.0f, 255.0f));
}
} // namespace

TreeGeometry::TreeGeometry(TreeMesh* t) : treeTemplate(t), transform(&Mat4::identity())
{
    treeTemplate->addRef();
    const Vec3& c = t->getColor();
    colour[2] = treeColourByte(c.x);
    colour[1] = treeColourByte(c.y);
    colour[0] = treeColourByte(c.z);
    // Each axis up to 0.1793 below the template's scale.
    Vec3 s = t->getScale();
    for (int i = 0; i < 3; ++i)
        s[i] -= float(crtRand() % 255) * (0.6f / 255.0f) * 0.3f;
    // setScale reads through transform, which is why the initialiser points it at the identity. It
    // also fills the derived values before addTree hands the tree over.
    setScale(s);
    if (ITreeRenderer* r = treeRenderer()) r->addTree(this);
    updateBillboardColour();
}

TreeGeometry::~TreeGeometry()
{
    if (ITreeRenderer* r = treeRenderer()) r->removeTree(this);
    // Removal comes before release: losing its last tree makes the template unload, and the
    // release may end its life.
    treeTemplate->removeGeometry(this);
    treeTemplate->release();
}

IBase* TreeGeometry::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IGeometry::IID_Alias:
    case IGeometry::IID:
        return static_cast<IGeometry*>(this);
    case ITreeGeometry::IID:
        return &treePart;
    case IScalable::IID:
        return &scalable;
    case ICollisionMesh::IID:
        return &collision;
    case IConScriptWriter::IID:
        return &writer;
    case ICollisionMeshData::IID:
        return &collisionData;
    default:
        return nullptr;
    }
}

IGeometryTemplate* TreeGeometry::getTemplate()
{
    return treeTemplate;
}

void TreeGeometry::render(IBase* context, IBase* renderer)
{
    auto* view = queryInterfaceAs<rend::IRenderView>(context);
    auto* kind = queryInterfaceAs<IGeometryRenderer>(renderer);
    // The lightmap tracer is served within this call. A renderer without IGeometryRenderer leaves
    // kind null and takes the queue.
    if (kind && kind->getRenderKind() == RenderKindLightmapTracer)
    {
        drawForContext(view, renderer);
        return;
    }
    if (ITreeRenderer* r = treeRenderer()) r->queueTree(this, view, renderer);
}

void TreeGeometry::setTransform(const Mat4& matrix)
{
    // Only the address is kept, so the matrix must outlive its use here. After changing it in
    // place the owner must call again to refresh the values cached below.
    transform = &matrix;
    forward = treeForwardDirection(matrix);
    rebuildWorld();
    updateBase();
    updateSpriteGradient();
}

// Each step reads what earlier ones stored: updateCrown needs crownBox, rebuildWorld and
// updateBase need scale, and the gradient needs the crown and world. box and crownBox are scaled
// copies, so a change to the template's boxes reaches them only through this call.
void TreeGeometry::setScale(const Vec3& s)
{
    // Scaled from the template's boxes, so that a zero component never spoils them.
    box = scaledTreeBox(treeTemplate->getBoundingBox(), s);
    crownBox = scaledTreeBox(treeTemplate->getCrownBox(), s);
    radius = box.radius;
    updateCrown();
    scale = s;
    largestScale = std::max({s.x, s.y, s.z});
    rebuildWorld();
    updateBase();
    updateSpriteGradient();
}

void TreeGeometry::rebuildWorld()
{
    world = treeScaledTransform(scale, *transform);
}

void TreeGeometry::updateCrown()
{
    crownCentre = (crownBox.min + crownBox.max) * 0.5f;
    crownRadius = crownBox.centreRadius;
    const Vec3 e = crownBox.max - crownBox.min;
    // A crown that is flat on some axis gets factors of 1 on every axis, which avoids a division
    // by zero.
    if (crownRadius == 0.0f || e.x == 0.0f || e.y == 0.0f || e.z == 0.0f)
        inverseCrownExtents = Vec4(1, 1, 1, 1);
    else
        inverseCrownExtents = Vec4(1.0f / e.x, 1.0f / e.y, 1.0f / e.z, 1.0f);
}

void TreeGeometry::updateBase()
{
    const Vec3 t = transform->rows[3].xyz();
    // Rotation plays no part: with t.y 10, scale.y 0.9 and min.y -1 the base lies at 9.1.
    basePoint = Vec3(t.x, t.y + scale.y * treeTemplate->getBoundingBox().min.y, t.z);
    const Vec3& h = treeTemplate->getBillboardHalfSize();
    billboardHalfSize = Vec3(h.x * scale.x, h.y * scale.y, h.z * scale.z);
}

void TreeGeometry::updateSpriteGradient()
{
    if (crownRadius == 0.0f) return;
    Mat4 inverse;
    // A singular world, such as a zero scale component makes, yields the identity, so the light
    // direction is then used unrotated.
    treeMatrixInverse(world, inverse);
    ITreeRenderer* r = treeRenderer();
    const Vec3 light = r ? r->getLightDirection() : Vec3(0.0f, -1.0f, 0.0f);
    Vec3 local;
    inverse.rotateVector(light, local);
    const Vec3 b = local * (crownRadius * treeTemplate->getGradiantFactor());
    const Vec3 p0 = crownCentre - b, p1 = crownCentre + b;
    spriteGradientPoint = Vec4(p1, 1.0f);
    const Vec3 e(inverseCrownExtents.x, inverseCrownExtents.y, inverseCrownExtents.z);
    // p0 and p1 lie on either side of the crown's centre along the light. Measured in crown
    // extents, ends 4 apart along y in a crown 8 high give a length of 0.5 and so a scale of 2.
    const Vec3 d(p0.x * e.x - p1.x * e.x, p0.y * e.y - p1.y * e.y, p0.z * e.z - p1.z * e.z);
    const float length = std::sqrt(d.dot(d));
    spriteGradientScale = Vec4(length > 0.0f ? 1.0f / length : 0.0f, 0.0f, 0.0f, 0.0f);
}

void TreeGeometry::setLightLevel(float level, float)
{
    const Vec3 offset = currentTerrainInterface().getShadowAmbient();
    const Vec3& ambient = treeTemplate->getShadowAmbient();
    // Red, green, blue: bytes 2, 1, 0.
    for (int channel = 0; channel < 3; ++channel)
    {
        const int byte = 2 - channel;
        // The random term shifts the colour by -4 to 3: a byte of 200 at level 255, with no offset
        // or ambient, ends between 196 and 203. The max keeps dark colours from going negative.
        const int k = std::max(0, crtRand() % 8 + int(colour[byte]) - 4);
        const float v = (level + offset[channel]) / 255.0f * float(k) + ambient[channel];
        litColour[byte] = u8(std::clamp(v, 0.0f, 255.0f));
    }
    updateBillboardColour();
}

void TreeGeometry::setLitColour(u8 red, u8 green, u8 blue, u8 alpha)
{
    // Stored in reverse: red 10, green 20, blue 30 become bytes 30, 20, 10. The billboard colour
    // changes only once updateBillboardColour runs.
    litColour[0] = blue;
    litColour[1] = green;
    litColour[2] = red;
    litColour[3] = alpha;
}

void TreeGeometry::updateBillboardColour()
{
    ITreeRenderer* r = treeRenderer();
    const Vec3 s = r ? r->getBillboardLightScale() : Vec3(0.5f, 0.5f, 0.5f);
    billboardColour = Vec3(float(litColour[2]) / 255.0f * s.x, float(litColour[1]) / 255.0f * s.y,
                           float(litColour[0]) / 255.0f * s.z);
}

void TreeGeometry::setColor(const Vec3& c)
{
    // litColour keeps its value until setLightLevel next works it out from these bytes.
    colour[2] = treeColourByte(c.x);
    colour[1] = treeColourByte(c.y);
    colour[0] = treeColourByte(c.z);
}

const Vec3& TreeGeometry::getColor()
{
    // The reference returned is to a member that the next call overwrites, so printScript takes a
    // copy. A colour set as 0.5 comes back as 127 / 255, about 0.498.
    colourAnswer = Vec3(float(colour[2]) / 255.0f, float(colour[1]) / 255.0f, float(colour[0]) / 255.0f);
    return colourAnswer;
}

void TreeGeometry::applySwayForce(float force)
{
    ITreeRenderer* r = treeRenderer();
    sway.applySwayForce(force, r ? r->getTime() : 0.0f, treeTemplate->getSwayParams());
}

void TreeGeometry::applySway(const Vec2& direction, float force)
{
    ITreeRenderer* r = treeRenderer();
    sway.applySway(direction, force, *transform, r ? r->getTime() : 0.0f, treeTemplate->getSwayParams());
}

float TreeGeometry::getViewAngleFraction(const Vec3& camera) const
{
    return treeViewAngleFraction(*transform, forward, camera);
}

bool TreeGeometry::printScript(io::Stream* out)
{
    std::string text;
    if (!(scale == Vec3(1.0f, 1.0f, 1.0f))) text += "Object.geometry.scale " + Math::toString(scale) + "\n";
    const Vec3 c = getColor();
    if (!(c == Vec3(1.0f, 1.0f, 1.0f))) text += "Object.geometry.color " + Math::toString(c) + "\n";
    return out && out->write(text.data(), u32(text.size())) == text.size();
}

// ---- collision forwarding ----

bool TreeGeometry::CollisionPart::intersectSegment(bool twoSided, const Mat4&, const Vec3& start,
                                                   const Vec3& direction, Vec3& outNormal, Vec3& outPoint,
                                                   float& outExtra, float& outDepth, u32* material)
{
    TreeMesh* t = owner.treeTemplate;
    ICollisionMesh* mesh = t->getCollisionMesh(t->getCollisionLod());
    // The caller's matrix is ignored in favour of owner.world, which includes the tree's own
    // scale. With no mesh at the current level the answer is false and the outputs stay untouched.
    return mesh && mesh->intersectSegment(twoSided, owner.world, start, direction, outNormal, outPoint,
                                          outExtra, outDepth, material);
}

ICollisionMeshData* TreeGeometry::CollisionDataPart::current()
{
    // Looked up anew for each query, because the level can change and unload drops the meshes. A
    // null result becomes a count of 0 or a null pointer in the callers.
    TreeMesh* t = owner.treeTemplate;
    return t->getCollisionMeshData(t->getCollisionLod());
}

void TreeGeometry::CollisionDataPart::setCollisionLod(i32 level)
{
    // The level belongs to the template, so it changes for all its trees. A negative one becomes
    // the largest u32, which TreeMesh::setCollisionLod refuses, keeping the old level.
    owner.treeTemplate->setCollisionLod(level < 0 ? ~0u : u32(level));
}

i32 TreeGeometry::CollisionDataPart::getCollisionLod()
{
    return i32(owner.treeTemplate->getCollisionLod());
}

i32 TreeGeometry::CollisionDataPart::getCollisionLodCount()
{
    return i32(owner.treeTemplate->getCollisionLodCount());
}

u32 TreeGeometry::CollisionDataPart::getVertexCount()
{
    ICollisionMeshData* d = current();
    return d ? d->getVertexCount() : 0;
}

const CollisionVertex* TreeGeometry::CollisionDataPart::getVertices()
{
    ICollisionMeshData* d = current();
    return d ? d->getVertices() : nullptr;
}

u32 TreeGeometry::CollisionDataPart::getFaceCount()
{
    ICollisionMeshData* d = current();
    return d ? d->getFaceCount() : 0;
}

const CollisionFaceRecord* TreeGeometry::CollisionDataPart::getFaces()
{
    ICollisionMeshData* d = current();
    return d ? d->getFaces() : nullptr;
}
} // namespace vesk::tyr3::geom
