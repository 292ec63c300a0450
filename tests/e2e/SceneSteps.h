// Steps of one scene that share its expensive set-up (a server, a joined client), each checking
// something else: every step is named on the output as it starts and with its time as it ends
// (where a long scene spends its time), a failure in it carries its name, and after a fatal
// failure the steps left are named as skipped.
//
//   SceneSteps step;
//   step("ordered onto the land, the boat stays afloat", [&] { ... });
//   step("ordered across the lake, the boat sails there", [&] { ... });
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

namespace e2etest
{
class SceneSteps
{
public:
    // Runs the step unless an earlier one failed fatally; false when it did not run or failed
    // fatally.
    bool operator()(const std::string& name, const std::function<void()>& body)
    {
        if (::testing::Test::HasFatalFailure())
        {
            std::cout << "[ SKIPPED  ] step \"" << name << "\" after a fatal failure" << std::endl;
            return false;
        }
        std::cout << "[ STEP     ] " << name << std::endl;
        const auto start = std::chrono::steady_clock::now();
        {
            SCOPED_TRACE("in the step \"" + name + "\"");
            body();
        }
        const bool passed = !::testing::Test::HasFatalFailure();
        std::ostringstream took;
        took << std::fixed << std::setprecision(1)
             << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "[     DONE ] step \"" << name << "\" (" << took.str() << " s)"
                  << (passed ? "" : ", failed fatally") << std::endl;
        return passed;
    }
};
} // namespace e2etest
