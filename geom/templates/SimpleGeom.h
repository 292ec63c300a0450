// SimpleGeom: a sphere of diameter 1, a unit box or a flat 2 x 2 square plane, scaled per
// axis and drawn with an optional shader. The template holds the settings that console
// lines give it; each world object gets a SimpleGeom geometry that copies them when it is
// made, builds its own vertex data and draws itself.
//
//   GeometryTemplate.create SimpleGeom Ball
//   GeometryTemplate.type Sphere
//   GeometryTemplate.color 0.5/0.5/0.5
#pragma once

#include "geom/templates/GeometryInterfaces.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IShader;
class VertexBlock;
class IndexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
enum SimpleGeomType : i32
{
    SimpleGeomSphere = 0,
    SimpleGeomBox = 1,
    SimpleGeomPlane = 2,
};

// Columns and rows of the sphere and plane grids (console type "BaseVector2<uint>").
struct Tesselation
{
    u32 columns = 40;
    u32 rows = 40;
    bool operator==(const Tesselation&) const = default;
};

// Tesselations outside 2 .. MaxTesselation are clamped (with a log line): below 2 the mesh
// formulas divide by zero, above it the plane's 16-bit indexes overflow.
constexpr u32 MaxTesselation = 256;
Tesselation clampTesselation(const Tesselation& t);

// The vertex of both meshes (vertex format 0x411, 32 bytes).
struct SimpleGeomVertex
{
    Vec3 position;
    Vec3 normal;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(SimpleGeomVertex) == 32, "format 0x411 is 32 bytes");
constexpr u32 SimpleGeomVertexFormat = 0x411;

// Operations shared by the template and the geometry interfaces.
class ISimpleGeomSettings
{
public:
    virtual void setType(SimpleGeomType type) = 0;
    virtual SimpleGeomType getType() = 0;
    virtual void setShader(const std::string& name) = 0;
    virtual const std::string& getShader() = 0;
    virtual void setColor(const Vec3& color) = 0;
    virtual const Vec3& getColor() = 0;
    virtual void setTesselation(const Tesselation& t) = 0;
    virtual Tesselation getTesselation() = 0;
    virtual void reloadShader() = 0;

protected:
    ~ISimpleGeomSettings() = default;
};

class ISimpleGeomTemplate : public IGeometryTemplate, public ISimpleGeomSettings
{
public:
    static constexpr u32 IID = 0x6a48b0fe;
};

class ISimpleGeom : public IGeometry, public ISimpleGeomSettings
{
public:
    static constexpr u32 IID = 0x6c543cfd;
};

class SimpleGeom;

class SimpleGeomTemplate final : public RefCounted<ISimpleGeomTemplate>
{
public:
    static constexpr u32 ClassId = 0x6b6b8ffd;

    SimpleGeomTemplate() = default;
    SimpleGeomTemplate(const SimpleGeomTemplate&) = delete;
    SimpleGeomTemplate& operator=(const SimpleGeomTemplate&) = delete;

    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& n) override { name = n; }
    const std::string& getName() override { return name; }
    IGeometry* createGeometry() override;

    void setType(SimpleGeomType t) override { type = t; }
    SimpleGeomType getType() override { return type; }
    void setShader(const std::string& n) override { shader = n; }
    const std::string& getShader() override { return shader; }
    void setColor(const Vec3& c) override { color = c; }
    const Vec3& getColor() override { return color; }
    // Passed on to every geometry made so far: they rebuild their spheres.
    void setTesselation(const Tesselation& t) override;
    Tesselation getTesselation() override { return tesselation; }
    void reloadShader() override;

    void setScale(const Vec3& s) { scale = s; }
    const Vec3& getScale() { return scale; }
    bool printScript(io::Stream* out);

    // A geometry leaves the list when it is destroyed.
    void forgetGeometry(SimpleGeom* g);
    std::size_t getGeometryCount() const { return geometries.size(); }

private:
    ~SimpleGeomTemplate() override = default;

    std::string name;
    SimpleGeomType type = SimpleGeomSphere;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 color{1.0f, 1.0f, 1.0f};
    std::string shader;
    Tesselation tesselation;
    std::vector<SimpleGeom*> geometries; // not referenced
    ScalablePart<SimpleGeomTemplate> scalable{*this};
    ScriptWriterPart<SimpleGeomTemplate> writer{*this};
};

class SimpleGeom final : public RefCounted<ISimpleGeom>
{
public:
    static constexpr u32 ClassId = 0x53ea10fe;

    // Without a template: the settings of a fresh template.
    SimpleGeom();
    explicit SimpleGeom(SimpleGeomTemplate* t);
    SimpleGeom(const SimpleGeom&) = delete;
    SimpleGeom& operator=(const SimpleGeom&) = delete;

    IBase* queryInterface(u32 iid) override;

    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override { return 2; }
    bool acceptsRenderer(IBase* renderer) override { return renderer == nullptr; }
    IGeometryTemplate* getTemplate() override { return owner; }
    const BoundingBox& getBoundingBox() override;
    float getRadius() override;
    // Stores the matrix with its axis rows scaled by the geometry's scale.
    void setTransform(const Mat4& matrix) override;
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    void setType(SimpleGeomType t) override { type = t; }
    SimpleGeomType getType() override { return type; }
    // Stores the name and fetches the shader of that name at once.
    void setShader(const std::string& n) override;
    const std::string& getShader() override { return shaderName; }
    void setColor(const Vec3& c) override { color = c; }
    const Vec3& getColor() override { return color; }
    // Rebuilds the sphere; the plane keeps the tesselation it was built with.
    void setTesselation(const Tesselation& t) override;
    Tesselation getTesselation() override { return tesselation; }
    void reloadShader() override;

    void setScale(const Vec3& s) { scale = s; }
    const Vec3& getScale() { return scale; }
    // Only what differs from the template.
    bool printScript(io::Stream* out);

    const Mat4& getTransform() const { return transform; }
    const std::vector<SimpleGeomVertex>& getSphereVertices() const { return sphereVertices; }
    const std::vector<SimpleGeomVertex>& getPlaneVertices() const { return planeVertices; }
    const std::vector<u16>& getPlaneIndices() const { return planeIndices; }
    const std::vector<SimpleGeomVertex>& getBoxVertices() const { return boxVertices; }

private:
    ~SimpleGeom() override;

    void buildSphere();
    void buildPlane();
    void buildBox();
    void makeBlocks(const std::vector<SimpleGeomVertex>& vertices, rend::VertexBlock*& block,
                    const std::vector<u16>* indices, rend::IndexBlock** indexBlock);

    SimpleGeomTemplate* owner = nullptr; // referenced
    SimpleGeomType type = SimpleGeomSphere;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec3 color{1.0f, 1.0f, 1.0f};
    std::string shaderName;
    Tesselation tesselation;
    rend::IShader* shader = nullptr; // one reference
    Mat4 transform = Mat4::identity();
    // Each geometry's own: one box shared by all would change under a caller holding it.
    BoundingBox box;
    std::vector<SimpleGeomVertex> sphereVertices;
    std::vector<SimpleGeomVertex> planeVertices;
    std::vector<u16> planeIndices;
    std::vector<SimpleGeomVertex> boxVertices;
    rend::VertexBlock* sphereBlock = nullptr;
    rend::VertexBlock* planeBlock = nullptr;
    rend::IndexBlock* planeIndexBlock = nullptr;
    rend::VertexBlock* boxBlock = nullptr;
    ScalablePart<SimpleGeom> scalable{*this};
    ScriptWriterPart<SimpleGeom> writer{*this};
};

// Console forms: "Sphere", "Box", "Plane" (other words read as Sphere); "40/40".
bool readSimpleGeomType(const std::string& text, SimpleGeomType& value);
void writeSimpleGeomType(const SimpleGeomType& value, std::string& text);
bool readTesselation(const std::string& text, Tesselation& value);
void writeTesselation(const Tesselation& value, std::string& text);
} // namespace vesk::tyr3::geom
