// The descriptor behind every member of the world console front. A member is one
// function over a WorldCall, which converts the argument texts by their declared type
// names and refuses the call (with a log line) when a text does not convert, so that a
// script line such as "Object.isVisible true" changes nothing instead of acting on a
// made-up value.
//
//   KV_CONSOLE_OBJECT(objectFront, worldConsoleMethods, "Object", ConsoleAccess::Full);
//   const WorldMethod nameMember(objectFront, "name", Property, {"std::string"}, &hasActiveObject,
//                                [](WorldCall& c) { ... });
#pragma once

#include "console/ConsoleMethod.h"
#include "console/ConsoleTypes.h"
#include "foundation/Log.h"

#include <initializer_list>
#include <string>
#include <typeinfo>

namespace vesk::tyr3::world
{
class WorldMethod;

class WorldCall
{
public:
    WorldCall(io::ConsoleCall& call, WorldMethod& method) : call(call), method(method) {}

    i32 count() const { return call.argumentCount; }
    // Converts argument index (from 1); false and a log line when it does not convert.
    template <class T> bool arg(i32 index, T& value) { return convert(index, typeid(T), &value); }
    // The text of argument index (from 1) as given; empty beyond the last.
    const std::string& text(i32 index) const;
    // Stores the result in the form of the member's result type.
    template <class T> void result(const T& value) { store(typeid(T), &value); }

private:
    bool convert(i32 index, const std::type_info& type, void* value);
    void store(const std::type_info& type, const void* value);

    io::ConsoleCall& call;
    WorldMethod& method;
};

class WorldMethod final : public io::ConsoleMethodBase
{
public:
    using Body = void (*)(WorldCall&);

    // kind Property: 0 or 1 argument of type argumentTypes[0], result of the same type;
    // ReadOnlyProperty: no argument; Method: minArguments to the number of types.
    WorldMethod(const io::ConsoleObjectLink& object, const char* name, io::ConsoleMethodKind kind,
                const char* resultType, std::initializer_list<const char*> argumentTypes, bool (*active)(),
                Body body, i32 minArguments = -1);

protected:
    bool checkActive() override { return !active || active(); }
    void execute(io::ConsoleCall& call) override;

private:
    friend class WorldCall;
    static io::ConsoleMemberDeclaration declaration(const io::ConsoleObjectLink& object, const char* name,
                                                    io::ConsoleMethodKind kind, const char* resultType,
                                                    std::initializer_list<const char*> argumentTypes,
                                                    i32 minArguments, bool dynamic);

    bool (*active)();
    Body body;
};
} // namespace vesk::tyr3::world
