// The fixture of the StandardMesh tests: a temporary game folder for mesh files written by
// the ".sm" writer, the renderer started on the headless device, and the mesh settings put
// back after each test.
#pragma once

#include "GeometryTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/ClassRegistry.h"
#include "geom/collision/PortalMesh.h"
#include "geom/mesh/StandardMeshFileWriter.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "io/MemoryStream.h"

#include <filesystem>
#include <fstream>

namespace meshtest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

// Three cube LODs of 486, 216 and 150 vertices (all above the 100-vertex cut).
inline MeshFileSpec threeCubeLods()
{
    MeshFileSpec spec;
    spec.boxMin = Vec3(-0.5f, -0.5f, -0.5f);
    spec.boxMax = Vec3(0.5f, 0.5f, 0.5f);
    for (u32 divisions : {8u, 5u, 4u})
        spec.lods.push_back({boxMaterial("cube", Vec3(0.5f, 0.5f, 0.5f), divisions)});
    return spec;
}

inline std::string portalBlock()
{
    RefPtr<PortalMesh> portal(new PortalMesh);
    portal->setPolygons({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    RefPtr<io::MemoryStream> s(io::newMemoryStream());
    portal->write(s.get());
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

class StandardMeshTest : public geomtest::GeometryFixture
{
protected:
    void SetUp() override
    {
        useTempFiles();
        rend::setResetDelay(0);
        window = classRegistry().create<rend::IWindow>(rend::CLSID_Win32Window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->open("KV2031 mesh test", 640, 480, false, false));
        renderer = rend::getRenderer();
        ASSERT_NE(renderer, nullptr);
        rend::DisplayModeRecord mode{640, 480, 32, 0, 1};
        ASSERT_TRUE(renderer->init(&mode, window));
        rend::initStates(renderer);
        savedLodRadius = renderer->getGlobalLodRadius();
        savedSimplify = simplifyMeshesSetting();
    }
    void TearDown() override
    {
        if (StandardMeshRenderer* r = standardMeshRenderer()) r->clearQueues();
        geomtest::templates().deleteAll();
        // The textures the meshes loaded (the default one among them) go with the device.
        if (rend::ITextureManager* textures = rend::getTextureManager()) textures->unloadAll();
        simplifyMeshesSetting() = savedSimplify;
        meshDrawState() = {};
        if (renderer)
        {
            renderer->setGlobalLodRadius(savedLodRadius);
            renderer->shutdown();
        }
        if (window) window->release();
    }

    // A file of the temporary game folder.
    void writeFile(const std::string& path, const std::string& bytes)
    {
        const std::filesystem::path p = std::filesystem::path(files->path()) / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void writeMesh(const std::string& file, const std::string& bytes)
    {
        writeFile("StandardMesh/" + file + ".sm", bytes);
    }
    // A template of the file, made through the console as a level script makes it.
    StandardMeshTemplate* meshTemplate(const std::string& name, const std::string& file)
    {
        line("GeometryTemplate.create StandardMesh " + name);
        line("GeometryTemplate.file " + file);
        return static_cast<StandardMeshTemplate*>(
            queryInterfaceAs<IStandardMeshTemplate>(geomtest::templates().getTemplate(name)));
    }

    rend::IWindow* window = nullptr;
    rend::IRenderer* renderer = nullptr;
    float savedLodRadius = 0.0f;
    i32 savedSimplify = 0;
};

} // namespace meshtest
