// Fuzz target of GUI file loading: the input is loaded as a screen (both file layouts, every
// property kind of the test classes, references by path to itself under a second name) and,
// when it loads, saved back. Seeds: tests/fuzz/corpus/gui, saved by the GUI tests
// (RoundTrip.KeptFuzzSeedsStillLoad with KV_FUZZ_SEED_DIR set).
#include "GuiTestSupport.h"

#include <cstddef>
#include <cstdint>

using namespace vesk::quil;
using namespace guitest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20)) return 0;
    TestSystem system;
    system.init();
    system.registerObject(new CountingFunction("Exit"), "Menu");
    std::vector<u8> bytes(data, data + size);
    system.files["Screens/Main"] = bytes;
    system.files["Screens/Other"] = bytes;
    Object* field = nullptr;
    if (Object::loadNamed(&system, &field, "Screens/Main")) Object::saveNamed(&system, &field);
    // A root that could not be named belongs to the field.
    Object::releaseTree(&system, &field);
    return 0;
}
