// The split-plane face tree shared by the collision mesh and the portal mesh, the
// segment/triangle test of every collision mesh, and the process-wide collision scale.
//
// The tree keeps its faces in one array; inner nodes hold a split plane (a point and a
// normal of any length: only the sign of the distance counts), leaves hold face numbers.
// A face straddling a plane sits on both sides; a query marks every face it visits so
// that each is tested once. Loaded trees come from a stream block; the portal mesh builds
// its own with an initial fill and split passes:
//
//   tree.build(vertices, faces);
//   tree.splitPass(vertices, box.min, box.max, Vec3(0, 1, 0));
//   tree.query(localStart, localEnd, candidates);
//
// Main thread only: the query counter and the candidate lists are single program-wide
// objects, so queries are not re-entrant.
#pragma once

#include "geom/collision/CollisionInterfaces.h"

#include <vector>

namespace vesk::tyr3::geom
{
class CollisionBlockReader;
class CollisionBlockWriter;

class CollisionFaceTree
{
public:
    struct Node
    {
        Vec3 point;
        Vec3 normal;
        i32 front = -1; // node numbers; -1 none
        i32 back = -1;
        u32 firstRef = 0; // into the reference array
        u32 faceCount = 0;
    };

    // Leaves of fewer faces are never split.
    static constexpr u32 MinSplitFaces = 10;
    // Building stops growing the tree beyond this many nodes (a log line says so).
    static constexpr u32 MaxBuiltNodes = 65536;
    // Candidate planes tried per split; more are cut with a log line.
    static constexpr u32 MaxSplitCandidates = 4096;

    void clear();
    // Initial fill: copies the faces with normals computed from the vertices, all in the
    // root. Skipped when the root already has faces. Face vertex numbers must be in range.
    void build(const std::vector<CollisionVertex>& vertices, const std::vector<CollisionFace>& faces);
    // Splits every leaf of at least MinSplitFaces faces once, along planes of normal step.
    // The vertices are those the faces were built from.
    void splitPass(const std::vector<CollisionVertex>& vertices, const Vec3& start, const Vec3& end,
                   const Vec3& step);
    // The faces facing against the segment in the leaves it reaches, each once.
    void query(const Vec3& start, const Vec3& end, std::vector<const CollisionFace*>& out);
    // Hands the faces query would answer, in the same order, to visit(const CollisionFace&),
    // which answers true to end the walk; true when it did.
    template <class Visit> bool visitFaces(const Vec3& start, const Vec3& end, Visit&& visit);
    // The face tree block; reading fails (tree cleared) on any count or number the block
    // cannot back.
    bool read(CollisionBlockReader& in);
    void write(CollisionBlockWriter& out) const;

    const std::vector<CollisionFace>& getFaces() const { return faces; }
    const std::vector<Node>& getNodes() const { return nodes; }
    // Nodes besides the root.
    u32 getNodeCount() const { return nodes.empty() ? 0 : u32(nodes.size() - 1); }
    // The sizes of every reference array made for the tree (split leaves stay counted).
    u32 getReferenceTotal() const { return u32(refs.size()); }
    bool isLoaded() const { return loaded; }

private:
    // A fresh mark for a walk (never 0, the mark of a face no walk has visited).
    static u32 nextQueryMark();
    // The walk list of tree walks, kept between walks.
    static std::vector<u32>& queryStack();
    void splitLeaf(u32 nodeIndex, const std::vector<CollisionVertex>& vertices, const Vec3& start,
                   const Vec3& end, const Vec3& step);

    bool loaded = false;
    std::vector<Node> nodes; // [0] is the root once there is one
    std::vector<u32> refs;   // face numbers of the leaves
    std::vector<CollisionFace> faces;
    bool capLogged = false;
};

template <class Visit> bool CollisionFaceTree::visitFaces(const Vec3& start, const Vec3& end, Visit&& visit)
{
    if (nodes.empty()) return false;
    const u32 mark = nextQueryMark();
    const Vec3 delta = end - start;
    std::vector<u32>& stack = queryStack();
    stack.assign(1, 0);
    while (!stack.empty())
    {
        const Node& node = nodes[stack.back()];
        stack.pop_back();
        if (node.faceCount > 0)
        {
            for (u32 r = 0; r < node.faceCount; ++r)
            {
                CollisionFace& f = faces[refs[node.firstRef + r]];
                if (f.queryMark == mark) continue;
                f.queryMark = mark;
                if (delta.dot(f.normal) < 0.0f && visit(static_cast<const CollisionFace&>(f))) return true;
            }
            continue;
        }
        const bool startFront = (start - node.point).dot(node.normal) >= 0.0f;
        const bool endFront = (end - node.point).dot(node.normal) >= 0.0f;
        // Pushed back first so that the front side is visited first.
        if (!(startFront && endFront) && node.back >= 0) stack.push_back(u32(node.back));
        if ((startFront || endFront) && node.front >= 0) stack.push_back(u32(node.front));
    }
    return false;
}

// The segment S .. E against triangle A B C with normal n: a hit needs S strictly in
// front of the plane, E on or behind it, and (one-sided) the segment running against the
// normal. depth receives (E - A) . n (zero or negative) and point the hit.
bool intersectSegmentTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& s,
                              const Vec3& e, bool twoSided, Vec3& point, float& depth);

// The scale a mesh geometry sets just before it queries a non-uniformly scaled instance's
// collision mesh, and clears right after.
struct CollisionScale
{
    bool active = false;
    Vec3 scale{1.0f, 1.0f, 1.0f};
};
CollisionScale& collisionScale();

// Whether the boxes [aMin, aMax] and [bMin, bMax] overlap on every axis (touching counts).
bool boxesOverlap(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax);
} // namespace vesk::tyr3::geom
