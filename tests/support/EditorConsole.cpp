// For test programs whose scripts create and select objects: the level editor's console
// members ("Object.create", "Object.active", ...) are entered into the console registry
// before the first test runs.
#include "tools/editor/EditorModule.h"

#include <gtest/gtest.h>

namespace
{
class EditorConsoleEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { vesk::tyr3::tool::editorModule()->init(); }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EditorConsoleEnvironment);
} // namespace
