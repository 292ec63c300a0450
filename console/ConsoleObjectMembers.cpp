// The "Console" console object: settings of the current console, script runs, variable
// and constant listings, script keys and questions about other console members.
#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "console/CoreConsoleMembers.h"
#include "console/IConsole.h"

#include "foundation/StringHelpers.h"

namespace vesk::tyr3::io
{
// The list is allocated once and not deleted, so references to it stay valid through static
// destruction.
KV_CONSOLE_METHOD_LIST(coreConsoleMethods)

namespace
{
// Answered as an ordinary result, not as a refusal, so wasRefused stays false and a script has to
// compare the text.
const char* const InvalidMember = "ERROR: Objectname or/and functionname are invalide";

// Looks the pointer up on each call, so the members follow a change of the current console.
// currentConsole must be set before any of them runs.
IConsole& console()
{
    return *currentConsole;
}

std::string getWorkingPath()
{
    return console().getWorkingPath();
}
void setWorkingPath(const std::string& path)
{
    console().setWorkingPath(path);
}

// Answers whether run succeeded, as "1" or "0". The text the script leaves in result is dropped.
std::string runScriptFile(const std::string& file, const std::string& a1, const std::string& a2,
                          const std::string& a3, const std::string& a4)
{
    ScriptArguments arguments{a1, a2, a3, a4};
    std::string result;
    return console().run(file, arguments, result) ? "1" : "0";
}

// The default prefix depends on the count, not on prefix being empty, so an empty prefix given
// explicitly is passed on unchanged.
std::string listVariables(ConsoleArgCount count, const std::string& prefix)
{
    return console().listVariables(count.count == 0 ? std::string("v_") : prefix);
}
std::string listConstants(ConsoleArgCount count, const std::string& prefix)
{
    return console().listConstants(count.count == 0 ? std::string("c_") : prefix);
}

// Joins the type names with single spaces and no trailing one. A member without arguments gives an
// empty text, which differs from InvalidMember.
std::string argumentTypes(const std::string& object, const std::string& member)
{
    ConsoleMethod* method = consoleRegistry().findMethod(object, member);
    if (!method) return InvalidMember;
    std::string text;
    for (i32 i = 0; i < method->getMaxArguments(); ++i)
    {
        if (i) text += ' ';
        const char* type = method->getArgumentType(i);
        // An unnamed type adds nothing, but its separator stays: with the second of three missing,
        // two spaces stand between the others.
        text += type ? type : "";
    }
    return text;
}

std::string returnType(const std::string& object, const std::string& member)
{
    ConsoleMethod* method = consoleRegistry().findMethod(object, member);
    if (!method) return InvalidMember;
    const char* type = method->getReturnType();
    // ConsoleMethodBase already answers "void" for a missing name; the check covers other
    // ConsoleMethod implementations.
    return type ? type : "void";
}

// Returns text rather than bool because there are three answers: "1", "0" and InvalidMember.
std::string isDynamic(const std::string& object, const std::string& member)
{
    ConsoleMethod* method = consoleRegistry().findMethod(object, member);
    if (!method) return InvalidMember;
    return method->isDynamic() ? "1" : "0";
}

// Walks the whole registry and ends each name with a newline, the last included. An unknown object
// gives an empty text, not InvalidMember. isActive is asked before the name is compared, so it
// runs for members of other objects too.
std::string activeMethods(const std::string& object)
{
    std::string text;
    for (ConsoleMethod* method : consoleRegistry().getMethodList())
        if (method->isActive() && equalsNoCase(method->getObjectName(), object))
            text += std::string(method->getMethodName()) + "\n";
    return text;
}

i32 getMaxLineSize()
{
    return console().getMaxLineSize();
}
void setMaxLineSize(i32 size)
{
    console().setMaxLineSize(size);
}
// The console member works in i32, so the getter and setter of both history sizes convert at this
// boundary; 200 passes unchanged either way.
i32 getMaxHistorySize()
{
    return i32(console().getMaxHistorySize());
}
void setMaxHistorySize(i32 size)
{
    console().setMaxHistorySize(u32(size));
}
i32 getMaxCommandHistorySize()
{
    return i32(console().getMaxCommandHistorySize());
}
void setMaxCommandHistorySize(i32 size)
{
    console().setMaxCommandHistorySize(u32(size));
}

// Announced as named, the object keeps its capital "Console" and its link reports dynamic() as
// false. The registrations below refer to consoleObject, so this line has to come first.
KV_CONSOLE_OBJECT_AS_NAMED(consoleObject, coreConsoleMethods, "Console", ConsoleAccess::Full);
KV_CONSOLE_PROPERTY(consoleObject, "workingPath", &getWorkingPath, &setWorkingPath);
// Only the file is required; a1 to a4 may be left out.
KV_CONSOLE_METHOD(consoleObject, "run", &runScriptFile, {.minArguments = 1});
// The lambdas capture nothing and call console() on each use, so no console pointer is held from
// static initialisation.
KV_CONSOLE_PROPERTY(
    consoleObject, "echo", [] { return console().getEcho(); }, [](bool on) { console().setEcho(on); });
KV_CONSOLE_PROPERTY(
    consoleObject, "echoErrors", [] { return console().getEchoErrors(); },
    [](bool on) { console().setEchoErrors(on); });
// A minimum of 0 admits the call without a prefix, the case in which listVariables falls back to
// "v_" and listConstants to "c_".
KV_CONSOLE_METHOD(consoleObject, "listVariables", &listVariables, {.minArguments = 0});
KV_CONSOLE_METHOD(consoleObject, "listConstants", &listConstants, {.minArguments = 0});
KV_CONSOLE_METHOD(consoleObject, "bindKeyToConsoleScript",
                  [](i32 index, const std::string& file)
                  { return console().bindKeyToConsoleScript(index, file); });
// The quoted name is what scripts use, and it may differ from the C++ function's. Renaming the
// function changes nothing for them; changing the string does.
KV_CONSOLE_METHOD(consoleObject, "getArgumentTypes", &argumentTypes);
KV_CONSOLE_METHOD(consoleObject, "getReturnType", &returnType);
KV_CONSOLE_METHOD(consoleObject, "isDynamic", &isDynamic);
KV_CONSOLE_METHOD(consoleObject, "getActiveMethods", &activeMethods);
KV_CONSOLE_PROPERTY(consoleObject, "maxLineSize", &getMaxLineSize, &setMaxLineSize);
KV_CONSOLE_PROPERTY(consoleObject, "maxHistorySize", &getMaxHistorySize, &setMaxHistorySize);
KV_CONSOLE_PROPERTY(consoleObject, "maxCommandHistorySize", &getMaxCommandHistorySize,
                    &setMaxCommandHistorySize);
KV_CONSOLE_PROPERTY(
    consoleObject, "useRelativePaths", [] { return console().getUseRelativePaths(); },
    [](bool on) { console().setUseRelativePaths(on); });
} // namespace
} // namespace vesk::tyr3::io
