/*
 * Maps input numbers to keys, buttons, axes and hats. The add methods fill a primary or secondary
 * slot of a record, and update polls the devices and stores each result in that record. The
 * getters just return what the last update stored, so they do not change until update runs again.
 * Axis slots also carry a ramp value between updates, and trigger slots a repeat timer, so dt must
 * be the time since the previous update.
 */
#include "input/ControlMap.h"

#include "input/InputDevice.h"
#include "input/InputVocabulary.h"
#include "io/InputDeviceManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk::tyr3::io
{
namespace
{
IInputDevice* findInputDevice(u32 flags)
{
    // There may be no manager yet; callers treat a null device as one with no input.
    InputDeviceManager* manager = inputDeviceManager();
    return manager ? manager->getDevice(flags) : nullptr;
}

IAxisDevice* asAxisDevice(IInputDevice* device)
{
    return queryInterfaceAs<IAxisDevice>(device);
}

IKeyboardDevice* asKeyboard(IInputDevice* device)
{
    return queryInterfaceAs<IKeyboardDevice>(device);
}

bool isKeyboardDevice(IInputDevice* device)
{
    return device && device->getType() == InputDeviceKeyboard;
}

// Down and newly pressed state of a key (keyboard) or a button mask (other devices).
void readKeyOrButton(IInputDevice* device, u32 code, bool& down, bool& pressed)
{
    // Both answers are false unless a device interface is found. A keyboard code is cut to its low
    // 8 bits, so 0x141 tests key 0x41; for other devices the code is passed whole, as a button
    // mask.
    down = pressed = false;
    if (isKeyboardDevice(device))
    {
        if (IKeyboardDevice* keyboard = asKeyboard(device))
        {
            down = keyboard->isKeyDown(code & 0xFF);
            pressed = keyboard->wasKeyPressed(code & 0xFF);
        }
        return;
    }
    if (IAxisDevice* axes = asAxisDevice(device))
    {
        down = axes->isButtonDown(code);
        pressed = axes->wasButtonPressed(code);
    }
}

bool isDown(IInputDevice* device, u32 code)
{
    bool down = false, pressed = false;
    readKeyOrButton(device, code, down, pressed);
    return down;
}
} // namespace

IBase* ControlMap::queryInterface(u32 interfaceId)
{
    return (interfaceId == IBase::IID || interfaceId == IID) ? this : nullptr;
}

ControlMap::AxisMapping* ControlMap::axisSlot(i32 input, bool secondary)
{
    auto it = axisMappings.find(input);
    if (it == axisMappings.end())
    {
        // A secondary binding can only join an existing record, so the primary must be added
        // first; otherwise the add method returns false.
        if (secondary) return nullptr;
        it = axisMappings.emplace(input, std::make_unique<AxisMappingRecord>()).first;
    }
    return secondary ? &it->second->secondary : &it->second->primary;
}

ControlMap::TriggerMapping* ControlMap::triggerSlot(i32 input, bool secondary)
{
    auto it = triggerMappings.find(input);
    // Triggers live in their own map, so the same input number can have an axis record and a
    // trigger record.
    if (it == triggerMappings.end())
    {
        if (secondary) return nullptr;
        it = triggerMappings.emplace(input, std::make_unique<TriggerMappingRecord>()).first;
    }
    return secondary ? &it->second->secondary : &it->second->primary;
}

bool ControlMap::setAxis(i32 input, bool secondary, u32 flags, u32 kind, u32 p1, u32 p2, u32 p3, u32 p4,
                         bool invert)
{
    AxisMapping* slot = axisSlot(input, secondary);
    if (!slot) return false;
    // Replaces the source but not the ramp value, so a binding changed while held goes on from
    // where it was.
    slot->deviceFlags = flags;
    slot->sourceKind = kind;
    slot->p1 = p1;
    slot->p2 = p2;
    slot->p3 = p3;
    slot->p4 = p4;
    slot->invert = invert;
    return true;
}

bool ControlMap::setTrigger(i32 input, bool secondary, u32 flags, u32 kind, u32 code, u32 axis, f32 mode)
{
    TriggerMapping* slot = triggerSlot(input, secondary);
    if (!slot) return false;
    slot->deviceFlags = flags;
    slot->sourceKind = kind;
    slot->code = code;
    slot->axis = axis;
    slot->mode = mode;
    return true;
}

bool ControlMap::addKeyAndButtonToAxisMapping(i32 input, u32 keyFlags, u32 key, u32 buttonFlags, u32 button,
                                              bool secondary)
{
    // The first pair (p1, p3) pushes the axis up and the second (p2, p4) pushes it down. Here the
    // key is up and the button down; the next method swaps them.
    return setAxis(input, secondary, buttonFlags, AxisFromKeyAndButton, keyFlags, buttonFlags, key, button,
                   false);
}

bool ControlMap::addButtonAndKeyToAxisMapping(i32 input, u32 buttonFlags, u32 button, u32 keyFlags, u32 key,
                                              bool secondary)
{
    return setAxis(input, secondary, buttonFlags, AxisFromKeyAndButton, buttonFlags, keyFlags, button, key,
                   false);
}

bool ControlMap::addHatToAxesMapping(i32 horizontal, i32 vertical, u32 flags, u32 hat, bool invert)
{
    // The fourth value picks the direction hatRamp looks at: 1 for left and right, 0 for up and
    // down.
    const bool first = setAxis(horizontal, false, flags, AxisFromHat, hat, 1, 0, 0, invert);
    const bool second = setAxis(vertical, false, flags, AxisFromHat, hat, 0, 0, 0, invert);
    return first && second;
}

bool ControlMap::addKeysToAxisMapping(i32 input, u32 flags, u32 positiveKey, u32 negativeKey, bool secondary)
{
    return setAxis(input, secondary, flags, AxisFromKeys, positiveKey, negativeKey, 0, 0, false);
}

bool ControlMap::addButtonsToAxisMapping(i32 input, u32 flags, u32 positiveMask, u32 negativeMask,
                                         bool secondary)
{
    return setAxis(input, secondary, flags, AxisFromButtons, positiveMask, negativeMask, 0, 0, false);
}

bool ControlMap::addAxisToAxisMapping(i32 input, u32 flags, u32 axis, bool invert, bool secondary)
{
    return setAxis(input, secondary, flags, AxisFromAxis, 0, axis, 0, 0, invert);
}

bool ControlMap::addAxisToAxesMapping(i32 positive, i32 negative, u32 flags, u32 axis, bool invert,
                                      bool secondary)
{
    // Splits one axis into two inputs that each read from 0 to 1. At -0.6 the positive input gives
    // 0 and the negative one 0.6.
    const bool first = setAxis(positive, secondary, flags, AxisFromAxis, 1, axis, 0, 0, invert);
    const bool second = setAxis(negative, secondary, flags, AxisFromAxis, 2, axis, 0, 0, invert);
    return first && second;
}

bool ControlMap::addAxisToTriggerMapping(i32 positive, i32 negative, u32 flags, u32 axis, bool secondary)
{
    // The code carries the side of the axis, 1 or 2. The mode has to be 0, since fire rejects an
    // axis source with any other.
    const bool first = setTrigger(positive, secondary, flags, TriggerFromAxis, 1, axis, 0.0f);
    const bool second = setTrigger(negative, secondary, flags, TriggerFromAxis, 2, axis, 0.0f);
    return first && second;
}

bool ControlMap::addKeyToTriggerMapping(i32 input, u32 flags, u32 key, f32 mode, bool secondary)
{
    return setTrigger(input, secondary, flags, TriggerFromKey, key, 0, mode);
}

bool ControlMap::addButtonToTriggerMapping(i32 input, u32 flags, u32 mask, f32 mode, bool secondary)
{
    return setTrigger(input, secondary, flags, TriggerFromButton, mask, 0, mode);
}

void ControlMap::removeMapping(i32 input)
{
    // An input with both kinds of mapping loses just its trigger here; a second call removes the
    // axis.
    if (triggerMappings.erase(input) != 0) return;
    axisMappings.erase(input);
}

void ControlMap::clear()
{
    axisMappings.clear();
    triggerMappings.clear();
}

const ControlMap::AxisMappingRecord* ControlMap::findAxisRecord(i32 input) const
{
    auto it = axisMappings.find(input);
    return it == axisMappings.end() ? nullptr : it->second.get();
}

const ControlMap::TriggerMappingRecord* ControlMap::findTriggerRecord(i32 input) const
{
    auto it = triggerMappings.find(input);
    return it == triggerMappings.end() ? nullptr : it->second.get();
}

f32 ControlMap::getAxisValue(i32 input) const
{
    const AxisMappingRecord* record = findAxisRecord(input);
    return record ? record->value : 0.0f;
}

bool ControlMap::isAnalog(i32 input) const
{
    const AxisMappingRecord* record = findAxisRecord(input);
    return record && record->analog;
}

bool ControlMap::isTriggered(i32 input) const
{
    // Reading does not consume the trigger: it answers the same until the next update.
    const TriggerMappingRecord* record = findTriggerRecord(input);
    return record && record->on;
}

f32 ControlMap::rampStep(AxisMapping& binding, bool up, bool down, f32 dt)
{
    // Moves the value toward 1 or -1 while held and back to 0 when released. With a rise time of
    // 0.5 and dt 0.125 each update adds 0.25, so 1 is reached in four. If both directions are
    // held, up wins.
    f32 v = binding.value;
    if (up)
    {
        v = std::min(v + dt / riseTime, 1.0f);
    }
    else if (down)
    {
        v = std::max(v - dt / riseTime, -1.0f);
    }
    else
    {
        // The size shrinks and the sign is put back, so the value stops at 0 and does not cross
        // it: -0.25 with a step of 0.5 gives 0.
        const f32 sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
        const f32 magnitude = std::max(std::fabs(v) - dt / fallTime, 0.0f);
        v = magnitude * sign;
    }
    // A NaN would otherwise stay for good, since each step starts from the stored value. A zero
    // time with a zero dt gets here too, as 0 / 0.
    if (std::isnan(v)) v = 0.0f; // a rise or fall time of NaN from a script
    binding.value = v;
    return v;
}

f32 ControlMap::ramp(AxisMapping& binding, IInputDevice* device, f32 dt)
{
    bool up = false, down = false;
    if (binding.sourceKind == AxisFromKeyAndButton)
    {
        // A keyboard half looks up its own device; the other half uses the one found through the
        // binding's deviceFlags.
        up = binding.p1 == IDFKeyboard ? isDown(findInputDevice(binding.p1), binding.p3)
                                       : isDown(device, binding.p3);
        down = binding.p2 == IDFKeyboard ? isDown(findInputDevice(binding.p2), binding.p4)
                                         : isDown(device, binding.p4);
    }
    else
    {
        up = isDown(device, binding.p1);
        down = isDown(device, binding.p2);
    }
    return rampStep(binding, up, down, dt);
}

f32 ControlMap::hatRamp(AxisMapping& binding, IInputDevice* device, f32 dt)
{
    bool up = false, down = false;
    if (device && device->getType() == InputDeviceGameController)
    {
        auto* controller = static_cast<IGameControllerDevice*>(asAxisDevice(device));
        // A result of -1 means no direction, as does a missing controller; the value then falls
        // back toward 0.
        const i32 h = controller ? controller->getHat(binding.p1) : -1;
        if (h != -1)
        {
            // The hat angle is in hundredths of a degree: 9000 becomes pi / 2, whose sine of 1
            // pushes the horizontal input up. At 4500 both inputs move.
            const f64 a = std::clamp(f64(h) * (std::numbers::pi / 180.0) * 0.01, -1000.0, 1000.0);
            if (binding.p2 & 0xFF)
            {
                // The small threshold absorbs rounding, as the sine or cosine of a right angle
                // seldom comes out as exactly 0.
                up = std::sin(a) > 0.001;
                down = std::sin(a) < -0.001;
            }
            else
            {
                // The vertical input runs the other way: an angle of 0 has cosine 1 and pushes it
                // down, 18000 pushes it up.
                up = std::cos(a) < -0.001;
                down = std::cos(a) > 0.001;
            }
        }
    }
    return rampStep(binding, up, down, dt);
}

f32 ControlMap::evaluate(AxisMapping& binding, f32 dt)
{
    // Without its device the binding reads 0, while the stored ramp value is left alone.
    IInputDevice* device = findInputDevice(binding.deviceFlags);
    f32 r = 0.0f;
    if (device)
    {
        switch (binding.sourceKind)
        {
        case AxisFromAxis:
        {
            IAxisDevice* axes = asAxisDevice(device);
            r = axes ? axes->getAxis(binding.p2, true) : 0.0f;
            if (binding.p1 == 1) r = std::max(r, 0.0f);
            // The negative half is returned as a positive amount.
            if (binding.p1 == 2) r = r <= 0.0f ? -r : 0.0f;
            binding.value = r;
            break;
        }
        case AxisFromButtons:
        case AxisFromKeys:
            r = ramp(binding, device, dt);
            break;
        case AxisFromHat:
            r = hatRamp(binding, device, dt);
            break;
        case AxisFromKeyAndButton:
            // Both devices must be present, or the axis reads 0 even while the remaining one is
            // held.
            if (findInputDevice(binding.p1) && findInputDevice(binding.p2)) r = ramp(binding, device, dt);
            break;
        default:
            break;
        }
    }
    // Applied to the result alone. The stored ramp value keeps its sign; inverting it there would
    // flip the direction at each update.
    return binding.invert ? -r : r;
}

bool ControlMap::fire(TriggerMapping& binding, f32 dt)
{
    IInputDevice* device = findInputDevice(binding.deviceFlags);
    if (!device) return false;
    if (binding.sourceKind == TriggerFromAxis)
    {
        if (binding.mode != 0.0f) return false;
        IAxisDevice* axes = asAxisDevice(device);
        if (!axes) return false;
        const f32 r = axes->getAxis(binding.axis, true);
        // There is no dead zone here: any value on the chosen side of 0 fires.
        return binding.code == 2 ? r < 0.0f : r > 0.0f;
    }
    if (binding.sourceKind != TriggerFromKey && binding.sourceKind != TriggerFromButton) return false;

    bool down = false, pressed = false;
    readKeyOrButton(device, binding.code, down, pressed);
    // The two named modes are tested first; any other mode is used as a repeat interval in the
    // unit of dt.
    if (binding.mode == c_CMPushAndHold) return down;
    if (binding.mode == c_CMNonRepetive) return pressed;
    if (!down)
    {
        // The timer runs on while the key is up. A new press fires at once whatever is left on it.
        binding.repeatTimer -= dt;
        return false;
    }
    if (binding.repeatTimer <= 0.0 || pressed)
    {
        // This update's dt counts toward the interval. With mode 0.5 and dt 0.125 the timer starts
        // at 0.375, reaches 0 after three updates and fires on the fourth, 0.5 after the press.
        binding.repeatTimer = f64(binding.mode) - dt;
        return true;
    }
    binding.repeatTimer -= dt;
    return false;
}

void ControlMap::update(f32 dt)
{
    for (auto& [input, record] : axisMappings)
    {
        // Without a primary device the whole record is passed over, secondary included, and keeps
        // its last value.
        if (record->primary.deviceFlags == 0) continue;
        const f32 v = evaluate(record->primary, dt);
        record->value = v;
        record->analog = record->primary.sourceKind == AxisFromAxis;
        if (record->secondary.deviceFlags == 0) continue;
        const f32 s = evaluate(record->secondary, dt);
        // The stronger deflection wins whatever its sign: a secondary of -0.8 beats a primary of
        // 0.5. On a tie the primary stays.
        if (std::fabs(s) > std::fabs(v))
        {
            record->value = s;
            record->analog = record->secondary.sourceKind == AxisFromAxis;
        }
    }
    for (auto& [input, record] : triggerMappings)
    {
        if (record->primary.deviceFlags == 0) continue;
        bool on = fire(record->primary, dt);
        // The call to fire stands before the || so that it runs even when the primary has fired;
        // swapped, the secondary's repeat timer would stop in those updates.
        if (record->secondary.deviceFlags != 0) on = fire(record->secondary, dt) || on;
        record->on = on;
    }
}
} // namespace vesk::tyr3::io
