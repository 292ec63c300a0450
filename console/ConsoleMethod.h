// Console member descriptors. Every method and variable that a subsystem publishes to the
// console is described by one ConsoleMethod: object and member name, kind, access bits,
// argument count limits, result and argument type names. The interpreter finds it in the
// ConsoleRegistry and calls invoke with the argument texts; the descriptor converts the
// texts by their type names (ConsoleTypes.h), calls the member and answers the result
// as text.
//
// Descriptors are made by the binding templates of ConsoleBinding.h from static link
// objects, collected into their module's ConsoleMethodList at static initialisation and
// entered into the registry by the module's start-up hook.
#pragma once

#include "console/ConsoleTypes.h"
#include "foundation/Types.h"

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vesk::tyr3
{
class IBase;
}

namespace vesk::tyr3::io
{

enum class ConsoleMethodKind : i32
{
    Method = 0,
    Property = 1,          // read with no argument, written with one
    ReadOnlyProperty = 2,  // read only
    WriteOnlyProperty = 3, // written only
};

// Access bits of members and of interpreter lines.
namespace ConsoleAccess
{
constexpr u32 None = 0;
constexpr u32 EndUser = 1;
constexpr u32 Full = 2;
constexpr u32 Total = 3;
} // namespace ConsoleAccess

constexpr i32 MaxConsoleArguments = 10;

struct ConsoleRange
{
    i32 low = 0;
    i32 high = 0;
};

class ConsoleMethod
{
public:
    virtual ~ConsoleMethod() = default;

    // The object of an object-valued member; null for every registered descriptor.
    virtual IBase* getObject() const = 0;
    virtual const char* getObjectName() const = 0;
    virtual const char* getMethodName() const = 0;
    virtual ConsoleMethodKind getKind() const = 0;
    virtual u32 getAccess() const = 0;
    virtual const char* getReturnType() const = 0;
    // Type name of argument index (from 0), or null beyond the last argument.
    virtual const char* getArgumentType(i32 index) const = 0;
    virtual i32 getMinArguments() const = 0;
    virtual i32 getMaxArguments() const = 0;
    // Whether the member's target exists now.
    virtual bool isActive() = 0;
    // Whether isActive is true whatever happens (a member without a changing target).
    virtual bool isAlwaysActive() const { return false; }
    virtual bool hasRange() = 0;
    virtual ConsoleRange getRange() = 0;
    virtual void getRangeTexts(std::pair<std::string, std::string>& texts) = 0;
    // Whether the last call produced a value.
    virtual bool hasResult() const = 0;
    // Whether the last call was refused: an argument text did not read (the target was not
    // called), or the target refused it (refuseConsoleCall). invoke then answered the refusal.
    virtual bool wasRefused() const { return false; }
    // True for members registered under the object name with a lower-cased first letter.
    virtual bool isDynamic() const = 0;
    // Converts the count argument texts, calls the member and answers its result text, or
    // the text of its refusal ("object.member: why").
    virtual std::string invoke(const std::string* argumentTexts, i32 count) = 0;
    // invoke for the interpreter: the answer goes into result (whose room it reuses). The
    // argument texts' caches (one a text, or null) give the values of texts read before and
    // keep those read now, and say which texts are still to be written (writePendingText);
    // resultCache (or null) receives the value of a result whose text reads back as it, and
    // without resultTextWanted an int result's text is left pending there.
    virtual void invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                            std::string& result, ConsoleValueCache* resultCache, bool resultTextWanted);
};

// One call in progress. The converted values live in the call's own frame, never in the
// descriptor, so that a member called again while an earlier call runs keeps both apart.
struct ConsoleCall
{
    // result: where the member's result text is written (the caller's own text).
    explicit ConsoleCall(std::string& result) : result(result) {}

    i32 argumentCount = 0;
    const std::string* argumentTexts = nullptr;
    void* argumentValues[MaxConsoleArguments + 1] = {}; // 1-based
    bool hasResult = false;
    // An argument did not read (the target is not called), or the target refused the call.
    bool refused = false;
    std::string refusal; // "object.member: why"
    std::string& result;
    // From invokeInto: the caches of the argument texts (the texts themselves, writable, for
    // those still pending), and where a result value goes.
    ConsoleValueCache* argumentCaches = nullptr;
    std::string* pendingTexts = nullptr;
    ConsoleValueCache* resultCache = nullptr;
    bool resultTextWanted = true;
};

namespace detail
{
// The innermost console call running on this thread, for refuseConsoleCall; a member may
// run lines that call other members, so each call restores the outer one when it ends.
struct ConsoleCallInProgress
{
    ConsoleCall* call = nullptr;
    const ConsoleMethod* method = nullptr;
};
[[gnu::tls_model("initial-exec")]] inline thread_local ConsoleCallInProgress consoleCallInProgress;
class ConsoleCallScope
{
public:
    ConsoleCallScope(ConsoleCall& call, const ConsoleMethod& method) : outer(consoleCallInProgress)
    {
        consoleCallInProgress = {&call, &method};
    }
    ~ConsoleCallScope() { consoleCallInProgress = outer; }
    ConsoleCallScope(const ConsoleCallScope&) = delete;
    ConsoleCallScope& operator=(const ConsoleCallScope&) = delete;

private:
    ConsoleCallInProgress outer;
};
} // namespace detail

// What a registration declares about its member.
struct ConsoleMemberDeclaration
{
    ConsoleMethodKind kind = ConsoleMethodKind::Method;
    std::string objectName;
    std::string methodName;
    u32 access = ConsoleAccess::EndUser;
    i32 minArguments = 0;
    i32 maxArguments = 0;
    bool dynamic = false;
    // Each number argument must be the number alone: text after it refuses the call.
    bool exactArguments = false;
    // Index 0 the result, 1..10 the arguments: type names and the C++ types behind them.
    const char* typeNames[MaxConsoleArguments + 1] = {};
    const std::type_info* types[MaxConsoleArguments + 1] = {};
};

// The common implementation of every descriptor; a binding supplies execute (and
// checkActive when its target comes and goes).
class ConsoleMethodBase : public ConsoleMethod
{
public:
    explicit ConsoleMethodBase(const ConsoleMemberDeclaration& declaration);

    IBase* getObject() const override { return nullptr; }
    const char* getObjectName() const override { return decl.objectName.c_str(); }
    const char* getMethodName() const override { return decl.methodName.c_str(); }
    ConsoleMethodKind getKind() const override { return decl.kind; }
    u32 getAccess() const override { return decl.access; }
    const char* getReturnType() const override;
    const char* getArgumentType(i32 index) const override;
    i32 getMinArguments() const override { return decl.minArguments; }
    i32 getMaxArguments() const override { return decl.maxArguments; }
    bool isActive() override { return checkActive(); }
    bool hasRange() override { return checkRange(); }
    ConsoleRange getRange() override { return makeRange(); }
    void getRangeTexts(std::pair<std::string, std::string>& texts) override { makeRangeTexts(texts); }
    bool hasResult() const override { return lastHadResult; }
    bool wasRefused() const override { return lastRefused; }
    bool isDynamic() const override { return decl.dynamic; }
    std::string invoke(const std::string* argumentTexts, i32 count) override;
    void invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                    std::string& result, ConsoleValueCache* resultCache, bool resultTextWanted) override;

protected:
    virtual bool checkActive() { return true; }
    // Performs the call: binds the argument storage, converts with parseArguments, calls,
    // stores the result with storeResult.
    virtual void execute(ConsoleCall& call) = 0;
    // The call's result text into text (empty without a result); text may be call.result.
    virtual void formatResult(ConsoleCall& call, std::string& text)
    {
        if (!call.hasResult)
            text.clear();
        else if (&text != &call.result)
            text = call.result;
    }
    // Converts argument text number index (from 1) into call.argumentValues[index] by the
    // argument's type name. Text that does not convert refuses the call: false, and the
    // refusal names the object, the member and the argument (refuseArgument).
    // Final: parseArguments copies the values kept with the texts in its place.
    virtual bool parseArgument(ConsoleCall& call, i32 index, const std::string& text) final;
    virtual bool checkRange() { return false; }
    virtual ConsoleRange makeRange() { return {}; }
    virtual void makeRangeTexts(std::pair<std::string, std::string>& texts);
    virtual bool beginCall(i32) { return false; }

    // parseArgument for arguments 1 .. min(count, bound) whose storage is bound; false when
    // one of them refused the call. Inline: in a binding of a final class the calls are direct.
    bool parseArguments(ConsoleCall& call, i32 bound)
    {
        const i32 n = call.argumentCount < bound ? call.argumentCount : bound;
        for (i32 i = 1; i <= n; ++i)
        {
            // A value kept with its text, as parseArgument would take it.
            const ConsoleType* type = converters[i];
            if (call.argumentCaches && type && call.argumentValues[i] &&
                call.argumentCaches[i - 1].holds(type, decl.exactArguments))
            {
                call.argumentCaches[i - 1].copyTo(call.argumentValues[i]);
                continue;
            }
            if (!parseArgument(call, i, call.argumentTexts[i - 1])) return false;
        }
        return true;
    }
    // Writes *value with the result type's writer and marks the call as having a result.
    void storeResult(ConsoleCall& call, const void* value)
    {
        call.hasResult = true;
        call.result.clear();
        const ConsoleType* type = converter(0);
        if (!type) return;
        if (type->writesDecimalInt && !call.resultTextWanted)
        {
            // The caller keeps the int: its text is written when someone reads it.
            call.resultCache->keepWritten(type, value);
            call.resultCache->textPending = true;
            return;
        }
        if (type->writesDecimalInt)
            // Without the call through the table.
            writeConsoleInt(*static_cast<const i32*>(value), call.result);
        else
            type->write(value, call.result);
        if (call.resultCache && type->writtenTextReads) call.resultCache->keepWritten(type, value);
    }

    // invokeInto for a final binding that keeps this class's beginCall and formatResult: its
    // execute (called as execute(call)) is called directly.
    // Its texts are read only by parseArgument, which writes a pending one first.
    template <class Execute>
    void invokeIntoDirect(Execute execute, std::string* argumentTexts, ConsoleValueCache* argumentCaches,
                          i32 count, std::string& result, ConsoleValueCache* resultCache,
                          bool resultTextWanted)
    {
        ConsoleCall call(result); // written in place, in the room it has
        prepareInto(call, argumentTexts, argumentCaches, count, resultCache, resultTextWanted);
        ConsoleMethodBase::beginCall(1);
        {
            detail::ConsoleCallScope scope(call, *this);
            execute(call);
        }
        if (finishCall(call, result)) ConsoleMethodBase::formatResult(call, result);
        if (resultCache && (call.refused || !call.hasResult)) resultCache->clear();
    }

private:
    void prepareInto(ConsoleCall& call, std::string* argumentTexts, ConsoleValueCache* argumentCaches,
                     i32 count, ConsoleValueCache* resultCache, bool resultTextWanted)
    {
        call.argumentCount = count < 0 ? 0 : (count > MaxConsoleArguments ? MaxConsoleArguments : count);
        call.argumentTexts = argumentTexts;
        if (!argumentTexts) call.argumentCount = 0;
        call.argumentCaches = argumentTexts ? argumentCaches : nullptr;
        call.pendingTexts = call.argumentCaches ? argumentTexts : nullptr;
        call.resultCache = resultCache;
        call.resultTextWanted = resultTextWanted || !resultCache;
        if (resultCache) resultCache->clear();
    }
    // After execute: the call's outcome noted, a refusal's text in text; true when the result
    // is still to be formatted.
    bool finishCall(ConsoleCall& call, std::string& text)
    {
        lastHadResult = call.hasResult && !call.refused;
        lastRefused = call.refused;
        if (!call.refused) return true;
        text = std::move(call.refusal);
        return false;
    }
    // invoke and invokeInto: runs the call and leaves its answer in text.
    void run(ConsoleCall& call, std::string& text);
    const ConsoleType* converter(i32 slot) { return converters[slot] ? converters[slot] : findConverter(slot); }
    const ConsoleType* findConverter(i32 slot);

    ConsoleMemberDeclaration decl;
    const ConsoleType* converters[MaxConsoleArguments + 1] = {};
    bool lastHadResult = false;
    bool lastRefused = false;
};

// Refuses the call because argument index (from 1) did not read: the refusal names the
// object, the member and the argument. The console answers the line with it and logs it once
// (a script's line with its file and line number).
void refuseArgument(ConsoleCall& call, const ConsoleMethod& method, i32 index, const std::string& text);

// Refuses the console call in progress on this thread, from inside its member: the console
// answers the line with "object.member: " and the reason, and logs it, as it does a refused
// argument. Outside a console call the reason is only logged; false then.
//
//   if (!server.kickPlayer(id)) refuseConsoleCall("no player has the id " + std::to_string(id));
bool refuseConsoleCall(const std::string& reason);

// A module's descriptors in registration order.
using ConsoleMethodList = std::vector<ConsoleMethod*>;

// The announcement of a console object: the members linked to it take its name and
// access. Registrations take the name with its first letter lower-cased (and are marked
// dynamic) unless the object is announced AsNamed.
class ConsoleObjectLink
{
public:
    enum NameForm
    {
        LowerFirst,
        AsNamed,
    };
    ConsoleObjectLink(ConsoleMethodList& list, const char* name, u32 access, NameForm form = LowerFirst);

    ConsoleMethodList& list() const { return methods; }
    // The name the members are registered under.
    const std::string& name() const { return registeredName; }
    u32 access() const { return objectAccess; }
    bool dynamic() const { return form == LowerFirst; }

private:
    ConsoleMethodList& methods;
    std::string registeredName;
    u32 objectAccess;
    NameForm form;
};
} // namespace vesk::tyr3::io

// Declares a module's descriptor list, built on first use so that the static links of
// any translation unit can append to it.
#define KV_CONSOLE_METHOD_LIST(fn)                                                                           \
    ::vesk::tyr3::io::ConsoleMethodList& fn()                                                                \
    {                                                                                                        \
        static ::vesk::tyr3::io::ConsoleMethodList* list = new ::vesk::tyr3::io::ConsoleMethodList;          \
        return *list;                                                                                        \
    }
