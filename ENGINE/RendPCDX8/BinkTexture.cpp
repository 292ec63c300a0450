/*
 * Plays a video file into a device texture, and music files as sound alone. For pictures, open
 * loads the file and creates the texture, and each getViewedTexture call runs update, which
 * decodes and copies a frame once it is due. For music, open just notes the name; switching the
 * sound on opens the file and hands it to a single process-wide player thread, taking that thread
 * from any other texture. The thread reads the owning texture's volume through a pointer, so the
 * texture has to stop its music before it goes away. Repeated late-frame reports swap the texture
 * for a 16-bit one.
 */
#include "ENGINE/RendPCDX8/BinkTexture.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/Win32Window.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "io/FileManager.h"
#include "io/StreamByteSource.h"
#include "platform/video/Video.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace vesk::tyr3::rend
{
namespace
{
// Shared by all video textures and atomic; update stores its texture's format here before it
// checks whether a frame is due.
std::atomic<u32> lastFormat{TF_XRGB_8888};

// Videos play their sound on the sound layer's output while sound runs.
void useSoundOutputForVideos()
{
    SoundOutput* holder = getSoundOutput();
    auto* output = static_cast<platform::dsound::Device*>(holder ? holder->getSoundDevice() : nullptr);
    // Nothing happens while the output is unchanged, so the log line appears when the output is
    // lost and not on each opened video.
    if (platform::video::getSoundOutput() == output) return;
    platform::video::setSoundOutput(output);
    if (!output) KV_LOG_AT(LogLog) << "Videos play without sound: the sound output is not running";
}

// The one music player: a thread that paces the sound of one music file.
struct MusicPlayer
{
    // A music texture still alive at exit: its thread must not outlive the player.
    ~MusicPlayer()
    {
        stop = true;
        if (thread.joinable()) thread.join();
    }

    // Guards owner, video and thread. The player thread never takes it, so joining that thread
    // with the guard held cannot deadlock.
    std::mutex guard;
    std::thread thread;
    // Not a counted reference: the owner clears it through stopMusic.
    BinkTexture* owner = nullptr;
    std::unique_ptr<platform::video::Video> video;
    // The player thread polls this without the guard, hence the atomic.
    std::atomic<bool> stop{false};
};

MusicPlayer& musicPlayer()
{
    static MusicPlayer player;
    return player;
}

// Every 33 ms: the volume, and the next frame's sound when it is due.
void runMusic(platform::video::Video* video, const std::atomic<u32>* volume, const std::atomic<bool>* stop)
{
    auto tick = std::chrono::steady_clock::now();
    while (!*stop)
    {
        // Advancing a fixed tick instead of sleeping 33 ms from now keeps the pace from drifting
        // by the time the work takes.
        tick += std::chrono::milliseconds(33);
        std::this_thread::sleep_until(tick);
        // A stop may arrive during the sleep, so it is tested again before the video is touched.
        if (*stop) break;
        video->setVolume(*volume);
        // True means the next frame is not due yet.
        if (video->wait()) continue;
        video->doFrame();
        video->nextFrame();
    }
}

// With the player's guard held: stops the thread and closes its file.
void stopMusicPlayer(MusicPlayer& player)
{
    player.stop = true;
    // The join comes before the video is closed, since the thread uses it through a raw pointer.
    // The stop flag is cleared last, ready for the next thread.
    if (player.thread.joinable()) player.thread.join();
    player.video.reset();
    player.owner = nullptr;
    player.stop = false;
}
} // namespace

BinkTexture::BinkTexture() = default;

BinkTexture::~BinkTexture()
{
    // For a music file this joins the player thread, which still reads this object's volume; it
    // has to come before the members are destroyed.
    setSoundEnabled(false);
    close();
    releaseDeviceTexture();
}

IBase* BinkTexture::queryInterface(u32 id)
{
    switch (id)
    {
    case 1:
    case IID_ITexture:
    case IID_ITexture2D:
    case IID_IBinkTexture:
        // The class has two interface bases, so the base id is always answered through this one to
        // give a single identity.
        return static_cast<IBinkTexture*>(this);
    case IID_IViewTexture:
        return static_cast<IViewTexture*>(this);
    default:
        return nullptr;
    }
}

u32 BinkTexture::lastVideoFormat()
{
    return lastFormat;
}

BinkTexture* BinkTexture::musicOwner()
{
    MusicPlayer& player = musicPlayer();
    std::lock_guard<std::mutex> lock(player.guard);
    return player.owner;
}

// 640 gives 1024, 512 stays 512 and 0 gives 1. The second condition ends the loop at the top bit;
// shifting further would give 0 and never finish.
u32 BinkTexture::powerOfTwoAtLeast(u32 n)
{
    u32 p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

std::unique_ptr<platform::video::Video> BinkTexture::openVideo(const std::string& name)
{
    useSoundOutputForVideos();
    io::FileManager* files = io::fileManager();
    if (!files)
    {
        KV_LOG_AT(LogWarning) << "cannot play video " << name << ": no file manager";
        return nullptr;
    }
    io::Stream* stream = files->open(name, io::OpenExisting, io::Read, 0);
    if (!stream)
    {
        KV_LOG_AT(LogWarning) << "cannot play video " << name << ": file not found";
        return nullptr;
    }
    std::string error;
    if (!platform::video::loadVideoLibraries(error))
    {
        // Said once in the log: no video can play on this machine.
        static const bool said = (KV_LOG_AT(LogLog) << "Videos cannot play: " << error, true);
        (void)said;
    }
    auto video = platform::video::Video::open(std::make_unique<io::StreamByteSource>(stream), error);
    if (!video) KV_LOG_AT(LogWarning) << "cannot play video " << name << ": " << error;
    return video;
}

void BinkTexture::close()
{
    video.reset();
}

// Uses textureWidth, textureHeight and textureFormat, so they must be set first, and any earlier
// device texture must already be released.
bool BinkTexture::createDeviceTexture()
{
    IRenderer* renderer = getRenderer();
    ITexture* made = renderer ? renderer->createTexture(textureWidth, textureHeight, 1, textureFormat,
                                                        TexFlagSourceCopy | TexFlagCreateNow, "", nullptr)
                              : nullptr;
    deviceTexture = queryInterfaceAs<ITexture2D>(made);
    // The kept interface gets its own reference before the created one is dropped, leaving exactly
    // one; an object without the 2D interface is simply released.
    if (deviceTexture) deviceTexture->addRef();
    if (made) made->release();
    if (!deviceTexture)
        KV_LOG_AT(LogWarning) << "cannot play video " << fileName << ": no " << textureWidth << "x"
                              << textureHeight << " texture for its pictures";
    return deviceTexture != nullptr;
}

void BinkTexture::releaseDeviceTexture()
{
    if (!deviceTexture) return;
    // A nonzero count means someone else still holds the texture; that is logged, and the pointer
    // is forgotten regardless.
    if (u32 left = deviceTexture->release()) KV_LOG_ERROR << "bink texture refCnt:" << left;
    deviceTexture = nullptr;
}

bool BinkTexture::open(const std::string& name)
{
    close();
    fileName = name;
    music = false;
    // The file is not opened here, so a music name succeeds even if the file turns out to be
    // absent when the sound is switched on.
    if (name.find("music/") != std::string::npos)
    {
        music = true;
        return true;
    }
    video = openVideo(name);
    if (!video) return false;
    if (!video->hasPicture())
    {
        KV_LOG_AT(LogWarning) << "cannot play video " << name << ": the file has no pictures";
        close();
        return false;
    }
    requestCountdown = 15;
    textureFormat = TF_XRGB_8888;
    sixteenBitCopy = false;
    textureWidth = powerOfTwoAtLeast(video->getWidth());
    textureHeight = powerOfTwoAtLeast(video->getHeight());
    releaseDeviceTexture();
    if (!createDeviceTexture())
    {
        close();
        return false;
    }
    // Late-frame reports are ignored until three frames have been copied; the update below may
    // already copy the first.
    fullCopies = 3;
    update();
    return true;
}

void BinkTexture::update()
{
    if (!video || !deviceTexture) return;
    lastFormat = deviceTexture->getFormat();
    // Being drawn again is what ends a pause.
    if (paused)
    {
        video->pause(false);
        paused = false;
    }
    video->setVolume(volume);
    if (video->wait()) return;
    video->doFrame();
    LockInfo info;
    // The lock format and the copy format below must agree; textureFormat and sixteenBitCopy are
    // therefore changed together.
    if (!deviceTexture->lock(nullptr, textureFormat, 0, &info, 0)) return; // same frame next time
    video->copyToBuffer(info.bits, u32(info.pitch), video->getHeight(),
                        sixteenBitCopy ? platform::video::CopyFormat::Rgb565
                                       : platform::video::CopyFormat::Xrgb8888);
    if (fullCopies) --fullCopies;
    deviceTexture->unlock(0);
    video->nextFrame();
}

ITexture* BinkTexture::getViewedTexture()
{
    update();
    return deviceTexture;
}

u32 BinkTexture::getFormat()
{
    return deviceTexture ? deviceTexture->getFormat() : TF_XRGB_8888;
}

u32 BinkTexture::getFlags()
{
    return deviceTexture ? deviceTexture->getFlags() : 0;
}

u32 BinkTexture::getWidth()
{
    return deviceTexture ? deviceTexture->getWidth() : 0;
}

u32 BinkTexture::getHeight()
{
    return deviceTexture ? deviceTexture->getHeight() : 0;
}

u32 BinkTexture::getBitsPerPixel()
{
    return deviceTexture ? deviceTexture->getBitsPerPixel() : 0;
}

u32 BinkTexture::getDuration()
{
    if (!video || video->getFrameRateDenominator() == 0) return 0;
    // Frames over whole frames per second.
    const u32 perSecond = video->getFrameRateNumerator() / video->getFrameRateDenominator();
    // Integer arithmetic throughout: 30000/1001 counts as 29 per second, so 300 frames give 300 /
    // 29 = 10, that is 10000 ms. A rate below one frame per second gives 0.
    return perSecond ? video->getFrameCount() / perSecond * 1000 : 0;
}

u32 BinkTexture::getVideoWidth()
{
    return video ? video->getWidth() : 0;
}

u32 BinkTexture::getVideoHeight()
{
    return video ? video->getHeight() : 0;
}

double BinkTexture::getPlayPosition()
{
    if (!video) return 0.0; // a music file's own file plays on the music thread
    const u32 frames = video->getFrameCount();
    // A file that reports no frames counts as finished.
    return frames ? double(video->getFrameNumber()) / double(frames) : 1.0;
}

void BinkTexture::setSoundEnabled(bool on)
{
    if (!music)
    {
        if (video) video->setSoundOn(on);
        return;
    }
    if (on)
        startMusic();
    else
        stopMusic();
}

void BinkTexture::startMusic()
{
    MusicPlayer& player = musicPlayer();
    std::lock_guard<std::mutex> lock(player.guard);
    // Switching on music that already plays leaves it running instead of starting it over.
    if (player.owner == this) return;
    // The earlier music is stopped before the new file is opened, so a failed open leaves silence.
    if (player.owner) stopMusicPlayer(player);
    std::unique_ptr<platform::video::Video> file = openVideo(fileName);
    if (!file) return;
    file->setPictureOn(false);
    file->setVolume(volume);
    player.video = std::move(file);
    player.owner = this;
    // The thread gets raw pointers to the video, this texture's volume and the stop flag; all
    // three must outlive it, which stopMusicPlayer ensures by joining.
    player.thread = std::thread(&runMusic, player.video.get(), &volume, &player.stop);
}

void BinkTexture::stopMusic()
{
    MusicPlayer& player = musicPlayer();
    std::lock_guard<std::mutex> lock(player.guard);
    if (player.owner == this) stopMusicPlayer(player);
}

void BinkTexture::setVolume(float value)
{
    // Exact float comparison works here because 8711 and 4711 are exactly representable.
    if (value == controlPause)
    {
        // Music plays on its own thread and is never drawn: only pictures pause.
        if (paused || !video) return;
        paused = true;
        video->pause(true);
        return;
    }
    if (value == controlLateFrame)
    {
        requestSixteenBits();
        return;
    }
    const double scaled = std::isnan(value) ? 0.0 : std::trunc(double(value) * 65535.0);
    // The result lies between 100 and 65535: 0.5 gives 32767, while 0, negative values and NaN
    // give 100.
    volume = scaled < 100.0 ? 100u : scaled > 65535.0 ? 65535u : u32(scaled);
}

void BinkTexture::requestSixteenBits()
{
    if (textureFormat != TF_XRGB_8888 || fullCopies > 0 || !deviceTexture) return;
    const double now = getTime();
    // A gap of more than a second starts the count afresh. This request then counts as the first,
    // leaving 14.
    if (now - lastRequestTime > 1.0) requestCountdown = 15;
    lastRequestTime = now;
    if (--requestCountdown > 0) return;
    releaseDeviceTexture();
    // Copy format and texture format change before the new texture is made, since
    // createDeviceTexture reads the latter. The format test at the top then refuses any second
    // switch.
    sixteenBitCopy = true;
    textureFormat = TF_RGB_565;
    if (!createDeviceTexture()) return; // the picture stays still from here on
    fullCopies = 3;
}
} // namespace vesk::tyr3::rend
