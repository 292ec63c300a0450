// Publishing console members from code. A console object is announced once per source
// file with a static ConsoleObjectLink; each member then takes one line that names the
// member and the function or variable behind it. The argument and result type names are
// taken from the C++ types ("int", "float", "std::string", "Vec3", ...) unless given in
// the options; the texts of a call are converted by those names (ConsoleTypes.h).
//
//   KV_CONSOLE_METHOD_LIST(gameConsoleMethods)
//   KV_CONSOLE_OBJECT(gameObject, gameConsoleMethods, "Game", ConsoleAccess::Full);
//   KV_CONSOLE_METHOD(gameObject, "setTeamName", [](i32 team, const std::string& name) { ... });
//   KV_CONSOLE_METHOD(gameObject, "spawn", &spawn, {.minArguments = 1, .active = &hasGame});
//   KV_CONSOLE_VARIABLE(gameObject, "timeLimit", gTimeLimit);            // read and write
//   KV_CONSOLE_PROPERTY(gameObject, "name", &getName, &setName);
//   KV_CONSOLE_READONLY_PROPERTY(gameObject, "playerCount", &playerCount);
//   KV_CONSOLE_WRITEONLY_PROPERTY(gameObject, "kick", &kickPlayer);
//
// A method whose first parameter is ConsoleArgCount receives the number of argument
// texts of the call, for members that accept fewer arguments than they declare.
//
// An argument text that does not read as its type refuses the call: the function or setter
// is not called, and the console answers the line with a refusal that names the object, the
// member and the argument, and logs it (refuseArgument). A member refuses a call itself with
// refuseConsoleCall. With exactArguments a number must stand alone in its text, so that
// "0x1" or "3rd" refuse the call instead of passing 0 or 3 on (player ids and the like).
#pragma once

#include "console/ConsoleMethod.h"
#include "foundation/MathTypes.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vesk::tyr3::io
{
// Passed first to methods that want the number of argument texts given.
struct ConsoleArgCount
{
    i32 count = 0;
};

struct ConsoleMemberOptions
{
    // Fewest arguments accepted; negative: every declared argument is required.
    i32 minArguments = -1;
    // Whether the member's target exists now; null: always.
    bool (*active)() = nullptr;
    // Type names that replace those of the C++ types (null entries keep them).
    const char* returnType = nullptr;
    const char* argumentTypes[MaxConsoleArguments] = {};
    // Each number argument must be the number alone (ConsoleMemberDeclaration).
    bool exactArguments = false;
};

// Default console type name of a C++ type; null where the name must be given.
template <class T> struct ConsoleTypeName
{
    static constexpr const char* value = nullptr;
};
template <> struct ConsoleTypeName<bool>
{
    static constexpr const char* value = "bool";
};
template <> struct ConsoleTypeName<i32>
{
    static constexpr const char* value = "int";
};
template <> struct ConsoleTypeName<u32>
{
    static constexpr const char* value = "uint";
};
template <> struct ConsoleTypeName<u8>
{
    static constexpr const char* value = "U8";
};
template <> struct ConsoleTypeName<f32>
{
    static constexpr const char* value = "float";
};
template <> struct ConsoleTypeName<f64>
{
    static constexpr const char* value = "double";
};
template <> struct ConsoleTypeName<std::string>
{
    static constexpr const char* value = "std::string";
};
template <> struct ConsoleTypeName<Vec2>
{
    static constexpr const char* value = "Vec2";
};
template <> struct ConsoleTypeName<Vec3>
{
    static constexpr const char* value = "Vec3";
};
template <> struct ConsoleTypeName<Vec4>
{
    static constexpr const char* value = "Vec4";
};
template <> struct ConsoleTypeName<Pos2>
{
    static constexpr const char* value = "Pos2";
};
template <> struct ConsoleTypeName<Pos3>
{
    static constexpr const char* value = "Pos3";
};

namespace binding
{
template <class T> using Value = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T> void declareSlot(ConsoleMemberDeclaration& d, i32 slot, const char* given)
{
    d.typeNames[slot] = given ? given : ConsoleTypeName<Value<T>>::value;
    d.types[slot] = &typeid(Value<T>);
}

template <class... Args>
ConsoleMemberDeclaration methodDeclaration(const ConsoleObjectLink& object, const char* name,
                                           const char* returnType, const ConsoleMemberOptions& options)
{
    static_assert(sizeof...(Args) <= MaxConsoleArguments, "a console member takes at most ten arguments");
    ConsoleMemberDeclaration d;
    d.kind = ConsoleMethodKind::Method;
    d.objectName = object.name();
    d.methodName = name;
    d.access = object.access();
    d.dynamic = object.dynamic();
    d.maxArguments = i32(sizeof...(Args));
    d.minArguments =
        options.minArguments < 0 ? d.maxArguments : std::min(options.minArguments, d.maxArguments);
    d.exactArguments = options.exactArguments;
    d.typeNames[0] = returnType;
    i32 slot = 0;
    ((declareSlot<Args>(d, slot + 1, options.argumentTypes[slot]), ++slot), ...);
    return d;
}

// A method bound to a function; PassCount: the function takes ConsoleArgCount first.
template <bool PassCount, class R, class... Args> class FunctionMethod final : public ConsoleMethodBase
{
public:
    using Fn = std::conditional_t<PassCount, R (*)(ConsoleArgCount, Args...), R (*)(Args...)>;

    FunctionMethod(const ConsoleMemberDeclaration& d, Fn fn, bool (*active)())
        : ConsoleMethodBase(d), fn(fn), active(active)
    {
    }

    void invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                    std::string& result, ConsoleValueCache* resultCache, bool resultTextWanted) override
    {
        invokeIntoDirect([this](ConsoleCall& call) { execute(call); }, argumentTexts, argumentCaches, count,
                         result, resultCache, resultTextWanted);
    }

protected:
    bool checkActive() override { return !active || active(); }
    bool isAlwaysActive() const override { return !active; }
    void execute(ConsoleCall& call) override { run(call, std::index_sequence_for<Args...>{}); }

private:
    template <std::size_t... I> void run(ConsoleCall& call, std::index_sequence<I...>)
    {
        std::tuple<Value<Args>...> values{};
        ((call.argumentValues[I + 1] = &std::get<I>(values)), ...);
        const bool read = parseArguments(call, i32(sizeof...(Args)));
        ((call.argumentValues[I + 1] = nullptr),
         ...); // the values are read from the tuple below and die with it
        if (!read) return;
        if constexpr (std::is_void_v<R>)
        {
            if constexpr (PassCount)
                fn(ConsoleArgCount{call.argumentCount}, std::get<I>(values)...);
            else
                fn(std::get<I>(values)...);
        }
        else
        {
            Value<R> result = [&]() -> Value<R>
            {
                if constexpr (PassCount)
                    return fn(ConsoleArgCount{call.argumentCount}, std::get<I>(values)...);
                else
                    return fn(std::get<I>(values)...);
            }();
            storeResult(call, &result);
        }
    }

    Fn fn;
    bool (*active)();
};

// A variable read through Get and written through Set; either may be null (nullptr_t).
template <class T, class Get, class Set> class PropertyMethod final : public ConsoleMethodBase
{
public:
    PropertyMethod(const ConsoleMemberDeclaration& d, Get get, Set set, bool (*active)())
        : ConsoleMethodBase(d), get(get), set(set), active(active)
    {
    }

    void invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                    std::string& result, ConsoleValueCache* resultCache, bool resultTextWanted) override
    {
        invokeIntoDirect([this](ConsoleCall& call) { execute(call); }, argumentTexts, argumentCaches, count,
                         result, resultCache, resultTextWanted);
    }

protected:
    bool checkActive() override { return !active || active(); }
    bool isAlwaysActive() const override { return !active; }
    void execute(ConsoleCall& call) override
    {
        if (call.argumentCount == 0)
        {
            if constexpr (!std::is_null_pointer_v<Get>)
            {
                T value = get();
                storeResult(call, &value);
            }
        }
        else if (call.argumentCount == 1)
        {
            if constexpr (!std::is_null_pointer_v<Set>)
            {
                T value{};
                call.argumentValues[1] = &value;
                const bool read = parseArgument(call, 1, call.argumentTexts[0]);
                call.argumentValues[1] = nullptr;
                if (read) set(value);
            }
        }
    }

private:
    Get get;
    Set set;
    bool (*active)();
};

// A property over a variable.
template <class T> class VariableMethod final : public ConsoleMethodBase
{
public:
    VariableMethod(const ConsoleMemberDeclaration& d, T* variable, bool (*active)())
        : ConsoleMethodBase(d), variable(variable), active(active)
    {
    }

    void invokeInto(std::string* argumentTexts, ConsoleValueCache* argumentCaches, i32 count,
                    std::string& result, ConsoleValueCache* resultCache, bool resultTextWanted) override
    {
        invokeIntoDirect([this](ConsoleCall& call) { execute(call); }, argumentTexts, argumentCaches, count,
                         result, resultCache, resultTextWanted);
    }

protected:
    bool checkActive() override { return !active || active(); }
    bool isAlwaysActive() const override { return !active; }
    void execute(ConsoleCall& call) override
    {
        if (call.argumentCount == 0)
        {
            T value = *variable;
            storeResult(call, &value);
        }
        else if (call.argumentCount == 1)
        {
            T value{};
            call.argumentValues[1] = &value;
            const bool read = parseArgument(call, 1, call.argumentTexts[0]);
            call.argumentValues[1] = nullptr;
            if (read) *variable = value;
        }
    }

private:
    T* variable;
    bool (*active)();
};

template <class T>
ConsoleMemberDeclaration propertyDeclaration(const ConsoleObjectLink& object, const char* name,
                                             ConsoleMethodKind kind, const ConsoleMemberOptions& options)
{
    ConsoleMemberDeclaration d;
    d.kind = kind;
    d.objectName = object.name();
    d.methodName = name;
    d.access = object.access();
    d.dynamic = object.dynamic();
    d.minArguments = 0;
    d.maxArguments = kind == ConsoleMethodKind::ReadOnlyProperty ? 0 : 1;
    d.exactArguments = options.exactArguments;
    declareSlot<T>(d, 0, options.returnType);
    declareSlot<T>(d, 1, options.argumentTypes[0] ? options.argumentTypes[0] : options.returnType);
    return d;
}

template <class... Args> struct FirstIsCount : std::false_type
{
};
template <class... Rest> struct FirstIsCount<ConsoleArgCount, Rest...> : std::true_type
{
};

inline const char* returnName(const ConsoleMemberOptions& options, const char* fallback)
{
    return options.returnType ? options.returnType : fallback;
}
} // namespace binding

// Static link of one member: builds its descriptor and appends it to the object's list.
// Descriptors live until the process ends.
class ConsoleMethodLink
{
public:
    template <class R, class... Args>
    ConsoleMethodLink(const ConsoleObjectLink& object, const char* name, R (*fn)(Args...),
                      const ConsoleMemberOptions& options = {})
    {
        using namespace binding;
        if constexpr (FirstIsCount<Args...>::value)
            method = makeCounted(object, name, fn, options);
        else
        {
            ConsoleMemberDeclaration d;
            if constexpr (std::is_void_v<R>)
                d = methodDeclaration<Args...>(object, name, returnName(options, "void"), options);
            else
            {
                d = methodDeclaration<Args...>(
                    object, name, returnName(options, ConsoleTypeName<Value<R>>::value), options);
                d.types[0] = &typeid(Value<R>);
            }
            method = new FunctionMethod<false, R, Args...>(d, fn, options.active);
        }
        object.list().push_back(method);
    }

    ConsoleMethod* get() const { return method; }

private:
    template <class R, class... Rest>
    static ConsoleMethod* makeCounted(const ConsoleObjectLink& object, const char* name,
                                      R (*fn)(ConsoleArgCount, Rest...), const ConsoleMemberOptions& options)
    {
        using namespace binding;
        ConsoleMemberDeclaration d;
        if constexpr (std::is_void_v<R>)
            d = methodDeclaration<Rest...>(object, name, returnName(options, "void"), options);
        else
        {
            d = methodDeclaration<Rest...>(object, name,
                                           returnName(options, ConsoleTypeName<Value<R>>::value), options);
            d.types[0] = &typeid(Value<R>);
        }
        return new FunctionMethod<true, R, Rest...>(d, fn, options.active);
    }

    ConsoleMethod* method = nullptr;
};

// Static link of a read and write property over a variable.
class ConsoleVariableLink
{
public:
    template <class T>
    ConsoleVariableLink(const ConsoleObjectLink& object, const char* name, T* variable,
                        const ConsoleMemberOptions& options = {})
    {
        using namespace binding;
        method =
            new VariableMethod<T>(propertyDeclaration<T>(object, name, ConsoleMethodKind::Property, options),
                                  variable, options.active);
        object.list().push_back(method);
    }

    ConsoleMethod* get() const { return method; }

private:
    ConsoleMethod* method = nullptr;
};

// Static link of a property read through get and written through set (either may be
// nullptr for a read-only or write-only property).
class ConsolePropertyLink
{
public:
    template <class Get, class Set>
    ConsolePropertyLink(const ConsoleObjectLink& object, const char* name, Get get, Set set,
                        const ConsoleMemberOptions& options = {})
    {
        using namespace binding;
        using T = typename PropertyType<Get, Set>::type;
        ConsoleMethodKind kind = std::is_null_pointer_v<Set>   ? ConsoleMethodKind::ReadOnlyProperty
                                 : std::is_null_pointer_v<Get> ? ConsoleMethodKind::WriteOnlyProperty
                                                               : ConsoleMethodKind::Property;
        method = new PropertyMethod<T, Get, Set>(propertyDeclaration<T>(object, name, kind, options), get,
                                                 set, options.active);
        object.list().push_back(method);
    }

    ConsoleMethod* get() const { return method; }

private:
    template <class Get, class Set> struct PropertyType
    {
        using type = binding::Value<decltype(std::declval<Get>()())>;
    };
    template <class Set> struct PropertyType<std::nullptr_t, Set>
    {
        template <class A> static A argOf(void (*)(A));
        using type = binding::Value<decltype(argOf(std::declval<Set>()))>;
    };

    ConsoleMethod* method = nullptr;
};
} // namespace vesk::tyr3::io

#define KV_CONSOLE_LINK_NAME2(a, b) a##b
#define KV_CONSOLE_LINK_NAME(a, b) KV_CONSOLE_LINK_NAME2(a, b)

// Announces a console object; its members are registered with the first letter of the
// name lower-cased. KV_CONSOLE_OBJECT_AS_NAMED keeps the name as written.
#define KV_CONSOLE_OBJECT(var, listFn, name, access)                                                         \
    static const ::vesk::tyr3::io::ConsoleObjectLink var(listFn(), (name), (access))
#define KV_CONSOLE_OBJECT_AS_NAMED(var, listFn, name, access)                                                \
    static const ::vesk::tyr3::io::ConsoleObjectLink var(listFn(), (name), (access),                         \
                                                         ::vesk::tyr3::io::ConsoleObjectLink::AsNamed)

// A method over a function or a captureless lambda; optional ConsoleMemberOptions follow.
#define KV_CONSOLE_METHOD(object, name, fn, ...)                                                             \
    static const ::vesk::tyr3::io::ConsoleMethodLink KV_CONSOLE_LINK_NAME(kvConsoleLink_, __COUNTER__)(      \
        (object), (name), +(fn)__VA_OPT__(, ::vesk::tyr3::io::ConsoleMemberOptions __VA_ARGS__))
// A read and write property over a variable.
#define KV_CONSOLE_VARIABLE(object, name, variable, ...)                                                     \
    static const ::vesk::tyr3::io::ConsoleVariableLink KV_CONSOLE_LINK_NAME(kvConsoleLink_, __COUNTER__)(    \
        (object), (name), &(variable)__VA_OPT__(, ::vesk::tyr3::io::ConsoleMemberOptions __VA_ARGS__))
// A property read by getter and written by setter.
#define KV_CONSOLE_PROPERTY(object, name, getter, setter, ...)                                               \
    static const ::vesk::tyr3::io::ConsolePropertyLink KV_CONSOLE_LINK_NAME(kvConsoleLink_, __COUNTER__)(    \
        (object), (name), +(getter),                                                                         \
        +(setter)__VA_OPT__(, ::vesk::tyr3::io::ConsoleMemberOptions __VA_ARGS__))
#define KV_CONSOLE_READONLY_PROPERTY(object, name, getter, ...)                                              \
    static const ::vesk::tyr3::io::ConsolePropertyLink KV_CONSOLE_LINK_NAME(kvConsoleLink_, __COUNTER__)(    \
        (object), (name), +(getter),                                                                         \
        nullptr __VA_OPT__(, ::vesk::tyr3::io::ConsoleMemberOptions __VA_ARGS__))
#define KV_CONSOLE_WRITEONLY_PROPERTY(object, name, setter, ...)                                             \
    static const ::vesk::tyr3::io::ConsolePropertyLink KV_CONSOLE_LINK_NAME(kvConsoleLink_, __COUNTER__)(    \
        (object), (name), nullptr,                                                                           \
        +(setter)__VA_OPT__(, ::vesk::tyr3::io::ConsoleMemberOptions __VA_ARGS__))
