// The fixture of the tree tests: the mesh tests' temporary game folder and headless
// renderer, the Targa handler for billboard files, the tree shaders and sample textures
// copied into the folder, and the tree renderer's settings put back after each test.
#pragma once

#include "MeshTestSupport.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "geom/tree/TreeGeometry.h"
#include "geom/tree/TreeMesh.h"
#include "geom/tree/TreeMeshFileWriter.h"
#include "geom/tree/TreeRenderer.h"

namespace treetest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

class TreeTest : public meshtest::StandardMeshTest
{
protected:
    void SetUp() override
    {
        StandardMeshTest::SetUp();
        if (HasFatalFailure()) return;
        trees = standardTreeRenderer();
        ASSERT_NE(trees, nullptr);
        textures = rend::getTextureManager();
        ASSERT_NE(textures, nullptr);
        targa = classRegistry().create<rend::ITextureHandler>(rend::CLSID_TargaTextureHandler);
        ASSERT_NE(targa, nullptr);
        textures->addHandler(targa);
        for (const char* f :
             {"Shaders/Tree/Sprite.vs", "Shaders/Tree/SpriteFog.vs", "TreeMesh/Samples/Pine.tm",
              "TreeMesh/Samples/bark.tga", "TreeMesh/Samples/leaf.tga"})
            copyData(f);
        trees->setBillboardPath("TreeMesh/Billboards");
    }
    void TearDown() override
    {
        if (trees)
        {
            trees->flush(false);
            trees->setEnable(true);
            trees->setSpritesEnable(true);
            trees->setSwayEnable(false);
            trees->setBillboardPath("");
            trees->setBillboardDistanceScale(1.0f);
            trees->setBillboardFadeScale(0.5f);
            trees->setUseNewBillboardFadeFunc(true);
            trees->setSwayDistance(40.0f);
        }
        if (textures && targa) textures->removeHandler(targa);
        if (targa) targa->release();
        StandardMeshTest::TearDown();
    }

    void copyData(const std::string& path)
    {
        std::ifstream in(std::string(KV_DATA_DIR) + "/" + path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing from data/";
        writeFile(path, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::string readFile(const std::string& path)
    {
        std::ifstream in(std::filesystem::path(files->path()) / path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeTree(const std::string& file, const std::string& bytes)
    {
        writeFile("TreeMesh/" + file + ".tm", bytes);
    }
    // A template of the file, made through the console as a level script makes it.
    TreeMesh* treeTemplate(const std::string& name, const std::string& file)
    {
        line("GeometryTemplate.create TreeMesh " + name);
        line("GeometryTemplate.file " + file);
        return static_cast<TreeMesh*>(
            queryInterfaceAs<ITreeMeshTemplate>(geomtest::templates().getTemplate(name)));
    }
    static TreeGeometry* asTree(IGeometry* g) { return static_cast<TreeGeometry*>(g); }

    TreeRenderer* trees = nullptr;
    rend::ITextureManager* textures = nullptr;
    rend::ITextureHandler* targa = nullptr;
};
} // namespace treetest
