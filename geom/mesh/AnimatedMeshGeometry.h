// The AnimatedMesh geometry: one per world object that shows an AnimatedMesh template. On
// top of what a StandardMesh geometry holds it keeps the skeleton that deforms it (set by
// its owner, who poses it each frame) and a texture u offset. When it draws, the skin's
// deformed positions for the skeleton's pose go into the template's shared dynamic vertex
// block and the level is drawn from there; without a skeleton or skin it draws as a
// static mesh. Animated meshes take part in neither portals nor object light maps.
//
//   IGeometry* g = animatedTemplate->createGeometry();
//   queryInterfaceAs<ISkinnedGeometry>(g)->setSkeleton(skeleton);
//   skeleton->updateBoneMatrices(nullptr, -1);      // mesh space: the world is the transform
//   g->setTransform(objectMatrix);
//   g->render(view, nullptr);                       // queued, drawn by the renderer's flush
#pragma once

#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/mesh/StandardMeshRenderer.h"

#include <vector>

namespace vesk::tyr3::geom
{
class AnimatedMeshTemplate;
class Skeleton;

class AnimatedMeshGeometry final : public StandardMeshGeometry
{
public:
    explicit AnimatedMeshGeometry(AnimatedMeshTemplate* meshTemplate);
    // Instances come from the AnimatedMesh instance pool.
    KV_POOLED_GEOMETRY_RECORD(AnimatedMeshGeometry, GeometryPool::AnimatedMeshInstances)

    IBase* queryInterface(u32 iid) override;
    void render(IBase* context, IBase* renderer) override;
    // The skinned drawing (the renderer's flush and the other renderer kinds run it).
    void renderSkinned(IBase* context, IBase* renderer);

    // ISkinnedGeometry
    void setSkeleton(Skeleton* skeleton);
    void setTextureTransform(const Mat4& matrix) { textureTransform = matrix; }
    Skeleton* getSkeleton() const { return skeleton; }

private:
    ~AnimatedMeshGeometry() override = default;
    AnimatedMeshTemplate& animatedTemplate() const;

    Mat4 textureTransform = Mat4::identity();
    Skeleton* skeleton = nullptr; // no reference

    class SkinnedPart final : public InterfacePart<ISkinnedGeometry, AnimatedMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void setSkeleton(Skeleton* s) override { owner.setSkeleton(s); }
        void setTextureTransform(const Mat4& m) override { owner.setTextureTransform(m); }
    };
    class DrawingPart final : public InterfacePart<ISkinnedDrawing, AnimatedMeshGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void renderSkinned(IBase* context, IBase* renderer) override
        {
            owner.renderSkinned(context, renderer);
        }
    };
    SkinnedPart skinnedPart{*this};
    DrawingPart drawingPart{*this};
};

// A new geometry of the template with one reference for the caller, registered with the
// StandardMeshRenderer; null ("mem err" logged) without a record of the instance pool.
IGeometry* createAnimatedMeshGeometry(AnimatedMeshTemplate* meshTemplate);

// Shared by every skinned drawing: the deformed positions of the last one drawn, and the
// number of skinned vertices written so far.
std::vector<Vec3>& skinnedScratchPositions();
u64& skinnedVertexCounter();
} // namespace vesk::tyr3::geom
