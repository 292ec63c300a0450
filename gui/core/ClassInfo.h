// Class records of the GUI framework. Every framework class (and every game GUI class)
// has one ClassInfo, built by the class's record function on first use and linked into one
// process-wide list kept in ascending order of short names ("Node" for "vesk::quil::Node").
// Files name classes by their full name; findClass also accepts the short name.
//
//   class TextNode : public Node { QUIL_CLASS(TextNode) ... };          // in the header
//   QUIL_IMPLEMENT_CLASS(TextNode, "vesk::quil::TextNode", Node, quilCreate<TextNode>)
//
// The implement macro also keeps a static initialiser that builds the record at program
// start, so every linked class is listed before any file is loaded; no order between
// translation units is assumed (a record asks for its parent's record through a function).
#pragma once

#include "gui/core/QuilMemory.h"

#include <new>

namespace vesk::quil
{
class RuntimeObject;

class ClassInfo
{
public:
    using ParentFunction = ClassInfo* (*)();
    using Creator = RuntimeObject* (*)();

    // Links the record into the class list; the name text is kept, not copied.
    explicit ClassInfo(const char* fullName);
    // Unlinks the record (at program exit).
    virtual ~ClassInfo();

    // The parent class's record; null for the root.
    virtual ClassInfo* getParent() const = 0;
    // A new instance made with the default constructor; null for classes that cannot stand alone.
    virtual RuntimeObject* create() const = 0;
    // One line that describes the class, or null.
    virtual const char* getDescription() const { return nullptr; }
    // The class's live-instance counter.
    virtual void incInstanceCount() = 0;
    virtual void decInstanceCount() = 0;
    virtual int getInstanceCount() const = 0;
    // Bytes of one instance.
    virtual u32 getInstanceSize() const = 0;

    const char* getName() const { return fullName; }
    const char* getShortName() const { return fullName + shortNameOffset; }
    ClassInfo* getNext() const { return next; }

    // True for a null base, the class itself and every ancestor.
    bool isKindOf(const ClassInfo* base) const;

    // Exact full name first, then the first short name in list order; null when neither.
    static ClassInfo* findClass(const char* name);
    // Head of the class list (null before any record exists).
    static ClassInfo* first();

private:
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    const char* fullName;
    u32 shortNameOffset = 0;
    ClassInfo* next = nullptr;
};

// The record of class T.
template <class T> class ClassRecord final : public ClassInfo
{
public:
    ClassRecord(const char* fullName, ParentFunction parent, Creator creator,
                const char* description = nullptr)
        : ClassInfo(fullName), parent(parent), creator(creator), description(description)
    {
    }
    ClassInfo* getParent() const override { return parent ? parent() : nullptr; }
    RuntimeObject* create() const override { return creator ? creator() : nullptr; }
    const char* getDescription() const override { return description; }
    void incInstanceCount() override { ++instances; }
    void decInstanceCount() override { --instances; }
    int getInstanceCount() const override { return instances; }
    u32 getInstanceSize() const override { return u32(sizeof(T)); }

private:
    ParentFunction parent;
    Creator creator;
    const char* description;
    int instances = 0;
};

// The creator function of a class that can stand alone.
template <class T> RuntimeObject* quilCreate()
{
    return new (std::nothrow) T();
}
} // namespace vesk::quil

// In the class body: the record function and the two operations every class overrides.
#define QUIL_CLASS(Type)                                                                                     \
public:                                                                                                      \
    static ::vesk::quil::ClassInfo* classInfo();                                                             \
    ::vesk::quil::ClassInfo* getClassInfo() const override;                                                  \
    ::vesk::quil::u32 getSize() const override                                                               \
    {                                                                                                        \
        return ::vesk::quil::u32(sizeof(Type));                                                              \
    }

// In the class's source, inside its namespace. Creator is quilCreate<Type> or nullptr.
#define QUIL_IMPLEMENT_CLASS_DESCRIBED(Type, FullName, Parent, Creator, Description)                         \
    ::vesk::quil::ClassInfo* Type::classInfo()                                                               \
    {                                                                                                        \
        static ::vesk::quil::ClassRecord<Type> record(FullName, &Parent::classInfo, Creator, Description);   \
        return &record;                                                                                      \
    }                                                                                                        \
    ::vesk::quil::ClassInfo* Type::getClassInfo() const                                                      \
    {                                                                                                        \
        return classInfo();                                                                                  \
    }                                                                                                        \
    namespace                                                                                                \
    {                                                                                                        \
    [[maybe_unused]] ::vesk::quil::ClassInfo* const quilRecordAtStart##Type = Type::classInfo();             \
    }

#define QUIL_IMPLEMENT_CLASS(Type, FullName, Parent, Creator)                                                \
    QUIL_IMPLEMENT_CLASS_DESCRIBED(Type, FullName, Parent, Creator, nullptr)
