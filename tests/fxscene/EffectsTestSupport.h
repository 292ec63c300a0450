// Helpers of the scene-effect tests: the memory, file, renderer, world, geometry and
// effects modules registered once per process; a fixture that runs console lines and
// script texts, puts files in a temporary folder and empties the sky, the weather and the
// world after each test; and geometry templates of our own ("SkyBox", "Cloud" and "Block")
// that draw a coloured box, a textured plane and a coloured box with the transform the
// sky hands them.
#pragma once

#include "console/Console.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "geom/templates/GeometryInterfaces.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TextureManagerStub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace fxscenetest
{
using namespace vesk::tyr3;

// Registers the modules, creates the singletons and runs the start-up steps (once).
void startEffects();
// Empties the sky, the weather and the world and puts the switches back.
void resetEffects();
// One console line with full access: its result, or the console's message on failure.
std::string runConsoleLine(io::Console& console, const std::string& text);
// Puts a file manager over a new temporary folder in place; answers the folder, or null (a
// test failure) when the manager could not be made.
std::unique_ptr<testsupport::TempDir> installTempFileManager(const std::string& prefix);
// Copies a file of the shipped data into the folder under the same path (a test failure when
// it is missing).
void copyShippedFile(testsupport::TempDir& folder, const std::string& path);
// Every line of a script text that is not a "rem" line.
void runConsoleText(io::Console& console, const std::string& text);

// What the test geometries draw: a box of the colour (SkyBox, Block) or a plane with the
// texture (Cloud); transforms are counted.
class TestSkyGeometry final : public RefCounted<geom::IGeometry>
{
public:
    enum Shape
    {
        Box,
        Plane
    };
    TestSkyGeometry(Shape shape, u32 color, rend::ITexture* texture, float halfSize);
    IBase* queryInterface(u32 iid) override;
    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(IBase* renderer) override { return renderer == nullptr; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return halfSize * 1.8f; }
    void setTransform(const Mat4& m) override
    {
        transform = m;
        ++transforms;
    }
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    Shape shape;
    u32 color;
    rend::ITexture* texture; // not referenced: the template keeps it
    float halfSize;
    Mat4 transform = Mat4::identity();
    int transforms = 0;
    int renders = 0;
    BoundingBox box;
};

class TestSkyTemplate final : public RefCounted<geom::IGeometryTemplate>
{
public:
    TestSkyTemplate(TestSkyGeometry::Shape shape, u32 color, rend::ITexture* texture, float halfSize)
        : shape(shape), color(color), texture(texture), halfSize(halfSize)
    {
    }
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return 99301; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    geom::IGeometry* createGeometry() override;

    TestSkyGeometry* last = nullptr; // the last geometry made (not referenced)
    int made = 0;
    i32 simplifyAtCreation = -1; // the mesh simplification switch when the last one was made

private:
    ~TestSkyTemplate() override;

    TestSkyGeometry::Shape shape;
    u32 color;
    rend::ITexture* texture; // one reference
    float halfSize;
    std::string name;
};

// Adds a test template under name to the geometry manager; answers it.
TestSkyTemplate* addSkyTemplate(const std::string& name, TestSkyGeometry::Shape shape, u32 color,
                                rend::ITexture* texture = nullptr, float halfSize = 1.0f);

class EffectsFixture : public ::testing::Test
{
protected:
    EffectsFixture();
    ~EffectsFixture() override;

    // One console line with full access: its result, or the console's message on failure.
    std::string line(const std::string& text);
    // Every line of a script text that is not a "rem" line.
    void runText(const std::string& text);
    // Puts a file manager over a temporary folder in place (for saveAll).
    void useTempFiles();
    // The text of a file in the temporary folder ("" when missing).
    std::string readTempFile(const std::string& name) const;

    io::Console console;
    io::IConsole* savedConsole = nullptr;
    std::unique_ptr<testsupport::TempDir> files;
    testsupport::LogCapture log;
};

// Hands out one texture under one name (a reference each time) and counts the requests;
// installed as the texture manager for its lifetime.
class OneTextureManager final : public testsupport::TextureManagerStub
{
public:
    OneTextureManager(std::string name, rend::ITexture* texture);
    ~OneTextureManager() override;
    rend::ITexture* getTexture(const std::string& wanted) override;
    // Another name the manager answers.
    void add(std::string otherName, rend::ITexture* otherTexture);
    int requests = 0;

private:
    std::vector<std::pair<std::string, rend::ITexture*>> textures;
    IBase* previous;
};
} // namespace fxscenetest
