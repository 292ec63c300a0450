/*
 * Checks the class records and the object lifecycle built on them. Records form one list shared by
 * the whole process, sorted by short name, and the lookup, order and parent tests read it or add
 * records that leave again at the end of their scope. The object tests then create instances from
 * records into a field, and follow them through replacing, refusal and release. PickyNode's static
 * switches choose the step that refuses, and its own count of living objects is compared with the
 * record's instance count. Since these switches outlast a test, tests that change them hold a
 * PickyReset.
 */
#include "GuiTestSupport.h"

#include "gui/core/Action.h"
#include "gui/core/Tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// The expected record is given as a function, so it is asked for when the test runs and not when
// the parameter list is built.
struct LookupCase
{
    const char* name;
    ClassInfo* (*expected)(); // null: no class
};

// Gives the cases that find nothing a function to call, so the test body needs no special branch
// for them.
ClassInfo* noClass()
{
    return nullptr;
}
} // namespace

namespace classinfotest
{

// A node class whose init or onRegister can refuse, and whose canDestroy can say no.
class PickyNode : public Node
{
    QUIL_CLASS(PickyNode)

    PickyNode() { ++alive; }
    // Together with the constructor this counts objects that really exist, independently of the
    // record's instance count. A wrong release thus shows up even if the record's bookkeeping
    // looks right.
    ~PickyNode() override { --alive; }
    bool init() override { return initAnswer; }
    bool canDestroy() override { return destroyAnswer; }
    bool onRegister(System*) override { return registerAnswer; }

    // The switches are static because createInto builds the object and calls init itself: a test
    // has no instance to set up beforehand.
    static inline bool initAnswer = true;
    static inline bool destroyAnswer = true;
    static inline bool registerAnswer = true;
    static inline int alive = 0;
};

// A node class that cannot stand alone.
class AbstractTestNode : public Node
{
    QUIL_CLASS(AbstractTestNode)
};

// Restores the switches in its destructor, so they are back to true even when an ASSERT leaves the
// test early. Without it a refusal would carry over into later tests in the same process.
struct PickyReset
{
    ~PickyReset()
    {
        PickyNode::initAnswer = true;
        PickyNode::destroyAnswer = true;
        PickyNode::registerAnswer = true;
    }
};
} // namespace classinfotest

using namespace classinfotest;

namespace classinfotest
{
// The third argument is the parent class and the last the function that creates an instance.
// AbstractTestNode passes null there, and that is what makes createInto refuse it.
QUIL_IMPLEMENT_CLASS(PickyNode, "guitest::PickyNode", Node, quilCreate<PickyNode>)
QUIL_IMPLEMENT_CLASS(AbstractTestNode, "guitest::AbstractTestNode", Node, nullptr)
} // namespace classinfotest

class ClassLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P(ClassLookup, FindsTheRecordOrNone)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(ClassInfo::findClass(c.name), c.expected());
}

// A class is found by its full name or by the part after the last "::", in exact case. A partly
// qualified name such as quil::Node finds nothing. RuntimeObject is known without a namespace, so
// the qualified form fails for it.
INSTANTIATE_TEST_SUITE_P(Names, ClassLookup,
                         testing::Values(LookupCase{"Object", &Object::classInfo},
                                         LookupCase{"vesk::quil::Object", &Object::classInfo},
                                         LookupCase{"object", &noClass}, LookupCase{"Node", &Node::classInfo},
                                         LookupCase{"vesk::quil::Node", &Node::classInfo},
                                         LookupCase{"RuntimeObject", &RuntimeObject::classInfo},
                                         LookupCase{"vesk::quil::RuntimeObject", &noClass},
                                         LookupCase{"quil::Node", &noClass}, LookupCase{"", &noClass},
                                         LookupCase{"vesk::quil::System", &System::classInfo},
                                         LookupCase{"Tree", &Tree::classInfo}));

// Names are found through an index: a record that joins the list after a lookup is found by
// both its names, and none of them finds it once it has left.
TEST(ClassInfo, ARecordBuiltAfterALookupIsFoundUntilItIsGone)
{
    // A plain struct is enough, as the record has no create function and no instance is ever made.
    struct LateObject
    {
    };
    // This lookup has to come first: it makes the index exist before the new record joins, which
    // is the case under test.
    ASSERT_EQ(ClassInfo::findClass("guitest::LateObject"), nullptr);
    {
        ClassRecord<LateObject> late("guitest::LateObject", &Object::classInfo, nullptr);
        EXPECT_EQ(ClassInfo::findClass("guitest::LateObject"), &late);
        EXPECT_EQ(ClassInfo::findClass("LateObject"), &late);
        // Taking in a new record must not lose the older ones.
        EXPECT_EQ(ClassInfo::findClass("Object"), Object::classInfo());
    }
    EXPECT_EQ(ClassInfo::findClass("guitest::LateObject"), nullptr);
    EXPECT_EQ(ClassInfo::findClass("LateObject"), nullptr);
}

TEST(ClassInfo, ListIsSortedByShortNameAndShortNamesAreUnique)
{
    std::map<std::string, std::string> seen;
    // The empty string sorts before every name, so the first record needs no special case.
    const char* previous = "";
    int count = 0;
    for (ClassInfo* c = ClassInfo::first(); c; c = c->getNext())
    {
        ++count;
        EXPECT_LE(std::strcmp(previous, c->getShortName()), 0) << c->getName();
        previous = c->getShortName();
        // emplace keeps the entry already there, so for a duplicate the message can name both
        // classes: the new one from the loop and the earlier one from the map.
        auto [at, inserted] = seen.emplace(c->getShortName(), c->getName());
        EXPECT_TRUE(inserted) << "short name " << c->getShortName() << " of " << c->getName() << " and "
                              << at->second;
    }
    // A lower bound, so that new classes do not break the test, while an empty or cut-off list
    // cannot pass by skipping the loop.
    EXPECT_GE(count, 10);
}

TEST(ClassInfo, EqualShortNamesFollowRegistrationOrder)
{
    // Records built here join the list and leave it when they go out of scope.
    ClassRecord<Node> first("alpha::GuiTwinForTest", &Node::classInfo, nullptr);
    // Both records share a short name. Looking that up gives the one built first, and the second
    // can be reached by its full name only. In the list they stand side by side in the order they
    // were built.
    ClassRecord<Node> second("beta::GuiTwinForTest", &Node::classInfo, nullptr);
    EXPECT_EQ(ClassInfo::findClass("GuiTwinForTest"), &first);
    EXPECT_EQ(ClassInfo::findClass("beta::GuiTwinForTest"), &second);
    EXPECT_EQ(first.getNext(), &second);
    EXPECT_STREQ(second.getShortName(), "GuiTwinForTest");
}

TEST(ClassInfo, RecordLeavesTheListWhenDestroyed)
{
    {
        // A name without a namespace is its own short name.
        ClassRecord<Node> temporary("GuiShortLivedForTest", &Node::classInfo, nullptr);
        EXPECT_EQ(ClassInfo::findClass("GuiShortLivedForTest"), &temporary);
        EXPECT_STREQ(temporary.getShortName(), "GuiShortLivedForTest");
    }
    EXPECT_EQ(ClassInfo::findClass("GuiShortLivedForTest"), nullptr);
}

TEST(ClassInfo, KindOfFollowsTheParentChain)
{
    ClassInfo* node = Node::classInfo();
    // A null class counts as no restriction, so every record is a kind of it.
    EXPECT_TRUE(node->isKindOf(nullptr));
    EXPECT_TRUE(node->isKindOf(node));
    EXPECT_TRUE(NameNode::classInfo()->isKindOf(node));
    EXPECT_TRUE(NameNode::classInfo()->isKindOf(RuntimeObject::classInfo()));
    // The relation goes upwards only: a NameNode is a Node, but not the other way round.
    EXPECT_FALSE(node->isKindOf(NameNode::classInfo()));
    EXPECT_FALSE(Data::classInfo()->isKindOf(node));
    // RuntimeObject has no parent, which is where the walk up the chain ends.
    EXPECT_EQ(RuntimeObject::classInfo()->getParent(), nullptr);
    EXPECT_EQ(Object::classInfo()->getParent(), RuntimeObject::classInfo());
}

TEST(ClassInfo, RecordsGiveSizesAndCreateTheirClass)
{
    EXPECT_EQ(Node::classInfo()->getInstanceSize(), sizeof(Node));
    // Classes without a create function answer null here, so a caller has to check the result.
    EXPECT_EQ(RuntimeObject::classInfo()->create(), nullptr);
    EXPECT_EQ(Object::classInfo()->create(), nullptr);
    RuntimeObject* made = NameNode::classInfo()->create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassInfo(), NameNode::classInfo());
    EXPECT_EQ(made->getSize(), sizeof(NameNode));
    made->destroy();
    EXPECT_EQ(Node::classInfo()->getDescription(), nullptr);
}

TEST(ObjectModel, CreateIntoCountsAndReplaces)
{
    // Counts are compared with this starting value, so instances that already exist elsewhere in
    // the process do no harm.
    int start = PickyNode::classInfo()->getInstanceCount();
    Object* field = nullptr;
    ASSERT_TRUE(Object::createInto(&field, PickyNode::classInfo()));
    Object* firstMade = field;
    EXPECT_EQ(PickyNode::classInfo()->getInstanceCount(), start + 1);
    ASSERT_TRUE(Object::createInto(&field, PickyNode::classInfo()));
    EXPECT_NE(field, nullptr);
    // The two addresses are not compared, because the allocator may give the second object the
    // place of the first. The count of living objects settles it, and the old address only goes
    // into the message.
    EXPECT_EQ(PickyNode::alive, 1) << "the first instance was destroyed" << firstMade;
    EXPECT_EQ(PickyNode::classInfo()->getInstanceCount(), start + 1);
    EXPECT_TRUE(Object::releaseInto(&field));
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(PickyNode::classInfo()->getInstanceCount(), start);
    EXPECT_EQ(PickyNode::alive, 0);
    EXPECT_TRUE(Object::releaseInto(&field)) << "an empty field";
}

TEST(ObjectModel, CreateIntoFailuresLeaveTheFieldEmpty)
{
    PickyReset reset;
    int start = PickyNode::classInfo()->getInstanceCount();
    Object* field = nullptr;
    EXPECT_FALSE(Object::createInto(&field, AbstractTestNode::classInfo()));
    EXPECT_EQ(field, nullptr);
    EXPECT_FALSE(Object::createInto(&field, nullptr));
    EXPECT_EQ(field, nullptr);
    EXPECT_FALSE(Object::createInto(&field, ClassInfo::findClass("AbstractTestNode")));

    ASSERT_TRUE(Object::createInto(&field, PickyNode::classInfo()));
    PickyNode::initAnswer = false;
    // The field is filled this time. A refused init does not bring the old object back: both are
    // gone and the field is null, so callers must not count on keeping the previous one.
    EXPECT_FALSE(Object::createInto(&field, PickyNode::classInfo()));
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(PickyNode::alive, 0) << "the old object and the refused one are both gone";
    EXPECT_EQ(PickyNode::classInfo()->getInstanceCount(), start);
}

TEST(ObjectModel, TypedCreateIntoRefusesAnotherKind)
{
    Node* node = nullptr;
    // The overload for a typed field checks the kind first. Data is not a Node, so nothing may be
    // stored, and no Data instance may remain.
    EXPECT_FALSE(Object::createInto(&node, Data::classInfo()));
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(Data::classInfo()->getInstanceCount(), 0);
    ASSERT_TRUE(Object::createInto(&node, NameNode::classInfo()));
    EXPECT_TRUE(Object::releaseInto(&node));
}

TEST(ObjectModel, AnObjectThatMayNotBeDestroyedOnlyLeavesTheField)
{
    PickyReset reset;
    Object* field = nullptr;
    ASSERT_TRUE(Object::createInto(&field, PickyNode::classInfo()));
    // The release below empties the field even though the object lives on, so this pointer is the
    // only way left to reach it. Putting it back into the field allows a second release once
    // canDestroy agrees.
    Object* kept = field;
    PickyNode::destroyAnswer = false;
    EXPECT_FALSE(Object::releaseInto(&field));
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(PickyNode::alive, 1);
    PickyNode::destroyAnswer = true;
    field = kept;
    EXPECT_TRUE(Object::releaseInto(&field));
    EXPECT_EQ(PickyNode::alive, 0);
}

TEST(ObjectModel, CreateAndRegisterReleasesARefusedObject)
{
    PickyReset reset;
    TestSystem system;
    ASSERT_TRUE(system.init());
    int start = PickyNode::classInfo()->getInstanceCount();
    Object* field = nullptr;
    EXPECT_TRUE(Object::createAndRegister(&system, &field, PickyNode::classInfo()));
    EXPECT_TRUE(Object::releaseTree(&system, &field));
    PickyNode::registerAnswer = false;
    // The object is created and passes init before onRegister refuses it, so the call itself has
    // to undo the creation: field, living objects and instance count are all back where they were.
    EXPECT_FALSE(Object::createAndRegister(&system, &field, PickyNode::classInfo()));
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(PickyNode::alive, 0);
    EXPECT_EQ(PickyNode::classInfo()->getInstanceCount(), start);
}

TEST(ObjectModel, BaseOperationsAnswerTheirDefaults)
{
    Object* field = nullptr;
    ASSERT_TRUE(Object::createInto(&field, Node::classInfo()));
    EXPECT_EQ(field->getName(), nullptr);
    // A plain Node stores no name and says so by answering false, whereas NameNode below accepts
    // one, and null clears it again.
    EXPECT_FALSE(field->setName("x"));
    EXPECT_FALSE(field->isNamedReference());
    EXPECT_FALSE(field->isNameNode());
    EXPECT_TRUE(Object::releaseInto(&field));

    NameNode named;
    EXPECT_TRUE(named.setName("Title"));
    EXPECT_STREQ(named.getName(), "Title");
    EXPECT_TRUE(named.setName(nullptr));
    EXPECT_EQ(named.getName(), nullptr);
    EXPECT_TRUE(named.isNamedReference());
    EXPECT_TRUE(named.isNameNode());
    RuntimeObject::destroyObject(nullptr);
}
