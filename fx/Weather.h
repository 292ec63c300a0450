// The weather: a list of particle layers (rain, snow) set up from console scripts through
// the console objects "Weather" and "WPart" (WeatherConsole.cpp). Each layer scatters its
// particles in a sphere (scaled per axis) with a random direction each; the frame moves
// them with the layer's speed around the object they are centred on (the camera by
// default), wrapping them inside the layer's box, and draws them as camera-facing sprites:
// square flakes for kind 0, streaks along the fall for kind 1: thin lines that fade out near the
// eye.
//
//   Weather* w = weather();
//   w->initWeather(); WeatherPart* rain = w->getNewestLayer();
//   rain->setType(1); rain->setRadius(20); rain->setNumParticles(500);
//   w->update(frameTime); w->draw(view);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class ITexture;
class VertexBlock;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::fx
{
class WeatherPart;

// One particle of a layer.
class WeatherParticle
{
public:
    explicit WeatherParticle(WeatherPart* owner) : owner(owner) {}
    virtual ~WeatherParticle() = default;

    virtual void randomizeDirection() = 0;
    // Creates the owner's vertex block for count particles of this kind.
    virtual void createVertexBlock(u32 count) = 0;

    Vec3 position;
    Vec3 direction;
    WeatherPart* owner;
};

class WeatherPart
{
public:
    static constexpr u32 TextureSlots = 8;
    // Counts beyond this are refused: each particle costs a record and its vertices.
    static constexpr i32 MaxParticles = 65536;
    // Rain streaks nearer the eye than this are not drawn, and fade in up to RainFadeEnd
    // (metres); a streak is at most RainMaxAngularWidth (radians) wide as the eye sees it.
    static constexpr float RainNearCut = 1.0f;
    static constexpr float RainFadeEnd = 3.0f;
    static constexpr float RainMaxAngularWidth = 0.004f;

    WeatherPart() = default;
    ~WeatherPart();
    WeatherPart(const WeatherPart&) = delete;
    WeatherPart& operator=(const WeatherPart&) = delete;

    // Replaces every particle by n new ones; negative or oversized counts are refused.
    bool setNumParticles(i32 n);
    i32 getNumParticles() const { return numParticles; }
    // Adds one particle of kind 0 or 1 (other kinds add nothing).
    void addParticle(i32 kind);
    void removeAll();
    void close();
    // 0 or 1; other values are ignored.
    void setType(i32 t);
    i32 getType() const { return type; }
    void setRandom(float r) { random = r; }
    float getRandom() const { return random; }
    // Regenerate the particles with the current count; a negative radius is refused.
    bool setRadius(float r);
    float getRadius() const { return radius; }
    void setScale(const Vec3& s);
    const Vec3& getScale() const { return scale; }
    // Loads "texture/" + name into the slot (0..7) unless it holds that name already.
    bool setTexture(u32 index, const std::string& name);
    // The slot's name, or "Wrong index!".
    std::string getTexture(u32 index) const;
    rend::ITexture* getTextureObject(u32 index) const
    {
        return index < TextureSlots ? textures[index] : nullptr;
    }
    // Console colour (components 0..1) packed lowest byte first.
    void setColor(const Vec4& c);
    Vec4 getColor() const;
    u32 getPackedColor() const { return color; }
    void setFadeInValue(float v) { fadeInFactor = 1.0f / v; }
    float getFadeInValue() const { return 1.0f / fadeInFactor; }
    // Values outside 1..64 are ignored.
    void setPointSpriteMinSize(float v);
    void setPointSpriteMaxSize(float v);
    float getPointSpriteMinSize() const { return pointSpriteMinSize; }
    float getPointSpriteMaxSize() const { return pointSpriteMaxSize; }

    // The script lines of this layer (after its "Weather.initWeather").
    void writeScript(std::string& text) const;

    // Moves the particles by dt seconds of the layer's speed, wrapped in the layer's box.
    void update(float dt);
    // Draws the particles around the centre for the view; answers the sprites drawn (rain
    // streaks too near the eye are left out).
    u32 draw(rend::IRenderView* view, const Vec3& centre);

    const std::vector<WeatherParticle*>& getParticles() const { return particles; }
    u32 getVertexCount() const { return vertexCount; }
    u32 getVertexStride() const { return vertexStride; }
    rend::VertexBlock* getVertexBlock() const { return vertexBlock; }
    void setVertexBlock(rend::VertexBlock* block, u32 count, u32 stride);

    bool active = false;
    Vec2 partSize;
    Vec3 speed{0.0f, -5.0f, 0.0f};
    float acceleration = 1.0f;
    Vec3 displacement;
    float fadeZ = 0.0f;
    std::string centerAroundObject = "camera";

private:
    void freeParticles();
    Vec3 boxHalfSize() const;

    std::vector<WeatherParticle*> particles; // owned
    i32 numParticles = 0;
    float radius = 0.0f;
    u32 color = 0xFFFFFFFFu;
    std::string textureNames[TextureSlots];
    rend::ITexture* textures[TextureSlots] = {}; // one reference each
    i32 type = 0;
    float random = 1.0f;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float fadeInFactor = 100000000.0f;
    rend::VertexBlock* vertexBlock = nullptr; // one reference
    u32 vertexCount = 0;
    u32 vertexStride = 0;
    float pointSpriteMinSize = 1.0f;
    float pointSpriteMaxSize = 64.0f;
};

class Weather
{
public:
    Weather() = default;
    ~Weather();
    Weather(const Weather&) = delete;
    Weather& operator=(const Weather&) = delete;

    // Appends a layer with the default settings.
    void initWeather();
    void removeLastWeather();
    void removeAllWeather();
    // Back to the state at program start: no layers, never used, no fade.
    void reset();
    // Stored while no fade time is stored.
    void crossFade(i32 from, i32 to, float time);
    // The weather script of every layer; false (text empty) before the first initWeather.
    bool writeScript(std::string& text) const;

    WeatherPart* getNewestLayer() const { return layers.empty() ? nullptr : layers.back(); }
    const std::vector<WeatherPart*>& getLayers() const { return layers; }
    i32 getFadeFrom() const { return fadeFrom; }
    i32 getFadeTo() const { return fadeTo; }
    float getFadeTime() const { return fadeTime; }
    bool isUsed() const { return used; }

    void update(float dt);
    // Every active layer around its centre object (the view's camera for "camera").
    u32 draw(rend::IRenderView* view);

private:
    bool used = false;
    std::vector<WeatherPart*> layers; // owned
    i32 fadeFrom = 0;
    i32 fadeTo = 0;
    float fadeTime = 0.0f;
    float fadeTimeLeft = 0.0f;
};

// The program's weather, made on first use; null when it could not be allocated.
Weather* weather();
} // namespace vesk::tyr3::fx
