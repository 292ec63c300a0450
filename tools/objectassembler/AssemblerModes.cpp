#include "tools/objectassembler/AssemblerModes.h"

namespace vesk::tyr3::tool
{
namespace
{
// A mode whose editing is not there yet: its name and key only.
class PendingMode final : public EditMode
{
public:
    PendingMode(const char* name, u32 key) : name(name), key(key) {}
    void init() override {}
    void shutdown() override {}
    void activate() override {}
    void draw(ObjectSelection*, kv::IFont*, rend::IRenderView*) override {}
    void onMouseMove(f32, f32, u32, ObjectSelection*, rend::IRenderView*) override {}
    void onLeftButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    void onRightButton(bool, u32, RandomizeSettings*, ObjectSelection*, rend::IRenderView*) override {}
    void onKey(u32, ObjectSelection*, rend::IRenderView*) override {}
    void setSensitivity(f32) override {}
    const char* getName() override { return name; }
    u32 getKey() override { return key; }

private:
    const char* name;
    u32 key;
};
} // namespace

std::vector<std::unique_ptr<EditMode>> createAssemblerModes()
{
    std::vector<std::unique_ptr<EditMode>> modes;
    modes.push_back(std::make_unique<PendingMode>("Select", '1'));
    modes.push_back(std::make_unique<PendingMode>("Rotate", '3'));
    modes.push_back(std::make_unique<PendingMode>("Move", '2'));
    modes.push_back(std::make_unique<AssemblerTestMode>());
    return modes;
}
} // namespace vesk::tyr3::tool
