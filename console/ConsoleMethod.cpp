#include "console/ConsoleMethod.h"

#include "console/ConsoleTypes.h"
#include "console/IConsole.h"
#include "foundation/Log.h"

#include <algorithm>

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
    return decl.typeNames[index + 1];
}

namespace
{
// The innermost console call running on this thread, for refuseConsoleCall.
struct CallInProgress
{
    ConsoleCall* call = nullptr;
    const ConsoleMethod* method = nullptr;
};
thread_local CallInProgress callInProgress;
} // namespace

std::string ConsoleMethodBase::invoke(const std::string* argumentTexts, i32 count)
{
    ConsoleCall call;
    call.argumentCount = std::clamp(count, 0, MaxConsoleArguments);
    call.argumentTexts = argumentTexts;
    if (!argumentTexts) call.argumentCount = 0;
    beginCall(1);
    {
        // A member may run lines that call other members: each call restores the outer one.
        struct Scope
        {
            CallInProgress outer;
            Scope(ConsoleCall& call, const ConsoleMethod& method) : outer(callInProgress)
            {
                callInProgress = {&call, &method};
            }
            ~Scope() { callInProgress = outer; }
        } scope(call, *this);
        execute(call);
    }
    lastHadResult = call.hasResult && !call.refused;
    lastRefused = call.refused;
    if (call.refused) return std::move(call.refusal);
    std::string text;
    formatResult(call, text);
    return text;
}

void ConsoleMethodBase::formatResult(ConsoleCall& call, std::string& text)
{
    if (call.hasResult)
        text = std::move(call.result);
    else
        text.clear();
}

void ConsoleMethodBase::makeRangeTexts(std::pair<std::string, std::string>& texts)
{
    texts.first.clear();
    texts.second.clear();
}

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
    if (index < 1 || index > MaxConsoleArguments || !call.argumentValues[index]) return true;
    const ConsoleType* type = converter(index);
    if (type && (decl.exactArguments ? type->readExact : type->read)(text, call.argumentValues[index]))
        return true;
    refuseArgument(call, *this, index, text);
    return false;
}

bool ConsoleMethodBase::parseArguments(ConsoleCall& call, i32 bound)
{
    i32 n = std::min(call.argumentCount, bound);
    for (i32 i = 1; i <= n; ++i)
        if (!parseArgument(call, i, call.argumentTexts[i - 1])) return false;
    return true;
}

void ConsoleMethodBase::storeResult(ConsoleCall& call, const void* value)
{
    call.hasResult = true;
    call.result.clear();
    if (const ConsoleType* type = converter(0)) type->write(value, call.result);
}

void refuseArgument(ConsoleCall& call, const ConsoleMethod& method, i32 index, const std::string& text)
{
    const char* type = method.getArgumentType(index - 1);
    call.refused = true;
    call.refusal = std::string(method.getObjectName()) + "." + method.getMethodName() + ": argument " +
                   std::to_string(index) + " \"" + text + "\" is not a " + (type ? type : "value") +
                   "; the call is refused";
}

bool refuseConsoleCall(const std::string& reason)
{
    if (!callInProgress.call)
    {
        KV_LOG_AT(LogLog) << reason;
        return false;
    }
    ConsoleCall& call = *callInProgress.call;
    call.refused = true;
    call.refusal = std::string(callInProgress.method->getObjectName()) + "." +
                   callInProgress.method->getMethodName() + ": " + reason;
    return true;
}

namespace
{
std::string lowerFirst(const char* name)
{
    std::string s = name ? name : "";
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
    return s;
}
} // namespace

ConsoleObjectLink::ConsoleObjectLink(ConsoleMethodList& list, const char* name, u32 access, NameForm form)
    : methods(list), registeredName(form == LowerFirst ? lowerFirst(name) : std::string(name ? name : "")),
      objectAccess(access), form(form)
{
}
} // namespace vesk::tyr3::io
