/*
 * Carries a console call from its argument texts to an answer text. In ConsoleMethodBase, invoke
 * and invokeInto build a ConsoleCall on the stack and hand it to run, which executes the binding
 * and settles the outcome. Converters are looked up by type name and kept in the descriptor, while
 * converted values go to storage bound to the call. A refusal, raised by parseArgument or by the
 * member through the thread's call record, takes the place of the result text.
 */
#include "console/ConsoleMethod.h"

#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace vesk::tyr3::io
{
ConsoleMethodBase::ConsoleMethodBase(const ConsoleMemberDeclaration& declaration) : decl(declaration) {}

const char* ConsoleMethodBase::getReturnType() const
{
    return decl.typeNames[0] ? decl.typeNames[0] : "void";
}

const char* ConsoleMethodBase::getArgumentType(i32 index) const
{
    if (index < 0 || index >= MaxConsoleArguments) return nullptr;
    // Slot 0 is the result's type, so argument 0 sits in slot 1 and the last one, index 9, in slot
    // 10.
    return decl.typeNames[index + 1];
}

namespace
{
// The pending argument texts written, for a member that reads its texts itself.
void writePendingTexts(std::string* texts, ConsoleValueCache* caches, i32 count)
{
    if (texts && caches)
        for (i32 i = 0; i < count; ++i)
            caches[i].writePendingText(texts[i]);
}
} // namespace

// Fallback for descriptors that implement only invoke, which sees texts and no caches. Pending
// texts must therefore be written first, and as no value comes back beside the text, the result
// cache is emptied.
void ConsoleMethod::invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                               std::string& result, ConsoleValueCache* resultCache, bool)
{
    writePendingTexts(argumentTexts, argumentCaches, count);
    result = invoke(argumentTexts, count);
    if (resultCache) resultCache->clear();
}

std::string ConsoleMethodBase::invoke(const std::string* argumentTexts, i32 count)
{
    std::string text;
    ConsoleCall call(text);
    call.argumentCount = std::clamp(count, 0, MaxConsoleArguments);
    call.argumentTexts = argumentTexts;
    // Without texts there is nothing to index, so a count of 3 with a null pointer becomes 0.
    if (!argumentTexts) call.argumentCount = 0;
    // text is also call.result, so what storeResult writes is already in place and the base
    // formatResult copies nothing.
    run(call, text);
    return text;
}

void ConsoleMethodBase::invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                                   std::string& result, ConsoleValueCache* resultCache, bool resultTextWanted)
{
    // execute may read the texts itself (a member of another binding).
    writePendingTexts(argumentTexts, argumentCaches, count);
    ConsoleCall call(result); // written in place, in the room it has
    prepareInto(call, argumentTexts, argumentCaches, count, resultCache, resultTextWanted);
    run(call, result);
    // storeResult may have kept a value before the member refused; it must not stay beside the
    // refusal text.
    if (resultCache && (call.refused || !call.hasResult)) resultCache->clear();
}

void ConsoleMethodBase::run(ConsoleCall& call, std::string& text)
{
    beginCall(1);
    {
        // The inner block ends the scope before the outcome is handled; the destructor restores
        // the outer call even if execute throws.
        detail::ConsoleCallScope scope(call, *this);
        execute(call);
    }
    // On a refusal finishCall has already moved the reason into text, so formatting is skipped or
    // it could overwrite it.
    if (finishCall(call, text)) formatResult(call, text);
}

void ConsoleMethodBase::makeRangeTexts(std::pair<std::string, std::string>& texts)
{
    texts.first.clear();
    texts.second.clear();
}

// Fills a slot on first use. A failure leaves the slot null, so the next call that needs it
// repeats the lookup and the warning.
const ConsoleType* ConsoleMethodBase::findConverter(i32 slot)
{
    const char* name = decl.typeNames[slot];
    const ConsoleType* type = name ? findConsoleType(name) : nullptr;
    if (!type)
    {
        KV_LOG_AT(LogWarning) << "console member " << decl.objectName << "." << decl.methodName
                              << ": no conversion for type \"" << (name ? name : "") << "\"";
        return nullptr;
    }
    // Converters work through void pointers, so the type must match the bound storage exactly. The
    // type_info objects are compared by value, not by address.
    if (!decl.types[slot] || *type->type != *decl.types[slot])
    {
        KV_LOG_AT(LogWarning) << "console member " << decl.objectName << "." << decl.methodName << ": type \""
                              << name << "\" does not convert the member's C++ type";
        return nullptr;
    }
    converters[slot] = type; // entries never move
    return type;
}

bool ConsoleMethodBase::parseArgument(ConsoleCall& call, i32 index, const std::string& text)
{
    // An argument without bound storage has nothing to convert and counts as success.
    if (index < 1 || index > MaxConsoleArguments || !call.argumentValues[index]) return true;
    const ConsoleType* type = converter(index);
    if (type)
    {
        // The cache belongs to the call's own text of the argument.
        ConsoleValueCache* cache =
            call.argumentCaches && index <= call.argumentCount && &text == &call.argumentTexts[index - 1]
                ? &call.argumentCaches[index - 1]
                : nullptr;
        const bool exact = decl.exactArguments;
        if (cache && cache->holds(type, exact))
        {
            cache->copyTo(call.argumentValues[index]);
            return true;
        }
        // pendingTexts and argumentTexts are the same array here, so this updates the very string
        // that text refers to, before it is read.
        if (cache && call.pendingTexts) cache->writePendingText(call.pendingTexts[index - 1]);
        if ((exact ? type->readExact : type->read)(text, call.argumentValues[index]))
        {
            if (cache && type->cachedSize) cache->keepRead(type, exact, call.argumentValues[index]);
            return true;
        }
    }
    // Reached when the text does not read and also when the slot has no usable converter.
    refuseArgument(call, *this, index, text);
    return false;
}

void refuseArgument(ConsoleCall& call, const ConsoleMethod& method, i32 index, const std::string& text)
{
    // Arguments count from 1 here but from 0 in getArgumentType: argument 2 asks for index 1.
    const char* type = method.getArgumentType(index - 1);
    call.refused = true;
    call.refusal = std::string(method.getObjectName()) + "." + method.getMethodName() + ": argument " +
                   std::to_string(index) + " \"" + text + "\" is not a " + (type ? type : "value") +
                   "; the call is refused";
}

// Only marks the innermost call; the member runs on until it returns by itself. A second refusal
// in the same call replaces the first reason, and a result already stored is not answered.
bool refuseConsoleCall(const std::string& reason)
{
    const detail::ConsoleCallInProgress& inProgress = detail::consoleCallInProgress;
    if (!inProgress.call)
    {
        KV_LOG_AT(LogLog) << reason;
        return false;
    }
    ConsoleCall& call = *inProgress.call;
    call.refused = true;
    call.refusal = std::string(inProgress.method->getObjectName()) + "." +
                   inProgress.method->getMethodName() + ": " + reason;
    return true;
}

namespace
{
// Touches ASCII capitals only, whatever the locale: "Console" becomes "console", "v_x" stays as it
// is, and null gives an empty string.
std::string lowerFirst(const char* name)
{
    std::string s = name ? name : "";
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
    return s;
}
} // namespace

// In the initialisers form is the parameter, which matters because the member of that name is
// initialised last. The list is held by reference and must outlive the link.
ConsoleObjectLink::ConsoleObjectLink(ConsoleMethodList& list, const char* name, u32 access, NameForm form)
    : methods(list), registeredName(form == LowerFirst ? lowerFirst(name) : std::string(name ? name : "")),
      objectAccess(access), form(form)
{
}
} // namespace vesk::tyr3::io
