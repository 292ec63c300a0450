/*
 * Checks how a ClassRegistry turns class ids and names into objects, using small reference-counted
 * classes that count their live instances. Each fixture test fills a fresh registry from static
 * class lists wrapped in a StandardClassModule, asks it for objects and releases what it gets. The
 * fixture's destructor then releases the registry and expects no live object and empty singleton
 * slots, so a forgotten release shows up there. The last test uses the program-wide registry
 * instead and takes its module out again itself.
 */
#include "foundation/ClassRegistry.h"
#include "foundation/fixture/RegisteredWidget.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using testsupport::LogCapture;

namespace
{
// Live instances of all Alpha<Kind> classes together. The fixture sets it to 0 before each test.
int aliveCount = 0;

struct IAlpha : IBase
{
    static constexpr u32 IID = 5001;
    virtual int kind() const = 0;
};
struct IBeta : IBase
{
    static constexpr u32 IID = 5002;
    virtual int beta() const = 0;
};

// Answers IAlpha and IBeta from one object, each through its own IBase sub-object.
template <int Kind> class Alpha : public RefCounted<IAlpha, IBeta>
{
public:
    Alpha() { ++aliveCount; }
    ~Alpha() override { --aliveCount; }
    // Hands out the pointer without adding a reference. The casts are needed because IAlpha and
    // IBeta sit at different addresses in the object and each brings its own IBase, so a plain
    // conversion to IBase* would be ambiguous. IBase itself is answered through IAlpha.
    IBase* queryInterface(u32 id) override
    {
        if (id == IBase::IID || id == IAlpha::IID) return static_cast<IAlpha*>(this);
        if (id == IBeta::IID) return static_cast<IBeta*>(this);
        return nullptr;
    }
    int kind() const override { return Kind; }
    // Ten times kind(), so Alpha<2> answers 2 and 20 and a test can tell which interface it
    // reached.
    int beta() const override { return Kind * 10; }
};

ModuleClassList& firstClasses()
{
    static ModuleClassList list{{{100, "vesk.tyr3.MemoryPool.Standard", &createClass<Alpha<1>>},
                                 {101, "vesk.test.Other", &createClass<Alpha<2>>}},
                                {}};
    return list;
}

ModuleClassList& duplicateClasses()
{
    // Three cases against firstClasses(): id 100 is taken, the name of 102 differs from that of
    // 101 only in case, and 103 is new in both.
    static ModuleClassList list{{{100, "vesk.test.SameId", &createClass<Alpha<3>>},
                                 {102, "VESK.TEST.OTHER", &createClass<Alpha<4>>},
                                 {103, "vesk.test.Fresh", &createClass<Alpha<5>>}},
                                {}};
    return list;
}

// The registry writes these slots through the addresses in singletonClasses(). They outlive each
// test, so they must be null again once the registry is gone.
IBase* singletonA = nullptr;
IBase* singletonB = nullptr;

ModuleClassList& singletonClasses()
{
    // "Bravo" is listed before "Alpha", so the list order differs from the name order. An entry
    // holds the name, the slot, the interface id and the class id to use until setSingletonClass
    // changes it.
    static ModuleClassList list{{{200, "vesk.test.SingleA", &createClass<Alpha<6>>},
                                 {201, "vesk.test.SingleB", &createClass<Alpha<7>>}},
                                {{"Bravo", &singletonB, IAlpha::IID, 201}, {"Alpha", &singletonA, IAlpha::IID, 200}}};
    return list;
}

// The fixture does not reset this; a test that reads it sets it to 0 first.
int initCalls = 0;
bool countInit()
{
    ++initCalls;
    return true;
}

class ClassRegistryTest : public testing::Test
{
protected:
    ClassRegistryTest() { aliveCount = 0; }
    ~ClassRegistryTest() override
    {
        // The release has to come before the checks, because it is what gives up the singletons
        // and clears their slots.
        registry->release();
        EXPECT_EQ(aliveCount, 0);
        EXPECT_EQ(singletonA, nullptr);
        EXPECT_EQ(singletonB, nullptr);
    }
    // The returned pointer carries no reference of its own. It is valid only while the registry
    // keeps the module, so a test that unregisters it must call addRef() first.
    ClassModule* makeModule(ModuleClassList& list)
    {
        auto* m = new StandardClassModule(list, &countInit);
        registry->registerModule(m);
        m->release(); // the registry holds its own reference
        return m;
    }
    // Answers -1 for null, so a failed creation shows up as a wrong kind and not as a crash.
    int kindOf(IBase* p) { return p ? interfaceCast<IAlpha>(p)->kind() : -1; }

    LogCapture capture;
    // Owned through the one reference from new. A test may release it early if it puts another
    // registry in its place for the destructor.
    ClassRegistry* registry = new ClassRegistry;
};
} // namespace

TEST_F(ClassRegistryTest, CreatesByIdNameAndDefault)
{
    makeModule(firstClasses());
    IAlpha* a = registry->create<IAlpha>(100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind(), 1);
    EXPECT_EQ(aliveCount, 1);
    // release() returns the count that is left, so 0 shows that the caller held the only
    // reference.
    EXPECT_EQ(a->release(), 0u);

    IBase* b = registry->createInstanceByName("VESK.TYR3.MEMORYPOOL.STANDARD", IAlpha::IID);
    EXPECT_EQ(kindOf(b), 1);
    b->release();

    // There is no default until one is set. The second call for the same interface replaces the
    // first, so class 101, an Alpha<2>, is created.
    EXPECT_EQ(registry->createDefaultInstance(IAlpha::IID), nullptr);
    registry->setDefaultClass(IAlpha::IID, 100);
    registry->setDefaultClass(IAlpha::IID, 101);
    u32 id = 0;
    ASSERT_TRUE(registry->getDefaultClass(IAlpha::IID, id));
    EXPECT_EQ(id, 101u);
    IAlpha* d = registry->createDefault<IAlpha>();
    EXPECT_EQ(d->kind(), 2);
    d->release();
    // Defaults are kept per interface: IBeta has none, although class 101 answers it too.
    EXPECT_FALSE(registry->getDefaultClass(IBeta::IID, id));
}

TEST_F(ClassRegistryTest, SecondInterfaceIsASubObjectOfTheSameObject)
{
    makeModule(firstClasses());
    IBeta* b = registry->create<IBeta>(101);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->beta(), 20);
    IAlpha* a = queryInterfaceAs<IAlpha>(b);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind(), 2);
    EXPECT_EQ(b->addRef(), 2u); // queryInterface added no reference
    // Both pointers work on one count: it falls from 2 to 1 through a and from 1 to 0 through b.
    EXPECT_EQ(a->release(), 1u);
    EXPECT_EQ(b->release(), 0u);
}

TEST_F(ClassRegistryTest, UnknownClassOrInterfaceGivesNullAndNoObject)
{
    makeModule(firstClasses());
    EXPECT_EQ(registry->createInstance(999, IAlpha::IID), nullptr);
    EXPECT_EQ(registry->createInstanceByName("vesk.test.Missing", IAlpha::IID), nullptr);
    // The class is known but does not answer this interface. Whether or not an object is built to
    // find that out, none may be left over.
    EXPECT_EQ(registry->createInstance(100, 424242), nullptr);
    EXPECT_EQ(aliveCount, 0);
    // Aggregation is not supported: any outer object gives null.
    EXPECT_EQ(registry->createInstance(100, IAlpha::IID, registry), nullptr);
    EXPECT_TRUE(capture.messages().empty());
}

TEST_F(ClassRegistryTest, DuplicateIdsAndNamesAreLoggedAndRefused)
{
    makeModule(firstClasses());
    makeModule(duplicateClasses());
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Duplicate registration of class id 100",
                                                          "Duplicate registration of class name \"VESK.TEST.OTHER\""}));
    IBase* p = registry->createInstance(100, IAlpha::IID);
    EXPECT_EQ(kindOf(p), 1); // the first module's creator stays in force
    p->release();
    u32 id = 0;
    // A refused entry leaves nothing behind: its name finds no id and its id finds no name. The
    // valid entry 103 from the same list is still taken.
    EXPECT_FALSE(registry->getClassId("vesk.test.SameId", id));
    ASSERT_TRUE(registry->getClassId("vesk.test.other", id));
    EXPECT_EQ(id, 101u);
    EXPECT_EQ(registry->createInstance(102, IAlpha::IID), nullptr);
    p = registry->createInstance(103, IAlpha::IID);
    EXPECT_EQ(kindOf(p), 5);
    p->release();
    std::string name;
    ASSERT_TRUE(registry->getClassName(103, name));
    EXPECT_EQ(name, "vesk.test.Fresh");
    EXPECT_FALSE(registry->getClassName(102, name));
}

TEST_F(ClassRegistryTest, NullAndUnknownModulesChangeNothing)
{
    registry->registerModule(nullptr);
    auto* stranger = new StandardClassModule(firstClasses());
    // The registry never took a reference to this module, so it must not give one back; the count
    // stays at 1 and the release below reaches 0.
    registry->unregisterModule(stranger);
    EXPECT_EQ(stranger->release(), 0u);
    ClassModule* m = makeModule(firstClasses());
    // Keeps the module alive past unregisterModule, so that its count can still be read.
    m->addRef();
    registry->unregisterModule(m);
    EXPECT_EQ(m->release(), 0u); // the registry gave its reference back
    // Classes stay registered after their module leaves.
    IBase* p = registry->createInstance(100, IAlpha::IID);
    EXPECT_EQ(kindOf(p), 1);
    p->release();
    EXPECT_FALSE(registry->reservedOperation(1, 2));
}

TEST_F(ClassRegistryTest, ModuleHooksAndInterfaces)
{
    initCalls = 0;
    ClassModule* m = makeModule(firstClasses());
    // Runs the function given to the constructor. The count of 1 also shows that registering alone
    // did not call it.
    EXPECT_TRUE(m->init());
    EXPECT_EQ(initCalls, 1);
    EXPECT_TRUE(m->shutdown());
    for (u32 id : {1u, 40000u, 40003u}) EXPECT_EQ(m->queryInterface(id), m);
    EXPECT_EQ(m->queryInterface(40004), nullptr);
    EXPECT_EQ(registry->queryInterface(40004), registry);
    EXPECT_EQ(registry->queryInterface(40003), nullptr);
}

TEST_F(ClassRegistryTest, SingletonsAreCreatedInNameOrderAndReplaced)
{
    makeModule(singletonClasses());
    EXPECT_FALSE(registry->setSingletonClass("alpha", 201)); // names match with regard to case
    EXPECT_TRUE(registry->setSingletonClass("Alpha", 201)); // only recorded before createSingletons
    EXPECT_EQ(singletonA, nullptr);

    registry->createSingletons();
    // The recorded change gives "Alpha" class 201, an Alpha<7>, in place of the listed 200.
    // "Bravo" had 201 from the start.
    EXPECT_EQ(kindOf(singletonA), 7);
    EXPECT_EQ(kindOf(singletonB), 7);
    EXPECT_EQ(aliveCount, 2);

    EXPECT_TRUE(registry->setSingletonClass("Alpha", 200)); // re-created at once
    EXPECT_EQ(kindOf(singletonA), 6);
    EXPECT_EQ(aliveCount, 2);

    registry->createSingletons(); // each old instance released before the new one is stored
    EXPECT_EQ(aliveCount, 2);

    // The result is true because the singleton's name is known. The old instance is released all
    // the same, so the count falls from 2 to 1.
    EXPECT_TRUE(registry->setSingletonClass("Bravo", 999)); // an unknown class leaves null
    EXPECT_EQ(singletonB, nullptr);
    EXPECT_EQ(aliveCount, 1);
}

TEST_F(ClassRegistryTest, LaterSingletonRegistrationWins)
{
    makeModule(singletonClasses());
    // Static like the list below, which keeps its address.
    static IBase* other = nullptr;
    static ModuleClassList again{{}, {{"Alpha", &other, IAlpha::IID, 201}}};
    makeModule(again);
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"Singleton \"Alpha\" allready exists in another module!"}));
    registry->createSingletons();
    // The later entry took over the name, so the slot of the first one is never filled.
    EXPECT_EQ(singletonA, nullptr);
    EXPECT_EQ(kindOf(other), 7);
    // Released early to see the slot cleared; the new registry is there for the fixture's
    // destructor to release.
    registry->release();
    registry = new ClassRegistry;
    EXPECT_EQ(other, nullptr);
    singletonB = nullptr;
}

TEST(ClassRegistryLinking, StaticRegistrationFromAnotherLibrary)
{
    // The program's registry, with the module that the fixture library's static
    // initialiser filled.
    auto* module = new StandardClassModule(fixture::widgetClasses());
    classRegistry().registerModule(module);
    module->release();
    auto* w = classRegistry().create<fixture::IWidget>("VESK.TEST.WIDGET.STANDARD");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->answer(), 42);
    w->release();
    // This registry lives on after the test, so the module is taken out again.
    classRegistry().unregisterModule(module);
}
