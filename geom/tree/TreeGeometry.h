// The tree geometry: what differs from tree to tree of one TreeMesh template. It keeps the
// owner's transform (by pointer), a randomly varied scale, its colour and the colour lit
// for its place, the world matrix, the leaf-sprite shading constants and its own sway
// animator. It registers with the tree renderer, which queues, fades and draws it; it
// forwards collision queries to the template's collision mesh.
//
//   IGeometry* g = pineTemplate->createGeometry();
//   g->setTransform(object->getAbsoluteMatrix());
//   queryInterfaceAs<ITreeGeometry>(g)->applySwayForce(0.8f);   // a push
#pragma once

#include "geom/collision/CollisionInterfaces.h"
#include "geom/templates/GeometryInterfaces.h"
#include "geom/tree/TreeSway.h"

namespace vesk::tyr3::rend
{
class IRenderView;
}

namespace vesk::tyr3::geom
{
class TreeMesh;

class ITreeGeometry : public IBase
{
public:
    static constexpr u32 IID = IID_TreeGeometry;

    virtual void setColor(const Vec3& c) = 0;
    virtual const Vec3& getColor() = 0;
    virtual void applySwayForce(float force) = 0;
    virtual void applySway(const Vec2& direction, float force) = 0;
};

class TreeGeometry final : public RefCounted<IGeometry>
{
public:
    explicit TreeGeometry(TreeMesh* treeTemplate);
    TreeGeometry(const TreeGeometry&) = delete;
    TreeGeometry& operator=(const TreeGeometry&) = delete;

    IBase* queryInterface(u32 iid) override;

    // IGeometry
    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override { return 2; }
    bool acceptsRenderer(IBase* renderer) override { return renderer == nullptr; }
    IGeometryTemplate* getTemplate() override;
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4& matrix) override;
    void setTransformLocked(bool) override {}
    void setLightLevel(float level, float fade) override;

    // ITreeGeometry
    void setColor(const Vec3& c);
    const Vec3& getColor();
    void applySwayForce(float force);
    void applySway(const Vec2& direction, float force);

    // IScalable
    void setScale(const Vec3& s);
    const Vec3& getScale() { return scale; }

    // Object.geometry.scale and .color lines when they differ from 1.
    bool printScript(io::Stream* out);

    // Drawing (the tree renderer and the billboard generator).
    void draw(rend::IRenderView* view, IBase* renderer, bool whiteLight);
    void drawPart(u32 part, IBase* renderer, u32 ordering);
    void drawForContext(rend::IRenderView* view, IBase* renderer);

    // Recomputed when the renderer's light direction or billboard light scale changes.
    void updateSpriteGradient();
    void updateBillboardColour();

    TreeMesh* getTreeTemplate() const { return treeTemplate; }
    const Mat4& getTransform() const { return *transform; }
    const Mat4& getWorld() const { return world; }
    const Vec3& getBasePoint() const { return basePoint; }
    const Vec3& getBillboardHalfSize() const { return billboardHalfSize; }
    const Vec3& getBillboardColour() const { return billboardColour; }
    const Vec4& getSpriteGradientPoint() const { return spriteGradientPoint; }
    const Vec4& getSpriteGradientScale() const { return spriteGradientScale; }
    const Vec4& getInverseCrownExtents() const { return inverseCrownExtents; }
    float getLargestScale() const { return largestScale; }
    // Colour bytes blue, green, red, alpha.
    const u8* getColourBytes() const { return colour; }
    const u8* getLitColour() const { return litColour; }
    void setLitAlpha(u8 alpha) { litColour[3] = alpha; }
    void setLitColour(u8 red, u8 green, u8 blue, u8 alpha);
    float getViewAngleFraction(const Vec3& camera) const;
    TreeForcedSway& getSway() { return sway; }
    // The tilt of the last draw within sway distance.
    TreeSwayTilt lastTilt;

private:
    ~TreeGeometry() override;
    void rebuildWorld();
    void updateCrown();
    void updateBase();

    class TreePart final : public InterfacePart<ITreeGeometry, TreeGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void setColor(const Vec3& c) override { owner.setColor(c); }
        const Vec3& getColor() override { return owner.getColor(); }
        void applySwayForce(float f) override { owner.applySwayForce(f); }
        void applySway(const Vec2& d, float f) override { owner.applySway(d, f); }
    };
    class CollisionPart final : public InterfacePart<ICollisionMesh, TreeGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        bool intersectSegment(bool twoSided, const Mat4& transform, const Vec3& start, const Vec3& direction,
                              Vec3& outNormal, Vec3& outPoint, float& outExtra, float& outDepth,
                              u32* material) override;
    };
    class CollisionDataPart final : public InterfacePart<ICollisionMeshData, TreeGeometry>
    {
    public:
        using InterfacePart::InterfacePart;
        void setCollisionLod(i32 level) override;
        i32 getCollisionLod() override;
        i32 getCollisionLodCount() override;
        u32 getVertexCount() override;
        const CollisionVertex* getVertices() override;
        u32 getFaceCount() override;
        const CollisionFaceRecord* getFaces() override;

    private:
        ICollisionMeshData* current();
    };

    TreeMesh* treeTemplate; // one reference
    BoundingBox box, crownBox;
    Vec3 crownCentre;
    float crownRadius = 0.0f;
    Vec4 inverseCrownExtents{1.0f, 1.0f, 1.0f, 1.0f};
    float radius = 0.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float largestScale = 1.0f;
    u8 colour[4] = {255, 255, 255, 255};
    const Mat4* transform;
    Mat4 world = Mat4::identity();
    Vec3 basePoint;
    Vec3 billboardHalfSize;
    Vec4 spriteGradientPoint;
    Vec4 spriteGradientScale;
    u8 litColour[4] = {255, 255, 255, 255};
    Vec3 billboardColour;
    TreeForcedSway sway;
    Vec2 forward{0.0f, 1.0f};
    Vec3 colourAnswer;

    TreePart treePart{*this};
    ScalablePart<TreeGeometry> scalable{*this};
    CollisionPart collision{*this};
    ScriptWriterPart<TreeGeometry> writer{*this};
    CollisionDataPart collisionData{*this};
};
} // namespace vesk::tyr3::geom
