// The quad-tree culler ("vesk.tyr3.world.Culler.QuadTreeCuller", class 50006): the
// culler of moving objects. A fixed, loose quad tree of circles in the horizontal plane,
// built once by init to a fixed depth: each node is a circle, its four children circles
// of half the radius around it. An object (a circle of its radius around its position)
// is stored in every node it overlaps that is a leaf or no larger than the object, so a
// large object sits high in one node and a small one in one or a few leaves. Adding,
// moving and removing never reshape the tree; node counts let queries skip empty
// subtrees and a query stamp reports an object stored in several nodes once. Each entry
// keeps its object's matrix and radius at hand, taken again at every add, update and init,
// so a query reads the object's current position and the radius it last reported.
//
// Nodes and entries come from two pools shared by every quad-tree culler; each culler
// holds a reference on them, so the last culler to go gives them back.
#pragma once

#include "world/ICuller.h"

#include <list>
#include <vector>

namespace vesk::tyr3::world
{
struct QuadTreeNode;
struct QuadTreeEntry;

class QuadTreeCuller final : public RefCounted<ICuller>
{
public:
    static constexpr u32 ClassId = 50006;
    // Deeper trees are refused: the node count grows fourfold with every level.
    static constexpr u32 MaxLevels = 9;

    QuadTreeCuller() = default;
    QuadTreeCuller(const QuadTreeCuller&) = delete;
    QuadTreeCuller& operator=(const QuadTreeCuller&) = delete;

    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    CullerEntry* addObject(const Vec3* position, float radius, IObject* object) override;
    void init(const Vec3* centre, float unused, float minRadius, float worldRadius) override;
    void removeObject(CullerEntry* entry) override;
    CullerEntry* updateObject(CullerEntry* entry, const Vec3* position, float radius) override;
    void optimize() override {}
    void clear() override {}
    void getAllObjects(std::vector<IObject*>*) override {}
    u32 queryFrustum(const Frustum* frustum, std::vector<IObject*>* inside, std::vector<IObject*>* partial,
                     ObjectFlagFilter* filter) override;
    void querySphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                     ObjectFlagFilter* filter) override;
    void querySegment(const Vec3* start, const Vec3* delta, std::vector<SegmentHit>* out) override;
    void beginQuery() override { ++queryStamp; }
    void querySphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                         ObjectFlagFilter* filter) override;

    // What the tests read: the root circle, the number of levels and of nodes storing e.
    bool hasTree() const { return root != nullptr; }
    float getRootRadius() const;
    u32 getLevelCount() const { return levels; }
    float getLeafRadius() const;
    static u32 getMembershipCount(const CullerEntry* entry);

private:
    ~QuadTreeCuller() override;

    QuadTreeNode* makeNode(QuadTreeNode* parent, const Vec3& centre, float radius);
    void buildNode(QuadTreeNode* node, float offset, float minRadius, u32 level);
    u32 insert(QuadTreeNode* node, QuadTreeEntry* entry, float x, float z, float r);
    bool placeEntry(QuadTreeEntry* entry, float radius);
    void unlinkEntry(QuadTreeEntry* entry);
    void freeEntry(QuadTreeEntry* entry);
    void freeTree(QuadTreeNode* node, std::vector<QuadTreeEntry*>& stored);
    void visitSphere(QuadTreeNode* node);
    void visitFrustum(QuadTreeNode* node);
    void collectInside(QuadTreeNode* subtreeRoot, QuadTreeNode* node);
    bool qualifies(QuadTreeEntry* entry);
    void visitSegment(QuadTreeNode* node);

    QuadTreeNode* root = nullptr;
    u32 levels = 0;
    u32 queryStamp = 0;
    bool holdsPools = false;
    // Entries that a later init could not place; kept so that their handles stay valid.
    std::vector<QuadTreeEntry*> unplaced;

    // The query in progress.
    struct SphereQuery
    {
        Vec3 centre;
        float radius = 0.0f;
        std::vector<IObject*>* out = nullptr;
        ObjectFlagFilter* filter = nullptr;
    } sphere;
    struct FrustumQuery
    {
        std::vector<IObject*>* inside = nullptr;
        std::vector<IObject*>* partial = nullptr;
        ObjectFlagFilter* filter = nullptr;
        bool byVisibleFlag = true;
        float cameraHeight = 0.0f;
        Vec4 planes[4];
    } frustum;
    struct SegmentQuery
    {
        Vec3 start, end, direction;
        float halfLength = 0.0f;
        float horizontalX = 0.0f, horizontalZ = 0.0f, horizontalHalf = 0.0f;
        float midX = 0.0f, midZ = 0.0f;
        bool horizontal = false;
        std::vector<SegmentHit>* out = nullptr;
    } segment;
};
} // namespace vesk::tyr3::world
