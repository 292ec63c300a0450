/*
 * Sorts triangle faces into a tree of split planes so that a segment meets fewer candidates, and
 * holds an exact segment/triangle test. A tree is filled either by build followed by splitPass
 * calls, or by read from a stream block; visitFaces then walks it, taking a node with faces for a
 * leaf and one without for an inner node. Nodes, face references and faces sit in three arrays
 * linked by numbers, so growing an array invalidates references held into it but not the links.
 * The query counter and the walk stack are shared by all trees.
 */
#include "geom/collision/CollisionFaceTree.h"

#include "foundation/Log.h"
#include "geom/collision/CollisionStream.h"

#include <cmath>

namespace vesk::tyr3::geom
{
namespace
{
// Bytes of the smallest node in a stream block: plane, face count, two child flags.
constexpr u32 MinStreamNodeBytes = 24 + 4 + 1 + 1;

// A node being read or written and how far it got: 0 its own data, 1 the front child,
// 2 the back child.
struct TreeWalkFrame
{
    // A node number rather than a pointer.
    u32 node;
    int stage;
};

// The 2D cross product of (p - q) and (r - q) on the kept axes a and b.
float edgeCross(const Vec3& p, const Vec3& q, const Vec3& r, int a, int b)
{
    // The sign tells on which side of the line through q and r the point p lies; zero means on it.
    return (p[a] - q[a]) * (r[b] - q[b]) - (p[b] - q[b]) * (r[a] - q[a]);
}
} // namespace

CollisionScale& collisionScale()
{
    static CollisionScale scale;
    return scale;
}

bool boxesOverlap(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax)
{
    // A gap on one axis is enough to keep the boxes apart.
    for (int i = 0; i < 3; ++i)
        if (aMax[i] < bMin[i] || aMin[i] > bMax[i]) return false;
    return true;
}

bool intersectSegmentTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& s,
                              const Vec3& e, bool twoSided, Vec3& point, float& depth)
{
    const Vec3 d = e - s;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return false;
    // The plane tests come first because they are cheap and reject a segment before the division
    // and edge tests.
    const float endDepth = (e - a).dot(n);
    if (endDepth > 0.0f) return false;
    const float startDistance = (s - a).dot(n);
    if (startDistance <= 0.0f) return false;
    const float dn = d.dot(n);
    if (dn >= 0.0f && !twoSided) return false;

    // Project on the plane of the two axes the normal leans least along.
    int ka = 0, kb = 2, kc = 1; // x-z, y dropped
    // With a unit normal of (0, 0.6, 0.8), y is below 0.7 and z above 0.3, so z is dropped and the
    // test runs on x and y. Dropping an axis the normal leans along keeps the projected triangle
    // from collapsing to a line.
    if (std::fabs(n.y) < 0.7f)
    {
        if (std::fabs(n.z) > 0.3f)
            ka = 0, kb = 1, kc = 2; // x-y, z dropped
        else
            ka = 1, kb = 2, kc = 0; // y-z, x dropped
    }
    // dn equals endDepth - startDistance, up to rounding. A start 3 in front and an end 1 behind
    // give dn = -4 and t = 0.75, three quarters along the segment.
    const float t = -(startDistance / dn);
    Vec3 p;
    p[ka] = s[ka] + t * d[ka];
    p[kb] = s[kb] + t * d[kb];

    // Inside means the three signs agree. Both all-negative and all-positive pass, so the winding
    // of the triangle and the choice of axes do not matter.
    const float e1 = edgeCross(p, a, b, ka, kb);
    const float e2 = edgeCross(p, b, c, ka, kb);
    const float e3 = edgeCross(p, c, a, ka, kb);
    if (e1 < 0.0f && (e2 > 0.0f || e3 > 0.0f)) return false;
    if (e1 > 0.0f && (e2 < 0.0f || e3 < 0.0f)) return false;
    // On the line of the first edge: inside when the other two edges agree (or are zero).
    if (e1 == 0.0f && ((e2 > 0.0f && e3 < 0.0f) || (e2 < 0.0f && e3 > 0.0f))) return false;

    // The dropped axis is filled in once the hit is certain; point and depth stay untouched on a
    // miss.
    p[kc] = s[kc] + t * d[kc];
    point = p;
    depth = endDepth;
    return true;
}

void CollisionFaceTree::clear()
{
    loaded = false;
    nodes.clear();
    refs.clear();
    faces.clear();
}

void CollisionFaceTree::build(const std::vector<CollisionVertex>& vertices,
                              const std::vector<CollisionFace>& input)
{
    // A filled root is left alone, so clear has to come first to rebuild an unsplit tree from
    // other faces.
    if (!nodes.empty() && nodes[0].faceCount > 0) return;
    clear();
    faces = input;
    const std::size_t vertexCount = vertices.size();
    for (CollisionFace& f : faces)
    {
        f.queryMark = 0;
        if (f.vertices[0] >= vertexCount || f.vertices[1] >= vertexCount || f.vertices[2] >= vertexCount)
        {
            KV_LOG_ERROR << "collision face with a vertex number outside the mesh";
            // The face stays in the array so that face numbers keep matching the input. With a
            // zero normal, visitFaces never hands it out, because its dot product with the segment
            // is never below zero.
            f.normal = Vec3();
            f.vertices[0] = f.vertices[1] = f.vertices[2] = 0;
            continue;
        }
        const Vec3 v0 = vertices[f.vertices[0]].position(), v1 = vertices[f.vertices[1]].position();
        const Vec3 v2 = vertices[f.vertices[2]].position();
        f.normal.cross(v2 - v1, v1 - v0);
        f.normal.normalize();
    }
    nodes.assign(1, Node{});
    // The root starts as one leaf naming the faces in input order, 0 to size - 1.
    nodes[0].faceCount = u32(faces.size());
    refs.resize(faces.size());
    for (u32 i = 0; i < refs.size(); ++i)
        refs[i] = i;
}

void CollisionFaceTree::splitPass(const std::vector<CollisionVertex>& vertices, const Vec3& start,
                                  const Vec3& end, const Vec3& step)
{
    // The vertices must not be empty either: build sets the numbers of bad faces to 0, and
    // splitLeaf reads that vertex.
    if (nodes.empty() || vertices.empty()) return;
    std::vector<u32> stack{0};
    while (!stack.empty())
    {
        const u32 index = stack.back();
        stack.pop_back();
        const Node& node = nodes[index];
        if (node.faceCount == 0)
        {
            if (node.back >= 0) stack.push_back(u32(node.back));
            if (node.front >= 0) stack.push_back(u32(node.front));
        }
        else if (node.faceCount >= MinSplitFaces)
            splitLeaf(index, vertices, start, end, step);
    }
}

void CollisionFaceTree::splitLeaf(u32 nodeIndex, const std::vector<CollisionVertex>& vertices,
                                  const Vec3& start, const Vec3& end, const Vec3& step)
{
    // A split adds up to two nodes, so room for both is checked before any work is done.
    if (nodes.size() + 2 > MaxBuiltNodes)
    {
        if (!capLogged)
            KV_LOG_ERROR << "collision tree reached " << MaxBuiltNodes << " nodes; splitting stops";
        capLogged = true;
        return;
    }
    // A copy, because makeChild appends to nodes and may move the array.
    const Node leaf = nodes[nodeIndex];
    const float n = float(leaf.faceCount);
    // Side of each vertex of a face: bit 0 some vertex in front, bit 1 some behind.
    auto sides = [&](const CollisionFace& f, const Vec3& point)
    {
        int s = 0;
        for (u32 v : f.vertices)
            s |= (vertices[v].position() - point).dot(step) >= 0.0f ? 1 : 2;
        return s;
    };

    Vec3 point = start;
    for (int i = 0; i < 3; ++i)
        if (step[i] == 0.0f) point[i] = 0.0f;
    // Scores lie between 0 and 0.5, so 10 lets the first candidate win.
    float best = 10.0f;
    bool found = false;
    Vec3 chosen;
    for (u32 tried = 0;; ++tried)
    {
        if (tried == MaxSplitCandidates)
        {
            KV_LOG_ERROR << "collision tree split cut after " << MaxSplitCandidates << " candidate planes";
            break;
        }
        u32 inFront = 0, behind = 0;
        for (u32 r = 0; r < leaf.faceCount; ++r)
        {
            const int s = sides(faces[refs[leaf.firstRef + r]], point);
            inFront += (s & 1) ? 1 : 0;
            behind += (s & 2) ? 1 : 0;
        }
        for (u32 count : {inFront, behind})
        {
            // The distance of one side's share from half the faces: with 20 faces, 12 in front
            // score 0.1 and 11 behind score 0.05, so 0.05 counts. On a tie the earlier plane
            // stays.
            const float score = std::fabs(float(count) / n - 0.5f);
            if (score < best)
            {
                best = score;
                chosen = point;
                found = true;
            }
        }
        point += step;
        if (point.x > end.x || point.y > end.y || point.z > end.z) break;
    }
    if (!found)
    {
        KV_LOG_ERROR << "no splitplane found";
        return;
    }

    // Sides are taken again for the chosen plane; a straddling face enters both lists, so their
    // sizes can add up to more than the leaf held.
    std::vector<u32> frontList, backList;
    for (u32 r = 0; r < leaf.faceCount; ++r)
    {
        const u32 face = refs[leaf.firstRef + r];
        const int s = sides(faces[face], chosen);
        if (s & 1) frontList.push_back(face);
        if (s & 2) backList.push_back(face);
    }
    // A child holding every face of the leaf gains the queries nothing, and splitting it
    // again on each pass would only multiply nodes: keep the leaf.
    if (frontList.size() == leaf.faceCount || backList.size() == leaf.faceCount) return;

    auto makeChild = [this](const std::vector<u32>& list) -> i32
    {
        if (list.empty()) return -1;
        Node child;
        // The child's references go to the end of refs and the leaf's old range stays behind
        // unused. Splitting 12 references into 7 and 8 leaves 27, with the children starting at 12
        // and 19.
        child.firstRef = u32(refs.size());
        child.faceCount = u32(list.size());
        refs.insert(refs.end(), list.begin(), list.end());
        nodes.push_back(child);
        return i32(nodes.size() - 1);
    };
    const i32 front = makeChild(frontList);
    const i32 back = makeChild(backList);
    // Taken by number after both children exist, since adding them may have moved the array.
    Node& node = nodes[nodeIndex];
    node.point = chosen;
    node.normal = step;
    node.front = front;
    node.back = back;
    // Zero faces is what marks the node as an inner one for visitFaces and splitPass.
    node.faceCount = 0;
}

u32 CollisionFaceTree::nextQueryMark()
{
    static u32 counter = 0;
    // One counter serves all trees. On wrapping it skips 0, the mark build gives its faces.
    if (++counter == 0) counter = 1;
    return counter;
}

std::vector<u32>& CollisionFaceTree::queryStack()
{
    // visitFaces resets it to the root at its start, so entries left by a walk that ended early do
    // no harm, while the capacity is reused.
    static std::vector<u32> stack;
    return stack;
}

// Appends to out without clearing it. The pointers lead into the tree's face array and hold until
// the tree is cleared, built anew or read again.
void CollisionFaceTree::query(const Vec3& start, const Vec3& end, std::vector<const CollisionFace*>& out)
{
    visitFaces(start, end, [&out](const CollisionFace& f) {
        out.push_back(&f);
        return false;
    });
}

bool CollisionFaceTree::read(CollisionBlockReader& in)
{
    clear();
    // Set after clear, which resets it; the clear on failure takes it back.
    loaded = true;
    const u32 referenceTotal = in.count(4);
    const u32 nodeTotal = in.count(MinStreamNodeBytes);
    // Each face takes 32 bytes: normal 12, mark 4, three vertex numbers 12 and material 4.
    const u32 faceCount = in.count(32);
    if (!in.ok()) return false;
    faces.resize(faceCount);
    for (CollisionFace& f : faces)
    {
        f.normal = in.vec3();
        f.queryMark = in.u32v();
        for (u32& v : f.vertices)
            v = in.u32v();
        f.material = in.u32v();
    }
    refs.resize(referenceTotal);
    // The root is not in the stream's node total, hence one more. With the full size set up front,
    // nodes does not move during the walk.
    nodes.resize(std::size_t(nodeTotal) + 1);
    u32 nodesTaken = 0, refsTaken = 0;
    std::vector<TreeWalkFrame> stack{{0, 0}};
    while (in.ok() && !stack.empty())
    {
        TreeWalkFrame& frame = stack.back();
        Node& node = nodes[frame.node];
        if (frame.stage == 0)
        {
            node.point = in.vec3();
            node.normal = in.vec3();
            const u32 k = in.count(4);
            // Summed in 64 bits so that a huge k cannot wrap past the limit; refs was sized to
            // referenceTotal and is written without another check.
            if (u64(refsTaken) + k > referenceTotal)
                in.fail("a node holds more faces than the tree declares");
            if (!in.ok()) break;
            node.firstRef = refsTaken;
            node.faceCount = k;
            for (u32 i = 0; i < k; ++i)
            {
                const u32 face = in.u32v();
                if (face >= faceCount) in.fail("a node names a face outside the tree");
                refs[refsTaken++] = face;
            }
        }
        if (frame.stage == 2)
        {
            stack.pop_back();
            continue;
        }
        // Stages 0 and 1 each read one child flag and move on, so the back child's flag is read
        // after the whole front subtree. The list in place of recursion keeps a deep tree off the
        // call stack.
        const int stage = frame.stage++;
        if (in.u8v() != 1) continue;
        if (nodesTaken == nodeTotal)
        {
            in.fail("more nodes than the tree declares");
            break;
        }
        // Numbers follow stream order: the root is 0, its front child 1, and the back child comes
        // after the front subtree.
        const u32 child = ++nodesTaken;
        (stage == 0 ? node.front : node.back) = i32(child);
        stack.push_back({child, 0}); // invalidates frame and node
    }
    if (in.ok()) return true;
    clear();
    return false;
}

void CollisionFaceTree::write(CollisionBlockWriter& out) const
{
    // After splits this also counts the ranges of former leaves, so it can exceed the references
    // written below; read treats it as an upper limit.
    out.u32v(u32(refs.size()));
    out.u32v(getNodeCount());
    out.u32v(u32(faces.size()));
    for (const CollisionFace& f : faces)
    {
        out.vec3(f.normal);
        out.u32v(f.queryMark);
        for (u32 v : f.vertices)
            out.u32v(v);
        out.u32v(f.material);
    }
    // read expects a root even when the node total is 0, so an empty tree writes a default one.
    static const Node emptyRoot;
    std::vector<TreeWalkFrame> stack{{0, 0}};
    while (!stack.empty())
    {
        TreeWalkFrame& frame = stack.back();
        const Node& node = nodes.empty() ? emptyRoot : nodes[frame.node];
        if (frame.stage == 0)
        {
            out.vec3(node.point);
            out.vec3(node.normal);
            out.u32v(node.faceCount);
            for (u32 i = 0; i < node.faceCount; ++i)
                out.u32v(refs[node.firstRef + i]);
        }
        if (frame.stage == 2)
        {
            stack.pop_back();
            continue;
        }
        // The stage moves on before the push, which may invalidate frame. Nodes go out in
        // front-first order, so read may number them differently.
        const i32 child = frame.stage++ == 0 ? node.front : node.back;
        out.u8v(child >= 0 ? 1 : 0);
        if (child >= 0) stack.push_back({u32(child), 0});
    }
}
} // namespace vesk::tyr3::geom
