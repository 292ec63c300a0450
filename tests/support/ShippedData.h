// The text of a shipped data file (data/ of the source tree); empty when it cannot be read.
//
//   const std::string rules = testsupport::shippedText("Kv2031/Levels/Sample/objects/GameRules.con");
#pragma once

#include "TestPaths.h"

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport
{
inline std::string shippedText(const std::string& relative)
{
    std::ifstream in(std::string(KV_DATA_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace testsupport
