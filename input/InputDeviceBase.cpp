/*
 * Opens the platform input object, creates one device from it and keeps that device's sharing mode
 * and acquired state. The calls go in that order: createDevice needs the input, and the later
 * methods need the device, answering false or logging an error while it is null.
 */
#include "input/InputDeviceBase.h"

#include "foundation/Log.h"

namespace vesk::tyr3::io
{
namespace pdi = platform::dinput;

namespace
{
// Shared by every InputDeviceBase; null means the platform's own create is used.
InputDeviceBase::Opener directInputOpener = nullptr;
}

void InputDeviceBase::setOpener(Opener opener)
{
    directInputOpener = opener;
}

bool InputDeviceBase::openDirectInput()
{
    std::string error;
    const pdi::Result result =
        directInputOpener ? directInputOpener(input, &error) : pdi::Input::create(input, &error);
    if (result == pdi::Result::Ok && input) return true;
    // Drops whatever a failed opener left behind, so createDevice finds no input and answers
    // false.
    input.reset();
    switch (result)
    {
    case pdi::Result::OldVersion:
        KV_LOG_ERROR << "InputDeviceBase error oldversion";
        break;
    case pdi::Result::OutOfMemory:
        KV_LOG_ERROR << "InputDeviceBase error out of memory";
        break;
    case pdi::Result::InvalidParam:
        KV_LOG_ERROR << "InputDeviceBase error invalid param";
        break;
    case pdi::Result::BetaVersion:
        KV_LOG_ERROR << "InputDeviceBase error betaversion";
        break;
    // Also reached by an Ok result that came with no input object.
    default:
        KV_LOG_ERROR << "InputDeviceBase error other error " << i32(result)
                     << (error.empty() ? "" : " (" + error + ")");
        break;
    }
    KV_LOG_ERROR << "init failed";
    return false;
}

bool InputDeviceBase::createDevice(pdi::DeviceKind kind, u32 index)
{
    if (!input) return false;
    return input->createDevice(kind, index, device) == pdi::Result::Ok && device;
}

void InputDeviceBase::setBufferSize(u32 events)
{
    if (!device || device->setBufferSize(events) != pdi::Result::Ok)
        KV_LOG_ERROR << "Failed to init buffered mode";
}

bool InputDeviceBase::setNonExclusive(bool value, bool keyboard)
{
    if (!device) return false;
    u32 level = pdi::CoopForeground | (value ? pdi::CoopNonExclusive : pdi::CoopExclusive);
    if (keyboard) level |= pdi::CoopNoWindowsKey;
    // The recorded mode changes only once the platform accepts the level, so a refused request
    // leaves isNonExclusive as it was.
    if (device->setCooperativeLevel(level) != pdi::Result::Ok) return false;
    nonExclusive = value;
    return true;
}

// True means only that a device exists; isAcquired tells whether the attempt worked. In contrast,
// reacquire returns the outcome itself.
bool InputDeviceBase::acquire()
{
    if (!device) return false;
    // Already acquired counts as acquired.
    acquired = pdi::succeeded(device->acquire());
    return true;
}

bool InputDeviceBase::unacquire()
{
    if (!device) return false;
    device->unacquire();
    acquired = false;
    return true;
}

bool InputDeviceBase::reacquire()
{
    acquired = device && pdi::succeeded(device->acquire());
    return acquired;
}
} // namespace vesk::tyr3::io
