// The "Utils" console object: small calculations for scripts, which have no arithmetic
// of their own (a remainder, Vec3 components, a condition, one operation on two values).
#include "console/ConsoleBinding.h"
#include "console/ConsoleExpression.h"
#include "console/CoreConsoleMembers.h"

#include <limits>

namespace vesk::tyr3::io
{
namespace
{
// The remainder truncated toward zero; 0 where the division has no result (a divisor of
// 0, or the smallest int divided by -1).
i32 remainder(i32 a, i32 b)
{
    if (b == 0 || (a == std::numeric_limits<i32>::min() && b == -1)) return 0;
    return a % b;
}

Vec3 withComponent(Vec3 v, i32 index, f32 value)
{
    (index == 0 ? v.x : index == 1 ? v.y : v.z) = value;
    return v;
}

bool condition(const std::string& a, const std::string& op, const std::string& b)
{
    std::string error; // an unreadable condition is false, silently
    return evaluateExpression(a, op, b, error) && error.empty();
}

KV_CONSOLE_OBJECT_AS_NAMED(utilsObject, coreConsoleMethods, "Utils", ConsoleAccess::Full);
KV_CONSOLE_METHOD(utilsObject, "modI", &remainder);
KV_CONSOLE_METHOD(utilsObject, "setV3X", [](const Vec3& v, f32 f) { return withComponent(v, 0, f); });
KV_CONSOLE_METHOD(utilsObject, "setV3Y", [](const Vec3& v, f32 f) { return withComponent(v, 1, f); });
KV_CONSOLE_METHOD(utilsObject, "setV3Z", [](const Vec3& v, f32 f) { return withComponent(v, 2, f); });
KV_CONSOLE_METHOD(utilsObject, "getV3X", [](const Vec3& v) { return v.x; });
KV_CONSOLE_METHOD(utilsObject, "getV3Y", [](const Vec3& v) { return v.y; });
KV_CONSOLE_METHOD(utilsObject, "getV3Z", [](const Vec3& v) { return v.z; });
KV_CONSOLE_METHOD(utilsObject, "expr", &condition, {.minArguments = 1});
KV_CONSOLE_METHOD(utilsObject, "mathExprI", &mathInt);
KV_CONSOLE_METHOD(utilsObject, "mathExprF", &mathFloat);
KV_CONSOLE_METHOD(utilsObject, "mathExprV2", &mathVec2);
KV_CONSOLE_METHOD(utilsObject, "mathExprV3", &mathVec3);
KV_CONSOLE_METHOD(utilsObject, "mathExprV4", &mathVec4);
} // namespace
} // namespace vesk::tyr3::io
