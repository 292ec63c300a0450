// Test helpers of the geometry tests: the memory, file, world and geometry modules
// registered once per process, a file-template kind of our own ("TestMesh", which cannot
// write itself), a fixture that empties the managers after each test and runs console
// lines, the collision block writers the collision tests and seeds share, and the raw
// height files of the terrain tests.
#pragma once

#include "console/Console.h"
#include "geom/collision/CollisionInterfaces.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "support/LogCapture.h"
#include "support/PerUserFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderer;
class IWindow;
} // namespace vesk::tyr3::rend

namespace geomtest
{
using namespace vesk::tyr3;

constexpr u32 TestMeshClassId = 99101;

// A template kind with a file name; "refuse" is a file name it does not take.
class TestMeshTemplate final : public RefCounted<geom::IGeometryTemplate, geom::IGeometryFileTemplate>
{
public:
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return TestMeshClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    geom::IGeometry* createGeometry() override { return nullptr; }
    bool setFileName(const std::string& n) override
    {
        fileName = n;
        return n != "refuse";
    }

    std::string name;
    std::string fileName;
};

constexpr u32 TestBrokenClassId = 99102;

// A template kind whose script writer fails (as a full disk would make it).
class TestBrokenTemplate final : public RefCounted<geom::IGeometryTemplate>
{
public:
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return TestBrokenClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    geom::IGeometry* createGeometry() override { return nullptr; }
    bool printScript(io::Stream*) { return false; }

    std::string name;
    geom::ScriptWriterPart<TestBrokenTemplate> writer{*this};
};

// Registers the modules, creates the singletons and runs the start-up steps (once).
void startGeometry();
geom::IGeometryTemplateManager& templates();

class GeometryFixture : public ::testing::Test
{
protected:
    GeometryFixture();
    ~GeometryFixture() override;

    // One console line with full access: its result, or the console's message on failure.
    std::string line(const std::string& text);
    // Runs an in-memory script file (the script's name is its file context).
    bool runScript(const std::string& name, const std::string& text);
    // Puts a file manager over a temporary folder in place (for saveAll).
    void useTempFiles();
    // Gives that file manager's disk a per-user folder of its own, where the program writes
    // what it makes; answers the folder.
    const testsupport::TempDir& usePerUserFolder();

    io::Console console;
    io::IConsole* savedConsole = nullptr;
    std::unique_ptr<testsupport::TempDir> files;
    std::unique_ptr<testsupport::PerUserFolder> home;
};

// A window with the renderer started on it (headless device) for the drawing tests; the
// renderer is shut down and the window closed again when it goes.
class DrawingWindow
{
public:
    DrawingWindow() = default;
    DrawingWindow(const DrawingWindow&) = delete;
    DrawingWindow& operator=(const DrawingWindow&) = delete;
    ~DrawingWindow();

    // Opens the window and starts the renderer (32-bit, windowed); false when either fails.
    bool start(const char* title, u32 width, u32 height);
    // The back buffer pixel as 0xFFRRGGBB (0xDEADBEEF when it cannot be read).
    u32 pixel(u32 x, u32 y);
    // The whole back buffer, row by row, as pixel() gives it (empty when it cannot be read).
    std::vector<u32> frame();

    rend::IRenderer* renderer = nullptr;

private:
    rend::IWindow* window = nullptr;
    u32 width = 0, height = 0;
};

// Little-endian block writing for hand-made collision blocks.
struct BlockBytes
{
    std::string bytes;
    BlockBytes& u32v(u32 v);
    BlockBytes& u16v(u16 v);
    BlockBytes& u8v(u8 v);
    BlockBytes& f32(float f);
    BlockBytes& vec3(const Vec3& v);
};

// A raw 16-bit height file: the samples as little-endian u16s, row by row.
std::string heightFileBytes(const std::vector<u16>& samples);

// A CollisionMesh.Simple block (version 5) whose tree is one root leaf with every face.
// Faces are (i0, i1, i2, material); the tree faces get their normals from the vertices.
struct SimpleMeshSpec
{
    std::vector<geom::CollisionVertex> vertices;
    std::vector<std::array<u32, 4>> faces;
};
std::string simpleMeshBlock(const SimpleMeshSpec& mesh, u32 version = 5);

// A unit cube about the origin: 12 triangles facing out, the two top ones of material
// topMaterial, the others of material 1.
SimpleMeshSpec unitCube(u32 topMaterial);
} // namespace geomtest
