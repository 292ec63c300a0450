// Video textures: a video file that behaves as a 2D texture. It owns a device texture of
// power-of-two size and copies each due frame of the video into its top-left corner when
// the texture is bound for drawing, so an unseen video costs nothing. Files whose name
// contains "music/" are sound only: they play on one shared background thread while their
// sound is switched on.
//
//   RefPtr<BinkTexture> t(new BinkTexture);
//   if (t->open("Movies/Intro.bik")) { t->setVolume(0.5f); bind(t->getViewedTexture()); }
//   t->getPlayPosition();   // 0 .. 1: the current frame over the frame count
//
// setVolume also takes two control values: 8711 pauses until the next frame is drawn, 4711
// reports a late frame (fifteen in a row, each within a second, switch to a 16-bit texture).
#pragma once

#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform::video
{
class Video;
}

namespace vesk::tyr3::rend
{
constexpr u32 IID_IBinkTexture = 500023;

// What a video texture adds after the texture's own operations.
class IBinkTexture : public ITexture2D
{
public:
    static constexpr u32 IID = IID_IBinkTexture;

    // Frames over frames per second (whole seconds), in milliseconds.
    virtual u32 getDuration() = 0;
    virtual u32 getVideoWidth() = 0;
    virtual u32 getVideoHeight() = 0;
    // The current frame over the frame count; 1 and more once the last frame is reached.
    virtual double getPlayPosition() = 0;
    virtual void setSoundEnabled(bool on) = 0;
    // A volume from 0 to 1, or one of the control values.
    virtual void setVolume(float value) = 0;
};

class BinkTexture final : public RefCounted<IBinkTexture, IViewTexture>
{
public:
    static constexpr float controlPause = 8711.0f;
    static constexpr float controlLateFrame = 4711.0f;

    BinkTexture();
    ~BinkTexture() override;

    IBase* queryInterface(u32 id) override;

    // Opens the file (through the file manager); false when it cannot be played.
    bool open(const std::string& name);

    // ---- ITexture2D: the device texture's answers; no locking from outside
    u32 getKind() override { return IID_ITexture2D; }
    u32 getFormat() override;
    u32 getFlags() override;
    u32 getTag() override { return tag; }
    void setTag(u32 value) override { tag = value; }
    u32 getLevelCount() override { return 1; }
    i32 computeDetailLevel() override { return -1; }
    bool lock(const TextureRect*, u32, u32, LockInfo*, u32) override { return false; }
    bool unlock(u32) override { return false; }
    u32 getWidth() override;
    u32 getHeight() override;
    u32 getBitsPerPixel() override;
    bool lockNative(u32, const TextureRect*, LockInfo*, u32) override { return false; }
    bool unlockNative(u32) override { return false; }

    // ---- IBinkTexture
    u32 getDuration() override;
    u32 getVideoWidth() override;
    u32 getVideoHeight() override;
    double getPlayPosition() override;
    void setSoundEnabled(bool on) override;
    void setVolume(float value) override;

    // ---- IViewTexture: advances the video, then answers the device texture
    ITexture* getViewedTexture() override;

    // Copies the frame when it is due; run on each bind.
    void update();

    bool isMusic() const { return music; }
    u32 getVolumeValue() const { return volume; }
    u32 getTextureFormat() const { return textureFormat; }
    ITexture2D* getDeviceTexture() { return deviceTexture; }
    // Frames still copied whole (after open and after the 16-bit switch).
    u32 getFullCopyCountdown() const { return fullCopies; }

    // The format of the last video texture that decoded a frame (TF_XRGB_8888 before any).
    static u32 lastVideoFormat();
    // The texture whose music plays now, or null.
    static BinkTexture* musicOwner();
    // The smallest power of two not below n.
    static u32 powerOfTwoAtLeast(u32 n);
    // Opens a video file through the file manager, or null with a log line.
    static std::unique_ptr<platform::video::Video> openVideo(const std::string& name);

private:
    void close();
    bool createDeviceTexture();
    void releaseDeviceTexture();
    void requestSixteenBits();
    void startMusic();
    void stopMusic();

    ITexture2D* deviceTexture = nullptr;
    std::unique_ptr<platform::video::Video> video;
    bool music = false;
    u32 fullCopies = 3;
    u32 textureFormat = TF_XRGB_8888;
    bool sixteenBitCopy = false;
    std::atomic<u32> volume{0};
    u32 requestCountdown = 15;
    double lastRequestTime = 0.0;
    bool paused = false;
    u32 tag = 0;
    u32 textureWidth = 0;
    u32 textureHeight = 0;
    std::string fileName;
};
} // namespace vesk::tyr3::rend
