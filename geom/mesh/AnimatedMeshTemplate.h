// The AnimatedMesh template ("vesk.tyr3.geom.GeometryTemplate.AnimatedMesh", class id
// 0x870ca650): a StandardMesh template whose vertices follow a skeleton (soldiers and other
// skinned bodies). It reads the same ".sm" file and keeps every StandardMesh setting, and
// adds a skin named by setSkin. While each level of detail is read its vertices are
// matched to the skin's vertices and its materials are laid out for one shared dynamic
// vertex block, which each instance refills with the deformed vertices when it draws.
//
//   GeometryTemplate.create AnimatedMesh soldier
//   GeometryTemplate.setSkin Animations/Soldier.skn
//   GeometryTemplate.file soldiers/soldier       // StandardMesh/soldiers/soldier.sm
//
// A template whose skin does not load draws as a static mesh.
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"
#include "geom/mesh/SkinRemap.h"
#include "geom/mesh/StandardMeshTemplate.h"

#include <memory>

namespace vesk::tyr3::geom
{
class Skin;

class ISkinnedMeshTemplate : public IBase
{
public:
    static constexpr u32 IID = 0x0d73939f;

    // Takes effect for the levels of detail read afterwards.
    virtual void setSkin(const std::string& name) = 0;
};

class AnimatedMeshTemplate final : public StandardMeshTemplate
{
public:
    static constexpr u32 ClassId = 0x870ca650;

    AnimatedMeshTemplate();
    IBase* queryInterface(u32 iid) override;

    u32 getClassId() override { return ClassId; }
    bool isAnimated() override { return true; }
    bool readFile(io::Stream* stream) override;
    bool readLods(CollisionBlockReader& in) override;
    bool readLod(CollisionBlockReader& in, MeshLod& lod, u32 index) override;
    IGeometry* createGeometryInstance() override;

    void setSkin(const std::string& name) { skinName = name; }
    const std::string& getSkinName() const { return skinName; }
    Skin* getSkin() const { return skin.get(); }
    // The positions of every vertex of every material of every level (for writing skin
    // files); false when the template does not load, already has a skin, or has no
    // vertices.
    bool getVertexData(std::vector<Vec3>& out);

    // What the instances' drawing reads.
    const SkinnedLod* getSkinnedLod(u32 index) const
    {
        return index < skinnedLods.size() ? &skinnedLods[index] : nullptr;
    }
    rend::VertexBlock* getDynamicBlock() const { return dynamicBlock.get(); }
    rend::VertexBlock* getShadowDynamicBlock() const { return shadowDynamicBlock.get(); }

protected:
    ~AnimatedMeshTemplate() override;
    const char* scriptTypeName() const override { return "AnimatedMesh"; }
    void appendKindScript(std::string& text) const override;

private:
    void createSkin();
    bool remapLod(MeshLod& lod, u32 index);

    std::string skinName;
    std::unique_ptr<Skin> skin;
    std::vector<SkinnedLod> skinnedLods; // MaxMeshLods entries
    RefPtr<rend::VertexBlock> dynamicBlock;
    RefPtr<rend::VertexBlock> shadowDynamicBlock;

    class SkinPart final : public InterfacePart<ISkinnedMeshTemplate, AnimatedMeshTemplate>
    {
    public:
        using InterfacePart::InterfacePart;
        void setSkin(const std::string& name) override { owner.setSkin(name); }
    };
    SkinPart skinPart{*this};
};
} // namespace vesk::tyr3::geom
