/*
 * Tests a single object template: its flags, class casts, attachments, shared reference count,
 * precaching and printed script. Templates are created through the manager, which owns them, so an
 * attachment's count falls when the manager removes its template. The printed text is read back
 * from a memory stream, and precaching is followed through the object manager, where the object
 * made stays until removals are processed.
 */
#include "WorldTestSupport.h"

#include "foundation/IBase.h"
#include "io/MemoryStream.h"
#include "world/IObject.h"

#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::TestBoxClassId;

namespace
{
class Counted final : public RefCounted<IBase>
{
public:
    // Answers one interface id, so asking for an attachment under another id gives null.
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID ? this : nullptr; }
};

class ObjectTemplateTest : public worldtest::WorldFixture
{
protected:
    IObjectTemplate* create(const std::string& type, const std::string& name)
    {
        return templates().createTemplateByTypeName(type, name);
    }
};

std::string streamText(io::MemoryStream* s)
{
    return std::string(reinterpret_cast<const char*>(s->getBuffer()), s->getSize());
}

TEST_F(ObjectTemplateTest, FlagsClearABitGivenInBothMasks)
{
    IObjectTemplate* t = create("TestBox", "crate");
    ASSERT_NE(t, nullptr);
    t->setFlags(0x01, 0);
    // Bits are set first and cleared after: 0x01 | 0x21 = 0x21, and without 0x01 that leaves 0x20.
    // Objects treat a bit given in both masks differently and toggle it.
    t->setFlags(0x21, 0x01);
    EXPECT_EQ(t->getFlags(), 0x20u);
}

TEST_F(ObjectTemplateTest, CastToAnswersOwnClassAndBaseOnly)
{
    IObjectTemplate* t = create("TestBox", "crate");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->castTo(TestBoxClassId), t);
    EXPECT_EQ(t->castTo(TemplateClassId::ObjectTemplateBase), t);
    EXPECT_EQ(t->castTo(TemplateClassId::Bundle), nullptr);
    // The manager's exact test differs from castTo for a base class id.
    EXPECT_EQ(templates().castTemplate(t, TemplateClassId::ObjectTemplateBase), nullptr);
    EXPECT_EQ(templates().castTemplate(t, TestBoxClassId), t);
}

TEST_F(ObjectTemplateTest, AttachmentReplacesAndReleasesTheEarlierObject)
{
    auto* a = new Counted;
    auto* b = new Counted;
    b->addRef(); // the test's own reference outlives the template
    a->addRef();
    {
        IObjectTemplate* t = create("TestBox", "crate");
        ASSERT_NE(t, nullptr);
        t->setAttachment(7, a);
        // One reference from creation, one added above and one held by the template make 3.
        EXPECT_EQ(a->getRefCount(), 3u);
        t->setAttachment(7, a); // same object: no change
        EXPECT_EQ(a->getRefCount(), 3u);
        t->setAttachment(7, b);
        // Replacing the attachment gives the template's reference to the earlier object back, so a
        // falls from 3 to 2.
        EXPECT_EQ(a->getRefCount(), 2u);
        EXPECT_EQ(b->getRefCount(), 3u);
        EXPECT_EQ(t->getAttachment(7, IBase::IID), b);
        EXPECT_EQ(t->getAttachment(8, IBase::IID), nullptr);
        EXPECT_EQ(t->getAttachment(7, 12345), nullptr);
        t->setAttachment(9, nullptr);
        EXPECT_EQ(t->getAttachment(9, IBase::IID), nullptr);
        templates().removeTemplate(t); // destroys it
    }
    // Destroying the template dropped its reference to b, from 3 to 2.
    EXPECT_EQ(b->getRefCount(), 2u);
    // Two references remain on each object, the one from creation and the added one, so each needs
    // two releases.
    a->release();
    a->release();
    b->release();
    b->release();
}

TEST_F(ObjectTemplateTest, ScriptWriterSharesTheTemplateCount)
{
    auto* t = static_cast<ObjectTemplate*>(create("TestBox", "crate"));
    ASSERT_NE(t, nullptr);
    auto* writer = interfaceCast<IConScriptWriter>(t->queryInterface(IConScriptWriter::IID));
    ASSERT_NE(writer, nullptr);
    // Asking for the writer adds no reference, so there is none to give back for it.
    EXPECT_EQ(t->getRefCount(), 1u);
    writer->addRef();
    // The writer has no count of its own: a reference taken on it keeps the template alive.
    EXPECT_EQ(t->getRefCount(), 2u);
    EXPECT_EQ(writer->queryInterface(IObjectTemplate::IID), static_cast<IBase*>(t));
    writer->release();
    EXPECT_EQ(t->queryInterface(99), nullptr);
}

TEST_F(ObjectTemplateTest, PrecacheMakesOneRemovedObjectOnce)
{
    IObjectTemplate* t = create("TestBox", "crate");
    ASSERT_NE(t, nullptr);
    const std::size_t before = manager().getObjects()->size();
    t->precacheObject();
    EXPECT_TRUE(t->getFlags() & TemplateFlags::TemplateHasBeenUsed);
    ASSERT_EQ(manager().getObjects()->size(), before + 1);
    // New objects take rising ids, so the last entry is the one just made.
    IObject* made = manager().getObjects()->rbegin()->second;
    // The object is only marked and queued at this point; it leaves the manager's list when
    // removals are processed below.
    EXPECT_TRUE(made->isRemoved());
    EXPECT_TRUE(made->flags & ObjectFlags::IsDisabled);
    t->precacheObject(); // used already: nothing
    EXPECT_EQ(manager().getObjects()->size(), before + 1);
    manager().processRemovals();
    EXPECT_EQ(manager().getObjects()->size(), before);
}

TEST_F(ObjectTemplateTest, PrintScriptWritesTheHeaderLines)
{
    IObjectTemplate* t = create("TestBox", "crate");
    ASSERT_NE(t, nullptr);
    static_cast<ObjectTemplate*>(t)->setNetworkableInfo("CrateInfo");
    // Used and precache bits are never written; the others in their fixed order.
    t->setFlags(0x7f, 0);
    io::MemoryStream* out = io::newMemoryStream();
    ASSERT_NE(out, nullptr);
    auto* writer = interfaceCast<IConScriptWriter>(t->queryInterface(IConScriptWriter::IID));
    EXPECT_TRUE(writer->printScript(out));
    // 0x7f sets seven bits; two of them are left out, so five flag lines follow the two header
    // lines.
    EXPECT_EQ(streamText(out), "ObjectTemplate.create TestBox crate\n"
                               "ObjectTemplate.setNetworkableInfo CrateInfo\n"
                               "ObjectTemplate.saveInSeparateFile 1\n"
                               "ObjectTemplate.createNotInGrid 1\n"
                               "ObjectTemplate.createInvisible 1\n"
                               "ObjectTemplate.createVisibleInEditor 1\n"
                               "ObjectTemplate.isNotSaveable 1\n");
    out->release();
    // Without a stream the writer reports failure instead of writing.
    EXPECT_FALSE(writer->printScript(nullptr));
}
} // namespace
