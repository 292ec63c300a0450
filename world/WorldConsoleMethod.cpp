/*
 * Turns console texts into typed values for a member's body and its result back into text. A
 * WorldMethod describes itself to the console base class through declaration and joins its
 * object's list; execute then checks the argument count, wraps the call in a WorldCall and runs
 * the body. The body pulls its arguments through convert and leaves its answer through store, both
 * of which look the converter up by the declared type name.
 */
#include "world/WorldConsoleMethod.h"

#include <algorithm>

namespace vesk::tyr3::world
{
bool WorldCall::convert(i32 index, const std::type_info& type, void* value)
{
    const char* typeName = method.getArgumentType(index - 1);
    if (index < 1 || index > call.argumentCount || !typeName) return false;
    const io::ConsoleType* converter = io::findConsoleType(typeName);
    const std::string& text = call.argumentTexts[index - 1];
    // The type comparison guards the untyped write: read gets value only when the converter found
    // under the declared name has the very type the body asked for.
    if (!converter || *converter->type != type || !converter->read(text, value))
    {
        io::refuseArgument(call, method, index, text);
        return false;
    }
    return true;
}

const std::string& WorldCall::text(i32 index) const
{
    static const std::string none;
    return index >= 1 && index <= call.argumentCount ? call.argumentTexts[index - 1] : none;
}

void WorldCall::store(const std::type_info& type, const void* value)
{
    const io::ConsoleType* converter = io::findConsoleType(method.getReturnType());
    // Set even when no matching converter is found; the result is then an empty text.
    call.hasResult = true;
    call.result.clear();
    if (converter && *converter->type == type) converter->write(value, call.result);
}

io::ConsoleMemberDeclaration WorldMethod::declaration(const io::ConsoleObjectLink& object, const char* name,
                                                      io::ConsoleMethodKind kind, const char* resultType,
                                                      std::initializer_list<const char*> argumentTypes,
                                                      i32 minArguments, bool dynamic)
{
    io::ConsoleMemberDeclaration d;
    d.kind = kind;
    d.objectName = object.name();
    d.methodName = name;
    d.access = object.access();
    d.dynamic = dynamic;
    d.typeNames[0] = resultType;
    i32 slot = 1;
    // Slot 0 holds the result type, so arguments start at 1; types beyond MaxConsoleArguments are
    // dropped and not counted in declared.
    for (const char* type : argumentTypes)
        if (slot <= io::MaxConsoleArguments) d.typeNames[slot++] = type;
    const i32 declared = slot - 1;
    switch (kind)
    {
    case io::ConsoleMethodKind::Property:
        d.minArguments = 0;
        d.maxArguments = 1;
        break;
    case io::ConsoleMethodKind::ReadOnlyProperty:
        d.minArguments = d.maxArguments = 0;
        break;
    default:
        d.maxArguments = declared;
        // The default of -1 makes all declared arguments required: initGrid, with four types, gets
        // 4 and 4.
        d.minArguments = minArguments < 0 ? declared : std::min(minArguments, declared);
        break;
    }
    return d;
}

WorldMethod::WorldMethod(const io::ConsoleObjectLink& object, const char* name, io::ConsoleMethodKind kind,
                         const char* resultType, std::initializer_list<const char*> argumentTypes,
                         bool (*active)(), Body body, i32 minArguments)
    : ConsoleMethodBase(
          declaration(object, name, kind, resultType, argumentTypes, minArguments, active != nullptr)),
      active(active), body(body)
{
    object.list().push_back(this);
}

void WorldMethod::execute(io::ConsoleCall& call)
{
    if (call.argumentCount < getMinArguments() || call.argumentCount > getMaxArguments()) return;
    WorldCall c(call, *this);
    body(c);
}
} // namespace vesk::tyr3::world
