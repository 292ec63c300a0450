// The sub-shader builders on the headless device, end to end: shaders built from a shader
// script through the shader manager draw a lit, textured mesh, a cube map shows its six
// faces and a reflective mesh samples it, and a water shader draws a water patch with its
// layers and its reflection pass. Expected pixels are worked out from the colours given.
#include "RendererTestSupport.h"
#include "ShaderTestSupport.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/PCDX8Renderer.h"
#include "ENGINE/RendPCDX8/PatchSubShaderBuilder.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/ShaderManager.h"
#include "ENGINE/RendPCDX8/StandardMeshSubShaderBuilder.h"
#include "ENGINE/RendPCDX8/TextureHandler.h"
#include "foundation/ClassRegistry.h"
#include "support/TextureFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vesk::tyr3::rend::test
{
namespace
{
namespace d3d = platform::d3d8;
namespace tf = testsupport::texturefiles;

// A Targa of one colour, 0xAARRGGBB (32-bit, so the alpha is kept).
std::vector<u8> pixelTestTarga(u16 size, u32 argb)
{
    std::vector<u8> pixels;
    for (u32 i = 0; i < u32(size) * size; ++i)
        pixels.insert(pixels.end(), {u8(argb), u8(argb >> 8), u8(argb >> 16), u8(argb >> 24)});
    return tf::tgaFile({2, 32, size, size, false, "", {}, 24, pixels});
}

// A mesh vertex: position, normal, one texture coordinate pair (engine format 0x411).
struct MeshVertex
{
    Vec3 position, normal;
    float u, v;
};
constexpr u32 MeshVertexFormat = 0x411;

// A water vertex: position, normal (the reflection needs it), diffuse colour, one pair
// (engine format 0x451).
struct WaterVertex
{
    Vec3 position, normal;
    u32 color;
    float u, v;
};
constexpr u32 WaterVertexFormat = 0x451;

// A pre-transformed vertex with a three-component coordinate (engine format 0x804).
struct CubeProbeVertex
{
    float x, y, z, rhw;
    Vec3 direction;
};
constexpr u32 CubeProbeFormat = 0x804;

// A square of side 2 at `distance` along the camera's forward axis, facing the camera, as
// two clockwise triangles on the screen.
template <class V, class Make> std::vector<V> facingSquare(const Mat4& camera, float distance, Make make)
{
    const Vec3 right = camera.rows[0].xyz(), up = camera.rows[1].xyz(), forward = camera.rows[2].xyz();
    const Vec3 centre = camera.rows[3].xyz() + forward * distance;
    const Vec3 tl = centre - right + up, tr = centre + right + up, bl = centre - right - up,
               br = centre + right - up;
    const Vec3 normal = -forward;
    return {make(tl, normal, 0.0f, 0.0f), make(tr, normal, 1.0f, 0.0f), make(bl, normal, 0.0f, 1.0f),
            make(tr, normal, 1.0f, 0.0f), make(br, normal, 1.0f, 1.0f), make(bl, normal, 0.0f, 1.0f)};
}

int pixelChannel(u32 pixel, int channel)
{
    return int((pixel >> (16 - 8 * channel)) & 0xFF);
}

// Face colours of the test cube: +x red, -x green, +y blue, -y yellow, +z magenta, -z cyan.
constexpr u32 cubeFaceColors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                   0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu};
} // namespace

class SubShaderPixels : public RendererStartedTest
{
protected:
    void SetUp() override
    {
        RendererStartedTest::SetUp();
        if (HasFatalFailure()) return;
        for (u32 id : {CLSID_TargaTextureHandler, CLSID_CubeTextureHandler})
        {
            ITextureHandler* handler = classRegistry().create<ITextureHandler>(id);
            textures->addHandler(handler);
            handler->release();
        }
        handler = classRegistry().create<IShaderHandler>(CLSID_ShaderHandler);
        shaders->addHandler(handler);
        for (const char* name :
             {"vesk.tyr3.rend.SubShaderBuilder.StandardMesh", "vesk.tyr3.rend.SubShaderBuilder.Patch"})
        {
            IBase* builder = classRegistry().createInstanceByName(name, ISubShaderBuilder::IID);
            ASSERT_NE(builder, nullptr) << name;
            shaders->addSubShaderBuilder(interfaceCast<ISubShaderBuilder>(builder));
            builder->release();
        }
        mesh = queryInterfaceAs<IStandardMeshSubShaderBuilder>(shaders->getSubShaderBuilder("StandardMesh"));
        water = queryInterfaceAs<IPatchSubShaderBuilder>(shaders->getSubShaderBuilder("PatchTerrain"));
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(water, nullptr);

        files.write("Textures/grey.tga", pixelTestTarga(4, 0xFF808080u));
        files.write("Textures/halfBlack.tga", pixelTestTarga(4, 0x80000000u));
        files.write("Textures/layer1.tga", pixelTestTarga(4, 0xFFFF8000u));
        files.write("Textures/layer2.tga", pixelTestTarga(4, 0xFF80FFFFu));
        files.write("Shaders/mesh.rs", "subshader Lit StandardMesh/Default {\n"
                                       "    texture \"Textures/grey\";\n"
                                       "    materialDiffuse 1 0.5 0.25;\n"
                                       "}\n"
                                       "subshader Plain StandardMesh/Default {\n"
                                       "    texture Textures/grey;\n"
                                       "    lighting false;\n"
                                       "}\n"
                                       "subshader Chrome StandardMesh/Default {\n"
                                       "    texture Textures/halfBlack;\n"
                                       "    lighting false;\n"
                                       "    envmap true;\n"
                                       "}\n");
        files.write("Shaders/water.rs", "subshader Lake PatchTerrain/Water {\n}\n");
        view = getMainRenderView()->clone();
    }
    void TearDown() override
    {
        if (view) view->release();
        if (cube) cube->release();
        if (handler)
        {
            shaders->removeHandler(handler);
            handler->release();
        }
        shaders->unloadAll();
        RendererStartedTest::TearDown();
    }

    // Opens a frame: cleared target, the view's camera, one white light shining along
    // `lightDirection`, no ambient light, no fog, a white texture factor.
    void beginFrame(const Mat4& camera, const Vec3& lightDirection)
    {
        view->setCameraMatrix(camera);
        renderer->beginScene();
        renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
        pushStates();
        setViewMatrix(*view->getViewMatrix());
        setProjectionMatrix(*view->getProjectionMatrix());
        setWorldMatrix(Mat4::identity());
        LightDesc sun;
        sun.type = 0;
        sun.direction = lightDirection;
        sun.ambient = Vec3(0, 0, 0);
        setLight(0, sun);
        setLightEnable(0, true);
        setAmbient(Color32(0, 0, 0, 255));
        setFogEnable(false);
        recording::setTextureFactor(Color32(0xFFFFFFFFu));
    }
    u32 endFrame()
    {
        popStates();
        renderer->endScene();
        return backBufferPixel(renderer->getD3DDevice(), 320, 240);
    }
    // Draws a square of the named StandardMesh shader in a batch.
    void drawMesh(const std::string& shaderName, const Mat4& camera)
    {
        RefPtr<IShader> shader(shaders->getShader(shaderName));
        ASSERT_NE(dynamic_cast<StandardMeshShader*>(shader.get()), nullptr)
            << shaderName << " is built by the builder";
        const auto square = facingSquare<MeshVertex>(camera, 5.0f,
                                                     [](const Vec3& p, const Vec3& n, float u, float v) {
                                                         return MeshVertex{p, n, u, v};
                                                     });
        mesh->beginBatch(view, false);
        mesh->setTransparencyEnable(true);
        mesh->setLightmapTexture(nullptr);
        for (u32 pass = 0; pass < shader->getPassCount(); ++pass)
        {
            shader->beginPass(pass);
            renderer->drawPrimitiveUser(PK_TriangleList, 2, MeshVertexFormat, square.data());
            shader->endPass(pass);
        }
        mesh->endBatch();
    }
    // A cube of 16 texels a side whose faces each hold one colour of cubeFaceColors.
    void makeCube()
    {
        cube = renderer->createCubeTexture(16, 1, TF_ARGB_8888, 0, "");
        ASSERT_NE(cube, nullptr);
        auto* c = queryInterfaceAs<ICubeTexture>(cube);
        for (u32 face = 0; face < 6; ++face)
        {
            LockInfo info;
            ASSERT_TRUE(c->getFace(face)->lock(nullptr, TF_ARGB_8888, 0, &info, 0));
            for (u32 y = 0; y < 16; ++y)
                for (u32 x = 0; x < 16; ++x)
                    std::memcpy(static_cast<u8*>(info.bits) + y * u32(info.pitch) + 4 * x,
                                &cubeFaceColors[face], 4);
            c->getFace(face)->unlock(0);
        }
    }
    void expectPixel(u32 got, const int (&expected)[3], const char* what)
    {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixelChannel(got, channel), expected[channel], 3)
                << what << std::hex << ": pixel 0x" << got << " channel " << channel;
    }

    ScopedDiskFiles files;
    ITextureManager* textures = classRegistry().create<ITextureManager>(CLSID_TextureManager);
    ScopedSingleton textureSingleton{textureManagerSingletonVariable(), textures};
    ShaderManager* shaders = new ShaderManager;
    ScopedSingleton shaderSingleton{shaderManagerSingletonVariable(), static_cast<IShaderManager*>(shaders)};
    RefPtr<ITextureManager> textureReference{textures};
    RefPtr<IShaderManager> shaderReference{shaders};
    IShaderHandler* handler = nullptr;
    IStandardMeshSubShaderBuilder* mesh = nullptr;
    IPatchSubShaderBuilder* water = nullptr;
    IRenderView* view = nullptr;
    ITexture* cube = nullptr;
};

TEST_F(SubShaderPixels, AScriptedStandardMeshShaderLightsAndTexturesAMesh)
{
    const Mat4 camera = Mat4::identity();
    // Facing the light: twice the texture (128) times the material's diffuse (1, 0.5, 0.25).
    beginFrame(camera, Vec3(0, 0, 1));
    drawMesh("Shaders/mesh/Lit", camera);
    expectPixel(endFrame(), {255, 128, 64}, "lit from the front");

    // Lit from behind: no diffuse light reaches the front face, and there is no ambient.
    beginFrame(camera, Vec3(0, 0, -1));
    drawMesh("Shaders/mesh/Lit", camera);
    expectPixel(endFrame(), {0, 0, 0}, "lit from behind");

    // Unlit: the texture colour alone, wherever the light is.
    beginFrame(camera, Vec3(0, 0, -1));
    drawMesh("Shaders/mesh/Plain", camera);
    expectPixel(endFrame(), {128, 128, 128}, "unlit");
}

TEST_F(SubShaderPixels, ACubeMapShowsItsSixFacesAndAReflectiveMeshSamplesIt)
{
    makeCube();
    if (HasFatalFailure()) return;
    const Vec3 directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    renderer->beginScene();
    renderer->clear(CF_Target | CF_Depth, Black, 1.0f, 0);
    pushStates();
    setTexture(0, cube);
    recording::setColorCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
    recording::setAlphaCombine(0, d3d::TopSelectArg1, d3d::TaTexture, d3d::TaDiffuse);
    recording::setColorCombine(1, d3d::TopDisable, d3d::TaCurrent, d3d::TaTexture);
    recording::setCullMode(d3d::CullNone);
    for (int face = 0; face < 6; ++face)
    {
        const float l = 20.0f + 100.0f * float(face), t = 20.0f, r = l + 60.0f, b = 80.0f;
        const Vec3 d = directions[face];
        const CubeProbeVertex v[6] = {{l, t, 0.5f, 1, d}, {r, t, 0.5f, 1, d}, {l, b, 0.5f, 1, d},
                                      {r, t, 0.5f, 1, d}, {r, b, 0.5f, 1, d}, {l, b, 0.5f, 1, d}};
        renderer->drawPrimitiveUser(PK_TriangleList, 2, CubeProbeFormat, v);
    }
    popStates();
    renderer->endScene();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(backBufferPixel(renderer->getD3DDevice(), 50 + 100 * u32(face), 50), cubeFaceColors[face])
            << "face " << face;

    // The mirror shows the face the camera looks towards, half and half with its own black
    // texture (whose alpha is one half).
    shaders->setParamTexture(shaders->getParamIndex("envmap"), cube);
    struct Case
    {
        float yaw;
        int expected[3];
    } cases[] = {{0.0f, {127, 0, 127}}, {90.0f, {127, 0, 0}}, {180.0f, {0, 127, 127}}, {-90.0f, {0, 127, 0}}};
    for (const Case& c : cases)
    {
        Mat4 camera;
        camera.setRotationY(c.yaw);
        camera.rows[3] = Vec4(3.0f, 1.0f, -2.0f, 1.0f);
        beginFrame(camera, Vec3(0, 0, 1));
        drawMesh("Shaders/mesh/Chrome", camera);
        expectPixel(endFrame(), c.expected, ("yaw " + std::to_string(c.yaw)).c_str());
    }
    shaders->setParamTexture(shaders->getParamIndex("envmap"), nullptr);
}

TEST_F(SubShaderPixels, AWaterShaderDrawsItsLayersAndItsReflection)
{
    water->setTexLayer1("Textures/layer1");
    water->setTexLayer2("Textures/layer2");
    ASSERT_NE(water->getTexLayer1(), "texture/layer1") << "the layer texture was loaded";
    water->setSpecularEnable(false);
    water->setEnvMapEnable(false);
    RefPtr<IShader> lake(shaders->getShader("Shaders/water/Lake"));
    ASSERT_NE(dynamic_cast<PatchTerrainShader*>(lake.get()), nullptr);

    const Mat4 camera = Mat4::identity();
    const auto square = facingSquare<WaterVertex>(camera, 5.0f,
                                                  [](const Vec3& p, const Vec3& n, float u, float v) {
                                                      return WaterVertex{p, n, 0x80FFFFFFu, u, v};
                                                  });
    auto drawLake = [&]
    {
        beginFrame(camera, Vec3(0, 0, 1));
        water->beginFrame(view);
        for (u32 pass = 0; pass < lake->getPassCount(); ++pass)
        {
            lake->beginPass(pass);
            setWorldMatrix(Mat4::identity());
            renderer->drawPrimitiveUser(PK_TriangleList, 2, WaterVertexFormat, square.data());
            lake->endPass(pass);
        }
        water->endFrame();
        return endFrame();
    };
    // Layer 1 (255, 128, 0) times layer 2 (128, 255, 255), half covering the black ground.
    expectPixel(drawLake(), {64, 64, 0}, "modulated layers");
    water->setAddBlendEnable(true);
    expectPixel(drawLake(), {128, 128, 128}, "added layers");
    water->setAddBlendEnable(false);

    // The reflection adds the cube's +z face (magenta) times the env-map colour (0.4).
    makeCube();
    if (HasFatalFailure()) return;
    shaders->setParamTexture(shaders->getParamIndex("envmap"), cube);
    water->setEnvMapEnable(true);
    EXPECT_EQ(lake->getPassCount(), 2u);
    expectPixel(drawLake(), {64 + 102, 64, 102}, "with the reflection");
    shaders->setParamTexture(shaders->getParamIndex("envmap"), nullptr);
}
} // namespace vesk::tyr3::rend::test
