// Pass providers of the tree drawing: a renderer object of kind RenderKindPassProvider hands
// the drawing a list of passes, and every cluster is drawn once inside each pass. The
// billboard generator's alpha pass is one (BillboardPassProvider).
#pragma once

#include "foundation/IBase.h"
#include "geom/mesh/MeshInterfaces.h"

#include <string>

namespace vesk::tyr3::geom
{
class TreeGeometry;

class ITreePassList : public IBase
{
public:
    static constexpr u32 IID = 500038;

    virtual u32 getPassCount() = 0;
    virtual void beginPass(u32 pass) = 0;
    virtual void endPass(u32 pass) = 0;
};

class ITreePassProvider : public IBase
{
public:
    static constexpr u32 IID = RenderKindPassProvider;

    // The passes to draw the tree's clusters with, or null to draw them once (no reference).
    virtual ITreePassList* getPasses(TreeGeometry* tree, const std::string& name, u32 flags) = 0;
};

// The billboard generator's alpha pass: each layer multiplies the stored alpha by one less
// the texture's alpha, so the alpha ends as the product of the transparencies.
class BillboardAlphaPass final : public RefCounted<ITreePassList>
{
public:
    IBase* queryInterface(u32 iid) override;
    u32 getPassCount() override { return 1; }
    void beginPass(u32 pass) override;
    void endPass(u32 pass) override;
};

class BillboardPassProvider final : public RefCounted<IGeometryRenderer, ITreePassProvider>
{
public:
    IBase* queryInterface(u32 iid) override;
    u32 getRenderKind() override { return RenderKindPassProvider; }
    ITreePassList* getPasses(TreeGeometry*, const std::string&, u32) override { return pass.get(); }

private:
    RefPtr<BillboardAlphaPass> pass{new BillboardAlphaPass};
};
} // namespace vesk::tyr3::geom
