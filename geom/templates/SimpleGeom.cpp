/*
 * Turns a few console settings into meshes and draws them. A template hands its settings to each
 * geometry at construction and keeps a plain pointer to every one it creates, so a later
 * tesselation change or shader reload reaches them; its other setters affect only geometries made
 * afterwards. Each geometry holds a reference on its template, so the template outlives it. Sphere
 * and plane meshes are built at construction and the box on its first draw; each vertex array is
 * copied into renderer blocks by makeBlocks. The scale is not in the vertices but goes into the
 * matrix in setTransform, which must therefore run after a scale change.
 */
#include "geom/templates/SimpleGeom.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/ShaderInterfaces.h"
#include "console/ConsoleTypes.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "io/Stream.h"

#include <algorithm>
#include <cstdlib>

namespace vesk::tyr3::geom
{
namespace
{
constexpr float SimpleGeomPi = 3.14159274f;

// The shader of a name from the renderer's shader manager (a new reference), or null for
// no name: the geometry then draws once, without passes.
rend::IShader* acquireSimpleGeomShader(const std::string& name)
{
    if (name.empty()) return nullptr;
    rend::IShaderManager* shaders = rend::getShaderManager();
    return shaders ? shaders->getShader(name) : nullptr;
}

void appendVec3Text(std::string& out, const Vec3& v)
{
    appendFloatText(out, v.x);
    out += '/';
    appendFloatText(out, v.y);
    out += '/';
    appendFloatText(out, v.z);
}

// A null stream and a short write both give false.
bool writeAll(io::Stream* out, const std::string& text)
{
    return out && out->write(text.data(), u32(text.size())) == text.size();
}

const char* simpleGeomTypeName(SimpleGeomType t)
{
    switch (t)
    {
    case SimpleGeomSphere:
        return "Sphere";
    case SimpleGeomBox:
        return "Box";
    case SimpleGeomPlane:
        return "Plane";
    }
    // Reached only by a value outside the enum, which a cast from an integer can produce.
    return "";
}

// Takes vertex blocks, index blocks and shaders alike. The caller's pointer is left as it was, so
// it must be overwritten or dropped straight after.
void releaseBlock(IBase* block)
{
    if (block) block->release();
}
} // namespace

Tesselation clampTesselation(const Tesselation& t)
{
    // Each axis is held on its own: 1/300 becomes 2/256. At 256/256 the plane has 65536 vertices
    // and its last index is 65535, the largest a u16 holds.
    Tesselation c{std::clamp(t.columns, 2u, MaxTesselation), std::clamp(t.rows, 2u, MaxTesselation)};
    if (!(c == t))
        KV_LOG_ERROR << "SimpleGeom tesselation " << t.columns << "/" << t.rows << " clamped to " << c.columns
                     << "/" << c.rows;
    return c;
}

// ---- template ----

IBase* SimpleGeomTemplate::queryInterface(u32 iid)
{
    switch (iid)
    {
    // Scale and script access are served by member objects, not base classes, so those cases
    // return a member's address. No reference is added here.
    case IBase::IID:
    case IID_TemplateKind:
    case IGeometryTemplate::IID:
        return static_cast<IGeometryTemplate*>(this);
    case ISimpleGeomTemplate::IID:
        return static_cast<IGeometryTemplate*>(this);
    case IScalable::IID:
        return &scalable;
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

IGeometry* SimpleGeomTemplate::createGeometry()
{
    // The constructor takes the reference on this template. The list entry stays a plain pointer,
    // since a counted one would form a cycle that keeps both alive; the geometry's destructor
    // removes it.
    auto* g = new (std::nothrow) SimpleGeom(this);
    if (!g) return nullptr;
    geometries.push_back(g);
    return g;
}

void SimpleGeomTemplate::setTesselation(const Tesselation& t)
{
    // Clamping before the loop means the geometries receive a value in range, so a bad setting is
    // logged once and not once per geometry.
    tesselation = clampTesselation(t);
    for (SimpleGeom* g : geometries)
        g->setTesselation(tesselation);
}

// Each geometry looks up its own stored name, so one given a different shader keeps it, and a new
// name set on the template does not spread through here.
void SimpleGeomTemplate::reloadShader()
{
    for (SimpleGeom* g : geometries)
        g->reloadShader();
}

void SimpleGeomTemplate::forgetGeometry(SimpleGeom* g)
{
    // A geometry that was constructed directly with this template is not in the list; erasing it
    // then changes nothing.
    geometries.erase(std::remove(geometries.begin(), geometries.end(), g), geometries.end());
}

bool SimpleGeomTemplate::printScript(io::Stream* out)
{
    // The text is put together first so that the stream gets one write, whose success is the
    // result.
    std::string text = "GeometryTemplate.create SimpleGeom " + name + "\n";
    text += std::string("GeometryTemplate.type ") + simpleGeomTypeName(type) + "\n";
    text += "GeometryTemplate.shader " + shader + "\n";
    text += "GeometryTemplate.color ";
    appendVec3Text(text, color);
    text += "\nGeometryTemplate.scale ";
    appendVec3Text(text, scale);
    text += "\n";
    return writeAll(out, text);
}

// ---- geometry ----

SimpleGeom::SimpleGeom()
{
    // No shader is fetched because the default name is empty; render then draws a single pass.
    buildSphere();
    buildPlane();
}

SimpleGeom::SimpleGeom(SimpleGeomTemplate* t)
{
    // A null template leaves the member defaults, the same state as the other constructor gives.
    // The tesselation must be copied before the build calls, which size their grids from it.
    if (t)
    {
        type = t->getType();
        color = t->getColor();
        shaderName = t->getShader();
        scale = t->getScale();
        tesselation = t->getTesselation();
    }
    shader = acquireSimpleGeomShader(shaderName);
    buildSphere();
    owner = t;
    if (owner) owner->addRef();
    // The plane is built nowhere else, so its vertices and indices keep matching each other
    // whatever tesselation is set later.
    buildPlane();
}

SimpleGeom::~SimpleGeom()
{
    if (owner)
    {
        // Leaving the list has to come before the release: that may drop the last reference and
        // destroy the template along with its list.
        owner->forgetGeometry(this);
        owner->release();
    }
    releaseBlock(planeIndexBlock);
    releaseBlock(planeBlock);
    releaseBlock(sphereBlock);
    releaseBlock(boxBlock);
    releaseBlock(shader);
}

IBase* SimpleGeom::queryInterface(u32 iid)
{
    switch (iid)
    {
    case IBase::IID:
    case IGeometry::IID_Alias:
    case IGeometry::IID:
    case ISimpleGeom::IID:
        return static_cast<IGeometry*>(this);
    case IScalable::IID:
        return &scalable;
    case IConScriptWriter::IID:
        return &writer;
    default:
        return nullptr;
    }
}

const BoundingBox& SimpleGeom::getBoundingBox()
{
    // Worked out afresh on each call, so setScale has nothing to invalidate. The box is in object
    // space, without the rotation and position of the transform.
    box.min = scale * -0.5f;
    box.max = scale * 0.5f;
    box.radius = 0.0f;
    box.centreRadius = 0.0f;
    box.dirty = true;
    return box;
}

float SimpleGeom::getRadius()
{
    // The largest axis decides: a scale of 2/4/1 gives a radius of 2.
    return 0.5f * std::max({scale.x, scale.y, scale.z});
}

void SimpleGeom::setTransform(const Mat4& matrix)
{
    transform = matrix;
    // The stored matrix already contains the scale, so render passes it on unchanged. A later
    // setScale shows only after the next setTransform. Row 3, the position, is not scaled.
    if (scale == Vec3(1.0f, 1.0f, 1.0f)) return;
    // The scale acts in object space, before the rotation: it scales the axis rows.
    for (int r = 0; r < 3; ++r)
    {
        transform.rows[r].x *= scale[r];
        transform.rows[r].y *= scale[r];
        transform.rows[r].z *= scale[r];
    }
}

void SimpleGeom::setShader(const std::string& n)
{
    shaderName = n;
    // The old reference is given back before the pointer is overwritten. An empty name leaves the
    // shader null, which render accepts.
    releaseBlock(shader);
    shader = acquireSimpleGeomShader(shaderName);
}

void SimpleGeom::reloadShader()
{
    releaseBlock(shader);
    shader = acquireSimpleGeomShader(shaderName);
}

void SimpleGeom::setTesselation(const Tesselation& t)
{
    // Clamped again because callers can reach a geometry without going through its template.
    tesselation = clampTesselation(t);
    buildSphere();
}

void SimpleGeom::buildSphere()
{
    const u32 columns = tesselation.columns, rows = tesselation.rows;
    std::vector<SimpleGeomVertex> grid(std::size_t(columns) * rows);
    for (u32 i = 0; i < rows; ++i)
        for (u32 j = 0; j < columns; ++j)
        {
            // Columns run from pole to pole and rows run around the axis. With 3 columns, j = 1
            // gives s = 0.5, a = 0 and y = 0, the equator; j = 0 gives a = -pi/2 and y = 0.5, the
            // top. Both divisions need at least 2 columns and rows.
            const float s = float(j) / float(columns - 1), t = float(i) / float(rows - 1);
            const float a = SimpleGeomPi * s - SimpleGeomPi / 2.0f;
            const float b = 2.0f * SimpleGeomPi * t - SimpleGeomPi;
            const float ca = Math::clampedCos(a), sa = Math::clampedSin(a);
            const float cb = Math::clampedCos(b), sb = Math::clampedSin(b);
            SimpleGeomVertex& v = grid[i * columns + j];
            v.position = Vec3(0.5f * ca * cb, -0.5f * sa, 0.5f * ca * sb);
            // The sphere is centred on the origin, so the direction to a point is also its normal;
            // the length is 0.5 before normalising.
            v.normal = v.position;
            v.normal.normalize();
            // The first and last rows lie at the same place but carry u = 0 and u = 1, so the
            // texture closes at the seam without running backwards across a cell.
            v.u = t;
            v.v = s;
        }
    sphereVertices.clear();
    // Vertices are repeated for each triangle because the sphere is drawn without indices: 40/40
    // gives 39 * 39 * 6 = 9126.
    sphereVertices.reserve(std::size_t(columns - 1) * (rows - 1) * 6);
    for (u32 i = 0; i + 1 < rows; ++i)
        for (u32 j = 0; j + 1 < columns; ++j)
        {
            const SimpleGeomVertex& a = grid[i * columns + j];
            const SimpleGeomVertex& b = grid[(i + 1) * columns + j];
            const SimpleGeomVertex& c = grid[i * columns + j + 1];
            const SimpleGeomVertex& d = grid[(i + 1) * columns + j + 1];
            // Both triangles share the edge b-c and wind the same way. At a pole two corners of
            // the cell coincide, so one of its triangles has no area.
            sphereVertices.insert(sphereVertices.end(), {a, b, c, b, d, c});
        }
    makeBlocks(sphereVertices, sphereBlock, nullptr, nullptr);
}

void SimpleGeom::buildPlane()
{
    const u32 columns = tesselation.columns, rows = tesselation.rows;
    planeVertices.assign(std::size_t(columns) * rows, {});
    for (u32 i = 0; i < rows; ++i)
        for (u32 j = 0; j < columns; ++j)
        {
            const float s = float(j) / float(columns - 1), t = float(i) / float(rows - 1);
            SimpleGeomVertex& v = planeVertices[i * columns + j];
            // Maps s and t from 0 .. 1 to -1 .. 1, with columns along x and rows along z.
            v.position = Vec3(2.0f * s - 1.0f, 0.0f, 2.0f * t - 1.0f);
            v.normal = Vec3(0.0f, 1.0f, 0.0f); // the plane faces up
            v.u = s;
            v.v = t;
        }
    planeIndices.clear();
    planeIndices.reserve(std::size_t(columns - 1) * (rows - 1) * 6);
    for (u32 i = 0; i + 1 < rows; ++i)
        for (u32 j = 0; j + 1 < columns; ++j)
        {
            // The casts lose nothing as long as columns * rows is at most 65536, which
            // MaxTesselation ensures.
            const u16 a = u16(i * columns + j), b = u16((i + 1) * columns + j);
            const u16 c = u16(i * columns + j + 1), d = u16((i + 1) * columns + j + 1);
            planeIndices.insert(planeIndices.end(), {a, b, c, b, d, c});
        }
    makeBlocks(planeVertices, planeBlock, &planeIndices, &planeIndexBlock);
}

void SimpleGeom::buildBox()
{
    // Six faces of the unit cube about the origin, two triangles each.
    static const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    boxVertices.clear();
    for (const Vec3& n : normals)
    {
        // Two axes across the face with u x v = n.
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        Vec3 v;
        // With n = (1, 0, 0), u is (0, 1, 0) and v becomes (0, 0, 1). The choice of u above keeps
        // it perpendicular to n, so v has unit length.
        v.cross(n, u);
        const Vec3 centre = n * 0.5f;
        auto corner = [&](float a, float b)
        {
            SimpleGeomVertex vertex;
            // The signs a and b pick the corner: on the +x face corner(1, -1) is (0.5, 0.5, -0.5)
            // with texture coordinates 1, 0.
            vertex.position = centre + u * (0.5f * a) + v * (0.5f * b);
            vertex.normal = n;
            vertex.u = (a + 1.0f) * 0.5f;
            vertex.v = (b + 1.0f) * 0.5f;
            return vertex;
        };
        const SimpleGeomVertex p0 = corner(-1, -1), p1 = corner(1, -1), p2 = corner(1, 1), p3 = corner(-1, 1);
        boxVertices.insert(boxVertices.end(), {p0, p2, p1, p0, p3, p2});
    }
    makeBlocks(boxVertices, boxBlock, nullptr, nullptr);
}

// The block parameters refer to the geometry's own pointers, so the replacement takes effect
// there. Pass indices and indexBlock together or leave both null. Without a renderer the vertex
// arrays are still filled and the block pointers stay as they were.
void SimpleGeom::makeBlocks(const std::vector<SimpleGeomVertex>& vertices, rend::VertexBlock*& block,
                            const std::vector<u16>* indices, rend::IndexBlock** indexBlock)
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return; // no renderer (a dedicated server or a test): nothing to draw into
    r->beginBlockCluster("", 0, 0, "");
    rend::VertexBlock* newBlock = r->createVertexBlock(1, SimpleGeomVertexFormat, u32(vertices.size()));
    rend::IndexBlock* newIndexes = indices ? r->createIndexBlock(1, 0, u32(indices->size())) : nullptr;
    r->endBlockCluster();
    // The old block goes only after its successor has been requested. If creation gave null, the
    // member becomes null and the write is skipped.
    releaseBlock(block);
    block = newBlock;
    if (block) block->write(vertices.data(), 0, u32(vertices.size() * sizeof(SimpleGeomVertex)));
    if (!indexBlock) return;
    releaseBlock(*indexBlock);
    *indexBlock = newIndexes;
    if (newIndexes) newIndexes->write(indices->data(), 0, u32(indices->size() * sizeof(u16)));
}

void SimpleGeom::render(IBase*, IBase*)
{
    rend::IRenderer* r = rend::getRenderer();
    if (!r) return;
    // setType only stores the type, so the box mesh is made at the first draw that needs it. If
    // its block could not be created, the next draw tries again.
    if (type == SimpleGeomBox && !boxBlock) buildBox();
    rend::pushStates();
    rend::setWorldMatrix(transform);
    // Without a shader the loop still runs once; a shader reporting zero passes draws nothing.
    const u32 passes = shader ? shader->getPassCount() : 1;
    for (u32 pass = 0; pass < passes; ++pass)
    {
        if (shader) shader->beginPass(pass);
        if (type == SimpleGeomPlane)
        {
            r->setVertexBlock(planeBlock, 0);
            r->setIndexBlock(planeIndexBlock, 0);
            r->drawIndexedPrimitive(rend::PK_TriangleList, 0, 0);
        }
        else
        {
            // A type that is neither box nor plane falls back to the sphere.
            r->setVertexBlock(type == SimpleGeomBox ? boxBlock : sphereBlock, 0);
            r->drawPrimitive(rend::PK_TriangleList, 0, 0);
        }
        if (shader) shader->endPass(pass);
    }
    rend::popStates();
}

bool SimpleGeom::printScript(io::Stream* out)
{
    std::string text;
    // Without a template there is nothing to compare with, so all four values are written.
    if (!owner || owner->getType() != type)
        text += std::string("Object.geometry.type ") + simpleGeomTypeName(type) + "\n";
    if (!owner || !(owner->getScale() == scale))
    {
        text += "Object.geometry.scale ";
        appendVec3Text(text, scale);
        text += "\n";
    }
    if (!owner || !(owner->getColor() == color))
    {
        text += "Object.geometry.color ";
        appendVec3Text(text, color);
        text += "\n";
    }
    if (!owner || owner->getShader() != shaderName) text += "Object.geometry.shader " + shaderName + "\n";
    // When nothing differs this succeeds without touching the stream, even a null one.
    return text.empty() || writeAll(out, text);
}

// ---- console forms ----

bool readSimpleGeomType(const std::string& text, SimpleGeomType& value)
{
    std::string word;
    io::readConsoleWord(text, word);
    value = equalsNoCase(word, "Box")     ? SimpleGeomBox
            : equalsNoCase(word, "Plane") ? SimpleGeomPlane
                                          : SimpleGeomSphere;
    return true;
}

void writeSimpleGeomType(const SimpleGeomType& value, std::string& text)
{
    text = simpleGeomTypeName(value);
}

// Accepts forms such as "40/40" or "40x20" and ignores what follows the second number. "40" fails
// for want of a separator and "40 / 40" because only one character is skipped. The value is
// assigned only once both numbers are read; range is left to clampTesselation.
bool readTesselation(const std::string& text, Tesselation& value)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    auto readNumber = [&p](u32& out)
    {
        // strtoul would itself skip blanks and accept a sign, turning "-1" into a huge number, so
        // a digit is demanded first.
        if (*p < '0' || *p > '9') return false;
        char* end = nullptr;
        const unsigned long n = std::strtoul(p, &end, 10);
        // Where unsigned long has 64 bits a number can exceed u32; 5000000000 is held at
        // 4294967295 instead of wrapping to a small value.
        out = n > 0xffffffffUL ? 0xffffffffu : u32(n);
        p = end;
        return true;
    };
    Tesselation t;
    if (!readNumber(t.columns) || *p == '\0') return false;
    ++p; // any one separator
    if (!readNumber(t.rows)) return false;
    value = t;
    return true;
}

void writeTesselation(const Tesselation& value, std::string& text)
{
    text = std::to_string(value.columns) + "/" + std::to_string(value.rows);
}
} // namespace vesk::tyr3::geom
