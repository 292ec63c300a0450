// The property stream: every class's describe hands its properties to a Stream, one typed
// operation per property, in a fixed order. The same list serves loading (input stream),
// saving (output stream) and releasing (ReleaseStream, below). Property names carry value
// hints and the marker " <do not edit>" for values the object keeps itself; the file
// streams store the values alone.
//
//   bool MyNode::describe(System* owner, Stream* s)
//   {
//       if (!Node::describe(owner, s)) return false;
//       return s->floatProperty(&speed, "Speed") && s->dataProperty(owner, &data, "Data");
//   }
#pragma once

#include "gui/core/Object.h"

#include <vector>

namespace vesk::quil
{
class Action;
class Data;
class Effect;
class Event;
class Function;
class Node;
class ObjectList;
class Style;
class Tree;
// Handles of the backend's pictures, fonts and sounds.
class Picture;
class Font;
class Sound;

// The allowed values of an enumerated property (0 ends the list) and their names.
using EnumValueAt = int (*)(int index);
using EnumNameOf = const char* (*)(int value);

class Stream : public RuntimeObject
{
public:
    // What a walk that only visits answers from its typed operations.
    virtual bool defaultAnswer() = 0;
    // Plain values.
    virtual bool ubyteProperty(u8* field, const char* name) = 0;
    virtual bool byteProperty(i8* field, const char* name) = 0;
    virtual bool ushortProperty(u16* field, const char* name) = 0;
    virtual bool shortProperty(i16* field, const char* name) = 0;
    virtual bool ulongProperty(u32* field, const char* name) = 0;
    virtual bool longProperty(i32* field, const char* name) = 0;
    virtual bool floatProperty(float* field, const char* name) = 0;
    virtual bool boolProperty(bool* field, const char* name) = 0;
    virtual bool intProperty(int* field, const char* name) = 0;
    // Heap texts owned by the object.
    virtual bool stringProperty(char** field, const char* name) = 0;
    virtual bool wstringProperty(char16_t** field, const char* name) = 0;
    virtual bool wcharProperty(char16_t* field, const char* name) = 0;
    // Handles the owner resolves by name.
    virtual bool pictureProperty(System* owner, Picture** field, const char* name) = 0;
    virtual bool fontProperty(System* owner, Font** field, const char* name) = 0;
    virtual bool soundProperty(System* owner, Sound** field, const char* name) = 0;
    // A list of references that reads, writes and releases its own items.
    virtual bool listProperty(System* owner, ObjectList* field, const char* name) = 0;
    // An integer out of a list of named values.
    virtual bool enumProperty(int* field, EnumValueAt valueAt, EnumNameOf nameOf, const char* name) = 0;
    // An owning or naming reference to an object of the required class (null: any Object).
    virtual bool objectProperty(System* owner, Object** field, const char* name,
                                const ClassInfo* required) = 0;
    // References of the framework's kinds; a null class stands for the kind's base class.
    virtual bool eventProperty(System* owner, Event** field, const char* name,
                               const ClassInfo* required = nullptr);
    virtual bool actionProperty(System* owner, Action** field, const char* name,
                                const ClassInfo* required = nullptr);
    virtual bool dataProperty(System* owner, Data** field, const char* name,
                              const ClassInfo* required = nullptr);
    virtual bool effectProperty(System* owner, Effect** field, const char* name,
                                const ClassInfo* required = nullptr);
    virtual bool functionProperty(System* owner, Function** field, const char* name,
                                  const ClassInfo* required = nullptr);
    virtual bool nodeProperty(System* owner, Node** field, const char* name,
                              const ClassInfo* required = nullptr);
    virtual bool styleProperty(System* owner, Style** field, const char* name,
                               const ClassInfo* required = nullptr);
    virtual bool treeProperty(System* owner, Tree** field, const char* name,
                              const ClassInfo* required = nullptr);
    // A node drawn inside the object, and the sibling link; both are node references.
    virtual bool childNodeProperty(System* owner, Node** field, const char* name,
                                   const ClassInfo* required = nullptr);
    virtual bool nextNodeProperty(System* owner, Node** field, const char* name,
                                  const ClassInfo* required = nullptr);
    // Releases the referenced object (releaseInto).
    virtual bool releaseObject(Object** field);

protected:
    // objectProperty on a typed field; an object that is not a T after the call is released
    // with a log line and the field left empty.
    template <class T>
    bool typedReference(System* owner, T** field, const char* name, const ClassInfo* required);
};

// The stream of the release walk: typed operations do nothing and answer true; references
// release the unnamed objects they hold (and, with descend on, walk into named ones too).
class ReleaseStream : public Stream
{
public:
    explicit ReleaseStream(bool descendIntoNamed) : descendIntoNamed(descendIntoNamed) {}

    bool defaultAnswer() override;
    bool ubyteProperty(u8* field, const char* name) override;
    bool byteProperty(i8* field, const char* name) override;
    bool ushortProperty(u16* field, const char* name) override;
    bool shortProperty(i16* field, const char* name) override;
    bool ulongProperty(u32* field, const char* name) override;
    bool longProperty(i32* field, const char* name) override;
    bool floatProperty(float* field, const char* name) override;
    bool boolProperty(bool* field, const char* name) override;
    bool intProperty(int* field, const char* name) override;
    bool stringProperty(char** field, const char* name) override;
    bool wstringProperty(char16_t** field, const char* name) override;
    bool wcharProperty(char16_t* field, const char* name) override;
    bool pictureProperty(System* owner, Picture** field, const char* name) override;
    bool fontProperty(System* owner, Font** field, const char* name) override;
    bool soundProperty(System* owner, Sound** field, const char* name) override;
    bool listProperty(System* owner, ObjectList* field, const char* name) override;
    bool enumProperty(int* field, EnumValueAt valueAt, EnumNameOf nameOf, const char* name) override;
    bool objectProperty(System* owner, Object** field, const char* name, const ClassInfo* required) override;

private:
    bool descendIntoNamed;
    // Named objects already walked into: a cycle of named references ends there.
    std::vector<Object*> walkedNamed;
};
} // namespace vesk::quil
