// The bin-tree culler ("vesk.tyr3.world.Culler.BinTreeCuller", class 50007): the culler
// of still objects. A bounding-sphere hierarchy: the leaves are the stored objects (each
// a sphere of the position and radius it was added with), every inner node holds the
// smallest sphere around its two children. A new leaf descends towards the nearer child
// and is paired with the leaf it reaches; spheres are refitted upwards until one no
// longer changes. The object manager fills it while a level loads and calls optimize
// once, which moves subtrees from a side holding about twice the leaves of the other.
//
//   CullerEntry* e = culler->addObject(&position, radius, object);  // the leaf: stable
//   culler->optimize();
//   culler->querySphere(&centre, 30.0f, &found, nullptr);
//
// Every walk uses an explicit stack (the tree is unbalanced before optimize). A query
// keeps its context in the culler: queries never nest, and a filter must not query.
#pragma once

#include "world/ICuller.h"

#include <vector>

namespace vesk::tyr3
{
class MemoryPool;
}

namespace vesk::tyr3::world
{
struct BinTreeNode;

class BinTreeCuller final : public RefCounted<ICuller>
{
public:
    static constexpr u32 ClassId = 50007;

    BinTreeCuller();
    BinTreeCuller(const BinTreeCuller&) = delete;
    BinTreeCuller& operator=(const BinTreeCuller&) = delete;

    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    CullerEntry* addObject(const Vec3* position, float radius, IObject* object) override;
    void init(const Vec3*, float, float, float) override {}
    void removeObject(CullerEntry* entry) override;
    CullerEntry* updateObject(CullerEntry* entry, const Vec3* position, float radius) override;
    void optimize() override;
    void clear() override;
    void getAllObjects(std::vector<IObject*>* out) override;
    u32 queryFrustum(const Frustum* frustum, std::vector<IObject*>* inside, std::vector<IObject*>* partial,
                     ObjectFlagFilter* filter) override;
    void querySphere(const Vec3* centre, float radius, std::vector<IObject*>* out,
                     ObjectFlagFilter* filter) override;
    void querySegment(const Vec3* start, const Vec3* delta, std::vector<SegmentHit>* out) override;
    void beginQuery() override {}
    void querySphereMore(const Vec3* centre, float radius, std::vector<IObject*>* out,
                         ObjectFlagFilter* filter) override
    {
        querySphere(centre, radius, out, filter);
    }

    // What the tests read: the root sphere, the leaf count below the root (after
    // optimize), the depth of the deepest leaf and whether every inner sphere encloses
    // its children.
    bool isEmpty() const { return root == nullptr; }
    bool getRootSphere(Vec3& centre, float& radius) const;
    u32 getRootLeafCount() const;
    u32 getDepth() const;
    bool spheresEnclose() const;

    // The smallest sphere around spheres a and b (b wins a tie of containment).
    static void mergeSpheres(const Vec3& ca, float ra, const Vec3& cb, float rb, Vec3& centre, float& radius);

private:
    ~BinTreeCuller() override;

    BinTreeNode* makeNode();
    void freeNode(BinTreeNode* node);
    void insertLeaf(BinTreeNode* leaf);
    // Pairs node with the leaf reached by descending from start (start itself when a leaf).
    void pairBelow(BinTreeNode* start, BinTreeNode* node);
    void unlink(BinTreeNode* node);
    void refit(BinTreeNode* node);
    void recountUp(BinTreeNode* node);
    void rebalance(BinTreeNode* node);

    BinTreeNode* root = nullptr;
    MemoryPool* pool = nullptr;
    // Reused by the walks.
    std::vector<BinTreeNode*> stack;
};
} // namespace vesk::tyr3::world
