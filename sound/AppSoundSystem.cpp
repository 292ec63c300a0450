/*
 * Runs the sound output as one unit behind a single global instance and draws its statistics and
 * debug circles. A start registers the volume groups, builds loader, device and listener, hooks up
 * the renderer's video sound and sets `started` last; the output setting, updates, drawing and
 * shutdown do nothing until then. Each update goes from the environment sound through the listener
 * to the players and patches and ends with one commit. Shutdown takes the pieces down users first,
 * so that none outlives what it points into.
 */
#include "sound/AppSoundSystem.h"
#include "sound/SoundVolumeGroups.h"

#include "ENGINE/RendPCDX8/DebugDrawers.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/IBase.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/dsound/Device.h"
#include "sound/EnvironmentSound.h"
#include "sound/PatchTable.h"
#include "sound/SampleCache.h"
#include "sound/SoundConsole.h"
#include "sound/SoundDevice.h"
#include "sound/SoundFileLoader.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatchGroup.h"
#include "sound/SoundScriptReader.h"
#include "sound/VoiceScheduler.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"
#include "world/PlayerControl.h"
#include "world/physics/PhysicsNode.h"

#include <cmath>
#include <cstdio>

namespace vesk::tyr3::sound
{
namespace
{
// Defined above the link further down, which takes its address: objects of one file are
// constructed in order of definition and destroyed in reverse. At exit its destructor still shuts
// sound down.
AppSoundSystem theAppSoundSystem;

// What the renderer's video textures ask for the sound output while sound runs.
class AppSoundOutput final : public rend::SoundOutput
{
public:
    void* getSoundDevice() override
    {
        // Asked for at each call and not stored, so the answer follows the device as it is created
        // and destroyed.
        ISoundDevice* device = sound::getSoundDevice();
        return device ? device->getDirectSound() : nullptr;
    }
};

rend::SoundOutput* makeAppSoundOutput()
{
    return new AppSoundOutput;
}

// The velocity last handed to the listener.
Vec3 listenerVelocity;

// The sound debug drawing's marks: white circles of 20 segments.
constexpr f32 SoundObjectMarkRadius = 0.3f;
constexpr u32 SoundObjectMarkSegments = 20;
constexpr u32 SoundObjectMarkColour = 0xFFFFFFFF;

const kv::SubsystemLink<kv::ISoundService, kv::NullSoundService> appSoundLink(&theAppSoundSystem);

// The device opens the default output, or takes the one given.
bool openOutput(std::unique_ptr<platform::dsound::Device> output, SoundFileLoader* loader)
{
    // The default output needs only the device interface. A given output goes to initWithOutput of
    // the concrete class, hence the cast; with another device type the start fails and the output
    // is destroyed with the parameter.
    if (!output) return getSoundDevice()->init(nullptr, loader);
    auto* device = dynamic_cast<DX8SoundDevice*>(getSoundDevice());
    return device && device->initWithOutput(std::move(output), nullptr, loader);
}
} // namespace

AppSoundSystem::AppSoundSystem() = default;

AppSoundSystem::~AppSoundSystem()
{
    // Does nothing after an explicit shutdown, because that has already cleared `started`.
    shutdownSound();
}

bool AppSoundSystem::startSound()
{
    return startSound(nullptr);
}

bool AppSoundSystem::startSound(std::unique_ptr<platform::dsound::Device> output)
{
    // A second start is refused before anything is touched, so the running device and its loader
    // stay as they are.
    if (started) return false;
    // The groups come first: patches find them whether or not a device starts.
    registerVolumeGroup("Default");
    registerVolumeGroup("Menu");
    loader = std::make_unique<SoundFileLoader>();
    // Evaluated left to right: the output is opened only once a device exists. The device receives
    // the loader as a raw pointer, so the loader has to live as long as the device.
    if (!createSoundDevice() || !openOutput(std::move(output), loader.get()))
    {
        KV_LOG_AT(LogLog) << "No sound output: sound is off";
        // Nothing of a failed start stays behind.
        destroySoundDevice();
        // Goes after the device, which was handed its address. `started` is still false here, so a
        // later start can try again.
        loader.reset();
        return false;
    }
    // The result is not checked: sound also runs without a listener, and the functions here that
    // use one test for null.
    createListenerWithFactors();
    // "@ROOT/" in script paths names the data root.
    sound::setSoundScriptVariable("ROOT/", "");
    // The factory has to be in place before the renderer is told to create its output.
    rend::setSoundOutputFactory(&makeAppSoundOutput);
    rend::createSoundOutput();
    lastListenerPosition = Vec3();
    started = true;
    return true;
}

bool createListenerWithFactors()
{
    if (!createListener()) return false;
    SoundListener* listener = getSoundListener();
    if (!listener->init())
    {
        KV_LOG_AT(LogWarning) << "The sound output has no listener: sounds are not placed";
        // Removed again so that code asking for the listener does not work on one whose init
        // failed.
        deleteListener();
        return false;
    }
    const SoundFactors& f = soundFactors();
    listener->setDistanceFactor(f.distance);
    listener->setRolloffFactor(f.rolloff);
    listener->setDopplerFactor(f.doppler);
    listener->commit();
    return true;
}

void updateListenerFromCamera()
{
    SoundListener* listener = getSoundListener();
    if (!listener) return;
    world::IPlayerManager* players = world::playerManager();
    IPlayer* player = players ? players->getLocalPlayer() : nullptr;
    world::ICamera* camera = player ? player->getCamera() : nullptr;
    auto* view = queryInterfaceAs<world::IObject>(camera);
    const Mat4* m = view ? view->getAbsoluteMatrix() : nullptr;
    // Without a matrix at the end of this chain the listener keeps the place, velocity and
    // orientation of an earlier update.
    if (!m) return;
    if (world::IObject* root = view->getRootParent())
    {
        // The velocity is that of the camera's root object, such as the body the camera rides on;
        // a root without a physics node counts as standing still. When the camera has no root
        // parent, the last velocity is handed on again.
        world::IPhysicsNode* node = world::physics::physicsNodeOf(root);
        listenerVelocity = node ? node->getVelocity() : Vec3();
    }
    // The matrix holds its axes in rows: row 1 is up, row 2 front and row 3 the position.
    const Vec3 position = m->rows[3].xyz(), front = m->rows[2].xyz(), top = m->rows[1].xyz();
    listener->setPosition(&position);
    listener->setVelocity(&listenerVelocity);
    listener->setOrientation(&front, &top);
}

bool AppSoundSystem::applySoundOutput()
{
    if (!started) return false;
    // The device is used without a null test; `started` is set only after it was created and
    // opened.
    return getSoundDevice()->setPrimaryFormat(quality);
}

void AppSoundSystem::updateSound(f32 elapsed)
{
    if (!started) return;
    updateEnvironmentSound();
    // Before the players, because they measure their distance from the listener and place attached
    // voices at it. Moving it later would leave them one update behind.
    updateListenerFromCamera();
    updateSoundPlayers(elapsed);
    updateSoundPatches(elapsed);
    if (SoundListener* listener = getSoundListener()) listener->commit();
}

void AppSoundSystem::clearLevelSounds()
{
    // Needs no `started` test: with no group loaded, this deletes a null pointer, which has no
    // effect.
    clearEnvironmentSound();
}

void AppSoundSystem::drawSoundInfo(const kv::SoundTextOutput& out, f32 lastFrameSeconds)
{
    if (!started) return;
    Vec3 position;
    if (SoundListener* listener = getSoundListener()) listener->getPosition(&position);
    // A frame of 0.02 s gives 50, so a move of 0.5 along x shows as 25 units per second. A zero or
    // negative frame time gives velocity 0 and avoids the division.
    const f32 perSecond = lastFrameSeconds > 0.0f ? 1.0f / lastFrameSeconds : 0.0f;
    const Vec3 velocity((position.x - lastListenerPosition.x) * perSecond,
                        (position.y - lastListenerPosition.y) * perSecond,
                        (position.z - lastListenerPosition.z) * perSecond);
    // The velocity shown comes from the positions at two draws of this text, not from the velocity
    // handed to the listener.
    lastListenerPosition = position;

    ISoundDevice* device = getSoundDevice();
    const VoiceScheduler& voices = voiceScheduler();
    const u32 bytes2d = SampleCache::of(SampleCache::Kind2D).getSampleMemory();
    const u32 bytes3d = SampleCache::of(SampleCache::Kind3D).getSampleMemory();
    // Decimal megabytes: 2500000 bytes show as 2.5 Mb.
    const f64 mega = 0.000001;
    constexpr i32 x = 100;
    out(x, 355,
        formatString("VM Voices: Max = %d, Free = %d", i32(voices.getMaxVoices()),
                     i32(voices.getFreeVoices())));
    out(x, 370,
        formatString("HW Voices: Max = %d, Free = %d", i32(device->getMaxHardwareVoices()),
                     i32(device->getFreeHardwareVoices())));
    out(x, 385, formatString("Primary buffer frequency = %d", i32(device->getPrimaryFrequency())));
    out(x, 400,
        formatString("Sample memory: Total = %d bytes ( %.1f Mb), 2d = %d ( %.1f Mb), 3d = %d ( %.1f Mb)",
                     i32(bytes2d + bytes3d), f64(bytes2d + bytes3d) * mega, i32(bytes2d), f64(bytes2d) * mega,
                     i32(bytes3d), f64(bytes3d) * mega));
    out(x, 415, formatString("Active patches = %d", i32(getSoundPlayerCount())));
    out(x, 430,
        formatString("Pos = X: %.2f, Y: %.2f, Z: %.2f", f64(position.x), f64(position.y), f64(position.z)));
    out(x, 445,
        formatString("Velocity = X: %.2f, Y: %.2f, Z: %.2f", f64(velocity.x), f64(velocity.y),
                     f64(velocity.z)));
    out(x, 460,
        formatString("Speed = %.1f", std::sqrt(f64(velocity.x) * velocity.x + f64(velocity.y) * velocity.y +
                                               f64(velocity.z) * velocity.z)));
}

std::vector<SoundObjectMark> soundObjectMarks()
{
    std::vector<SoundObjectMark> marks;
    SoundListener* listener = getSoundListener();
    if (!listener) return marks;
    Vec3 front, top;
    listener->getOrientation(&front, &top);
    forEachSoundLayerPosition([&](const Vec3& at) { marks.push_back({at, front, SoundObjectMarkRadius}); });
    return marks;
}

void AppSoundSystem::drawSoundDebug(bool drawObjects)
{
    if (!started || !drawObjects) return;
    const std::vector<SoundObjectMark> marks = soundObjectMarks();
    // Leaves before the drawer is made, so a frame without marks costs no vertex block.
    if (marks.empty()) return;
    // Made for the frame: a debug view need not hold a vertex block past the renderer.
    rend::DebugCircleDrawer circles(SoundObjectMarkSegments + 1, false);
    for (const SoundObjectMark& m : marks)
        circles.draw(m.normal, m.centre, m.radius, SoundObjectMarkColour);
}

void AppSoundSystem::shutdownSound()
{
    if (!started) return;
    // First, because this output hands the device's DirectSound object to the renderer.
    rend::destroySoundOutput();
    clearEnvironmentSound();
    // The patches' voices hold buffers of the device and samples of the caches: they go
    // before the device, not after it with the caches at exit.
    clearSoundPatches();
    deleteListener();
    // Before the loader, whose raw pointer the device was given at the start.
    destroySoundDevice();
    loader.reset();
    started = false;
}

void AppSoundSystem::setSoundScriptVariable(const std::string& name, const std::string& value)
{
    // The qualified name reaches the namespace function; unqualified, the call would find this
    // member and recurse without end. The same holds for setVolumeGroup below.
    sound::setSoundScriptVariable(name, value);
}

bool AppSoundSystem::setVolumeGroup(const std::string& group, f32 gain)
{
    return sound::setVolumeGroup(group, gain);
}
} // namespace vesk::tyr3::sound
