// A control map turns the state of the input devices into game or player input values.
// Each input id has at most one axis record (a continuous value: an analog axis, two keys
// or buttons ramping towards +1 and -1, a hat direction) and one trigger record (on/off:
// a key or button held, pressed once or auto-repeating, or one direction of an axis), each
// with a primary and a secondary binding. update() runs once per input tick.
//
//   ControlMap* map = controlMapManager()->create("defaultGameControlMap");
//   map->addKeyToTriggerMapping(c_GIMenu, IDFKeyboard, IDKey_Escape, c_CMNonRepetive, false);
//   map->update(1.0f / 30.0f);
//   if (map->isTriggered(c_GIMenu)) openMenu();
#pragma once

#include "foundation/IBase.h"

#include <map>
#include <memory>
#include <string>

namespace vesk::tyr3::io
{
class IInputDevice;

class ControlMap final : public RefCounted<IBase>
{
public:
    static constexpr u32 IID = 0xa4ee47fc;
    static constexpr u32 ClassId = 0xc4cd20fb;

    // Axis binding sources.
    enum AxisSource : u32
    {
        AxisFromAxis = 1,
        AxisFromButtons = 2,
        AxisFromKeys = 3,
        AxisFromHat = 4,
        AxisFromKeyAndButton = 5,
    };
    // Trigger binding sources.
    enum TriggerSource : u32
    {
        TriggerFromAxis = 1,
        TriggerFromButton = 2,
        TriggerFromKey = 3,
    };

    struct AxisMapping
    {
        u32 deviceFlags = 0; // 0: empty
        u32 sourceKind = 0;
        u32 p1 = 0, p2 = 0, p3 = 0, p4 = 0;
        f32 value = 0.0f; // ramp state
        bool invert = false;
    };
    struct AxisMappingRecord
    {
        AxisMapping primary;
        AxisMapping secondary;
        bool analog = false;
        f32 value = 0.0f;
    };
    struct TriggerMapping
    {
        u32 deviceFlags = 0; // 0: empty
        u32 sourceKind = 0;
        u32 code = 0; // direction (1 positive, 2 negative), button mask or key code
        u32 axis = 0;
        f64 repeatTimer = 0.0;
        f32 mode = 0.0f;
    };
    struct TriggerMappingRecord
    {
        TriggerMapping primary;
        TriggerMapping secondary;
        bool on = false;
    };

    ControlMap() = default;
    IBase* queryInterface(u32 id) override;

    void setName(const std::string& value) { name = value; }
    const std::string& getName() const { return name; }
    i32 getId() const { return id; }
    void setId(i32 value) { id = value; }

    bool hasAxisMapping(i32 input) const { return axisMappings.count(input) != 0; }
    bool hasTriggerMapping(i32 input) const { return triggerMappings.count(input) != 0; }

    // Bindings; secondary fills the second slot of an input that already has a record.
    bool addKeyAndButtonToAxisMapping(i32 input, u32 keyFlags, u32 key, u32 buttonFlags, u32 button,
                                      bool secondary);
    bool addButtonAndKeyToAxisMapping(i32 input, u32 buttonFlags, u32 button, u32 keyFlags, u32 key,
                                      bool secondary);
    // Horizontal input reads the hat's left-right, vertical its up-down; primary slots only.
    bool addHatToAxesMapping(i32 horizontal, i32 vertical, u32 flags, u32 hat, bool invert);
    bool addKeysToAxisMapping(i32 input, u32 flags, u32 positiveKey, u32 negativeKey, bool secondary);
    bool addButtonsToAxisMapping(i32 input, u32 flags, u32 positiveMask, u32 negativeMask, bool secondary);
    bool addAxisToAxisMapping(i32 input, u32 flags, u32 axis, bool invert, bool secondary);
    bool addAxisToAxesMapping(i32 positive, i32 negative, u32 flags, u32 axis, bool invert, bool secondary);
    bool addAxisToTriggerMapping(i32 positive, i32 negative, u32 flags, u32 axis, bool secondary);
    bool addKeyToTriggerMapping(i32 input, u32 flags, u32 key, f32 mode, bool secondary);
    bool addButtonToTriggerMapping(i32 input, u32 flags, u32 mask, f32 mode, bool secondary);

    // Removes the input's trigger record, or else its axis record.
    void removeMapping(i32 input);
    void clear();

    void setButtonRiseTime(f32 seconds) { riseTime = seconds; }
    void setButtonFallTime(f32 seconds) { fallTime = seconds; }
    f32 getButtonRiseTime() const { return riseTime; }
    f32 getButtonFallTime() const { return fallTime; }

    // Results of the last update.
    f32 getAxisValue(i32 input) const;
    bool isAnalog(i32 input) const;
    bool isTriggered(i32 input) const;

    // One tick of dt seconds.
    void update(f32 dt);

    const AxisMappingRecord* findAxisRecord(i32 input) const;
    const TriggerMappingRecord* findTriggerRecord(i32 input) const;

private:
    ~ControlMap() override = default;

    AxisMapping* axisSlot(i32 input, bool secondary);
    TriggerMapping* triggerSlot(i32 input, bool secondary);
    bool setAxis(i32 input, bool secondary, u32 flags, u32 kind, u32 p1, u32 p2, u32 p3, u32 p4, bool invert);
    bool setTrigger(i32 input, bool secondary, u32 flags, u32 kind, u32 code, u32 axis, f32 mode);

    f32 evaluate(AxisMapping& binding, f32 dt);
    f32 ramp(AxisMapping& binding, IInputDevice* device, f32 dt);
    f32 hatRamp(AxisMapping& binding, IInputDevice* device, f32 dt);
    f32 rampStep(AxisMapping& binding, bool up, bool down, f32 dt);
    bool fire(TriggerMapping& binding, f32 dt);

    std::string name;
    i32 id = 0;
    std::map<i32, std::unique_ptr<AxisMappingRecord>> axisMappings;
    std::map<i32, std::unique_ptr<TriggerMappingRecord>> triggerMappings;
    f32 riseTime = 0.001f;
    f32 fallTime = 0.001f;
};
} // namespace vesk::tyr3::io
