// The control maps a new profile gets (data/Settings/Default/Controls/) against what each
// kind of object reads from its player's input: every input an object kind reads has a key,
// button or axis in the map it is driven through, and the keys a player expects do what he
// expects (A and D strafe a soldier, the mouse turns him without sliding him sideways).
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// One binding line of a control script: the map it fills, the input it drives and the rest
// of the line (device and keys).
struct Binding
{
    std::string map, input, line;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bindings of the shipped control scripts, in the order Settings/Controls.con runs them.
std::vector<Binding> shippedBindings()
{
    std::vector<Binding> out;
    std::string map;
    for (const char* file : {"Common.con", "Infantry.con", "Land.con", "Air.con"})
    {
        std::istringstream lines(readFile(fs::path(KV_DATA_DIR) / "Settings/Default/Controls" / file));
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string command, first, second;
            words >> command >> first >> second;
            if (command == "ControlMap.create") map = first;
            if (command.rfind("ControlMap.add", 0) != 0) continue;
            out.push_back({map, first, line});
            // Axis to trigger: the second word is the other direction's input.
            if (command == "ControlMap.addAxisToTriggerMapping") out.push_back({map, second, line});
        }
    }
    return out;
}

// The inputs an object template's script hands to its parts (setInputToYaw and the others).
std::set<std::string> templateInputs(const std::string& script)
{
    std::set<std::string> inputs;
    std::istringstream lines(readFile(fs::path(KV_DATA_DIR) / script));
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string command, input;
        words >> command >> input;
        if (command.rfind("ObjectTemplate.setInputTo", 0) == 0) inputs.insert(input);
    }
    return inputs;
}

bool bound(const std::vector<Binding>& bindings, const std::string& map, const std::string& input)
{
    for (const Binding& b : bindings)
        if (b.map == map && b.input == input) return true;
    return false;
}

TEST(ShippedControlMaps, EveryInputAnObjectKindReadsHasABindingInItsMap)
{
    const std::vector<Binding> bindings = shippedBindings();
    ASSERT_FALSE(bindings.empty()) << "no control scripts under " << KV_DATA_DIR;
    struct Kind
    {
        const char* name;
        const char* map;
        std::set<std::string> inputs;
    };
    const Kind kinds[] = {
        // The soldier: strafe (c_PIYaw), walk, turn and look, fire, jump, reload, stances.
        {"soldier",
         "defaultPlayerInputControlMap",
         {"c_PIYaw", "c_PIThrottle", "c_PIMouseLookX", "c_PIMouseLookY", "c_PIFire", "c_PIAction",
          "c_PIReload", "c_PILie", "c_PICrouch", "c_PIUse"}},
        // The free camera before spawning and in the sample level's show: slide, fly, turn, slower, faster.
        {"free camera",
         "defaultPlayerInputControlMap",
         {"c_PIYaw", "c_PIThrottle", "c_PIMouseLookX", "c_PIMouseLookY", "c_PIWalk", "c_PIRun"}},
        {"sample level's tank", "LandSeaPlayerInputControlMap",
         templateInputs("Kv2031/Levels/Sample/objects/Tank.con")},
        {"car", "LandSeaPlayerInputControlMap", templateInputs("Objects/Vehicles/Land/kv_car/Physics.con")},
        {"boat", "LandSeaPlayerInputControlMap", templateInputs("Objects/Vehicles/Boat.con")},
        {"sample level's boat", "LandSeaPlayerInputControlMap",
         templateInputs("Kv2031/Levels/Sample/objects/Boat.con")},
        {"plane", "AirPlayerInputControlMap", templateInputs("Objects/Vehicles/Plane.con")},
    };
    for (const Kind& kind : kinds)
    {
        EXPECT_FALSE(kind.inputs.empty()) << kind.name << " reads no input";
        for (const std::string& input : kind.inputs)
            EXPECT_TRUE(bound(bindings, kind.map, input))
                << "the " << kind.name << " reads " << input << ", which " << kind.map << " does not bind";
    }
    // Every vehicle is left with the use key.
    for (const char* map : {"LandSeaPlayerInputControlMap", "AirPlayerInputControlMap"})
        EXPECT_TRUE(bound(bindings, map, "c_PIUse")) << map;
}

TEST(ShippedControlMaps, ASoldierStrafesOnAAndDAndTurnsWithTheMouseAlone)
{
    const std::vector<Binding> bindings = shippedBindings();
    const std::string infantry = "defaultPlayerInputControlMap";
    bool strafeKeys = false;
    for (const Binding& b : bindings)
    {
        if (b.map != infantry) continue;
        if (b.input == "c_PIYaw" && b.line.find("IDKey_D IDKey_A") != std::string::npos) strafeKeys = true;
        // The mouse on c_PIYaw would slide the soldier sideways whenever he turns.
        if (b.input == "c_PIYaw" || b.input == "c_PIRoll" || b.input == "c_PIPitch")
        {
            EXPECT_EQ(b.line.find("IDFMouse"), std::string::npos) << b.line;
        }
        // A and D are the strafe keys only.
        std::istringstream words(b.line);
        const std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
        if (std::find(tokens.begin(), tokens.end(), "IDKey_A") != tokens.end() ||
            std::find(tokens.begin(), tokens.end(), "IDKey_D") != tokens.end())
        {
            EXPECT_EQ(b.input, "c_PIYaw") << b.line;
        }
    }
    EXPECT_TRUE(strafeKeys) << "D and A do not strafe";
}

TEST(ShippedControlMaps, NoKeyDrivesTwoInputsOfOneMap)
{
    // A vehicle's map holds its own keys and the common player keys: a key bound twice
    // does two things at once (the plane's yaw on the use key did).
    std::map<std::string, std::map<std::string, std::set<std::string>>> inputsByKey;
    for (const Binding& b : shippedBindings())
    {
        std::istringstream words(b.line);
        std::string command, input, device, positive, negative;
        words >> command >> input >> device >> positive >> negative;
        if (device != "IDFKeyboard") continue;
        inputsByKey[b.map][positive].insert(b.input);
        if (command == "ControlMap.addKeysToAxisMapping") inputsByKey[b.map][negative].insert(b.input);
    }
    ASSERT_FALSE(inputsByKey.empty());
    for (const auto& [map, keys] : inputsByKey)
        for (const auto& [key, inputs] : keys)
        {
            // The game map gives some keys several meanings on purpose (Escape: menu, back).
            if (map == "defaultGameControlMap") continue;
            EXPECT_EQ(inputs.size(), 1u) << key << " drives " << inputs.size() << " inputs of " << map;
        }
}
} // namespace
