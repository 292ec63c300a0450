#include "FakeLodParts.h"
#include "WorldTestSupport.h"

#include "world/IObject.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectTreeSearch.h"

#include <algorithm>

#include <map>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Objects of template classes 1 to 5 that answer the level-of-detail interface with a key.

class KeyedObject final : public PlayerObject
{
public:
    KeyedObject(IObjectTemplate* t, u32 key) : PlayerObject(t), lod(*this)
    {
        if (key) lod.selector.reset(new worldtest::FakeLodSelector(key));
    }
    IBase* queryInterface(u32 iid) override
    {
        return iid == ILodObject::IID ? static_cast<IBase*>(&lod) : PlayerObject::queryInterface(iid);
    }

private:
    worldtest::FakeLodPart lod;
};

class ClassTemplate final : public ObjectTemplate
{
public:
    explicit ClassTemplate(u32 classId) : classId(classId) {}
    u32 getClassId() override { return classId; }
    IObject* createObject() override { return nullptr; }

private:
    u32 classId;
};

// The small tree of the tests (class in brackets):
//
//   root[1]
//   ├── a[2]
//   │   └── a1[3]
//   ├── b[4] ── b1[3]
//   ├── c[3]
//   └── d[5 key 7] ── d1[5 key 9]
class TreeSearchTest : public worldtest::WorldFixture
{
protected:
    TreeSearchTest()
    {
        for (u32 id = 1; id <= 5; ++id)
            classes[id] = new ClassTemplate(id);
        root = add(nullptr, "root", 1);
        a = add(root, "a", 2);
        a1 = add(a, "a1", 3);
        b = add(root, "b", 4);
        b1 = add(b, "b1", 3);
        c = add(root, "c", 3);
        d = add(root, "d", 5, 7);
        d1 = add(d, "d1", 5, 9);
    }
    ~TreeSearchTest() override
    {
        manager().removeAllObjects();
        for (auto& [id, t] : classes)
            t->release();
    }

    IObject* add(IObject* parent, const std::string& name, u32 classId, u32 key = 0)
    {
        auto* o = new (std::nothrow) KeyedObject(classes[classId], key);
        o->setName(name);
        if (parent) parent->addChild(o);
        return o;
    }

    std::map<u32, ClassTemplate*> classes;
    IObject *root, *a, *a1, *b, *b1, *c, *d, *d1;
};

TEST_F(TreeSearchTest, FindObjectOfClassSearchesSiblingsBeforeChildren)
{
    // c (a sibling) is found before a1 and b1 (children).
    EXPECT_EQ(findObjectOfClass(a, 3, 99), c);
    EXPECT_EQ(findObjectOfClass(root, 1, 99), root);
    EXPECT_EQ(findObjectOfClass(root, 99, 98), nullptr);
    EXPECT_EQ(findObjectOfClass(nullptr, 3, 99), nullptr);
    // Children are searched from the last sibling back: d's subtree before a's.
    EXPECT_EQ(findObjectOfClass(a, 5, 99), d);
}

TEST_F(TreeSearchTest, FindObjectOfClassSkipsDisabledObjectsButNotTheirSiblings)
{
    c->flags |= ObjectFlags::IsDisabled;
    // c is not matched; b1 (under b, searched before a) is.
    EXPECT_EQ(findObjectOfClass(a, 3, 99), b1);
    b->flags |= ObjectFlags::IsDisabled;
    EXPECT_EQ(findObjectOfClass(a, 3, 99), a1);
}

TEST_F(TreeSearchTest, StopClassHidesItsSubtreeAndLaterSiblings)
{
    // b[4] stops: c and d are not reached, b1 is hidden, a's subtree still searched.
    EXPECT_EQ(findObjectOfClass(a, 3, 4), a1);
    EXPECT_EQ(findObjectOfClass(a, 5, 4), nullptr);
    EXPECT_EQ(findObjectInTree(root, 5, 7, 4), nullptr);
    EXPECT_EQ(findObjectInTree(a, 5, 9, 3), nullptr); // a1 stops a's chain: nothing after it
}

TEST_F(TreeSearchTest, FindObjectInTreeMatchesClassAndKey)
{
    EXPECT_EQ(findObjectInTree(root, 5, 9, 99), d1);
    EXPECT_EQ(findObjectInTree(root, 5, 7, 99), d);
    EXPECT_EQ(findObjectInTree(root, 5, 8, 99), nullptr);
    // Disabled objects are included.
    d1->flags |= ObjectFlags::IsDisabled;
    EXPECT_EQ(findObjectInTree(root, 5, 9, 99), d1);
    EXPECT_EQ(findObjectInTree(root, 5, 9, 1), nullptr); // the root itself stops
}

TEST_F(TreeSearchTest, WorldMatrixIsParentRelativeForChildren)
{
    root->setAbsolutePosition(Vec3(10, 0, 0));
    a->setLocalPosition(Vec3(1, 0, 0));
    EXPECT_EQ(getObjectWorldMatrix(a).rows[3], Vec4(1, 0, 0, 1));
    EXPECT_EQ(getObjectWorldMatrix(root).rows[3], Vec4(10, 0, 0, 1));
}

TEST_F(TreeSearchTest, ObjectReferenceTexts)
{
    EXPECT_EQ(objectRefText(nullptr), "NoObject");
    EXPECT_EQ(objectRefText(a), "a");
    IObject* unnamed = makeObject();
    EXPECT_EQ(objectRefText(unnamed), "id" + std::to_string(unnamed->getObjectId()));
    EXPECT_EQ(readObjectRef("A"), a);
    EXPECT_EQ(readObjectRef("NoObject"), nullptr);
    // Only collision-grid objects are found by id.
    EXPECT_EQ(readObjectRef(objectRefText(unnamed)), nullptr);
    unnamed->setFlags(ObjectFlags::HasCollision | ObjectFlags::IsInGrid, 0);
    EXPECT_EQ(readObjectRef(objectRefText(unnamed)), unnamed);
    EXPECT_EQ(readObjectRef("iD" + std::to_string(unnamed->getObjectId())), unnamed);
}
} // namespace

namespace
{
using CollectTreeTest = worldtest::WorldFixture;

TEST_F(CollectTreeTest, StopFilterSkipsASubtreeAndAcceptFilterPicks)
{
    using namespace vesk::tyr3::world;
    PlayerObject* root = makeObject("root");
    PlayerObject* a = makeObject("a");
    PlayerObject* a1 = makeObject("a1");
    PlayerObject* b = makeObject("b");
    PlayerObject* b1 = makeObject("b1");
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    b->addChild(b1);
    // b is marked with a bit nobody else has; a1 and b1 are visible.
    b->setFlags(ObjectFlags::IsInTweakMode, 0);
    a1->setFlags(ObjectFlags::IsVisible, 0);
    b1->setFlags(ObjectFlags::IsVisible, 0);

    std::vector<IObject*> all;
    collectObjectTree(root, all, nullptr, nullptr);
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front(), root);

    ObjectFlagFilter tweaked(ObjectFlags::IsInTweakMode), visible(ObjectFlags::IsVisible), any(0);
    std::vector<IObject*> kept;
    collectObjectTree(root, kept, &tweaked, nullptr);
    std::sort(kept.begin(), kept.end());
    std::vector<IObject*> expected{root, a, a1};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected) << "b and its child are skipped";

    std::vector<IObject*> shown;
    collectObjectTree(root, shown, &tweaked, &visible);
    EXPECT_EQ(shown, (std::vector<IObject*>{a1}));
    EXPECT_TRUE(any.test(root)) << "mask 0 accepts every object";
    ObjectFlagFilter both(ObjectFlags::IsVisible | ObjectFlags::IsInGrid);
    EXPECT_FALSE(both.test(a1));
    root->destroy();
}
} // namespace
