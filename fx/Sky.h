// The sky: one process-wide object with a sky box that follows the camera, flat cloud
// layers drawn above the camera with scrolling textures, an optional sun object kept at a
// fixed distance along the sun light direction, and that direction itself. Level sky
// scripts build it through the console objects "Sky" and "Cloud" (SkyConsole.cpp); the
// frame render advances and draws it once per frame before the world.
//
//   Sky* s = sky();                    // null when it could not be made
//   s->initSky(); s->addCloud(); s->getCurrentCloud()->setSpeed(0.01f, 0.0f);
//   s->update(frameTime); s->draw(view);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <map>
#include <string>

namespace vesk::tyr3::rend
{
class IRenderView;
class ITexture;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::geom
{
class IGeometry;
}

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::fx
{
// Direct3D blend factors by their console names (BMZero 1 .. BMSourceAlphaSaturate 11).
using BlendMode = i32;

// One cloud layer; owned by the sky's list.
class Cloud
{
public:
    Cloud() = default;
    ~Cloud();
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    void setName(const std::string& n) { name = n; }
    const std::string& getName() const { return name; }
    // Values outside 1..11 are stored as 1.
    void setSrcBlend(BlendMode mode);
    void setDstBlend(BlendMode mode);
    BlendMode getSrcBlend() const { return srcBlend; }
    BlendMode getDstBlend() const { return dstBlend; }
    // The texture transform becomes diag(s, s, s, 1): a previous offset is lost.
    void setTexScale(float s);
    float getTexScale() const { return texScale; }
    void setSpeed(float u, float v) { speed = Vec3(u, v, 0.0f); }
    const Vec3& getSpeed() const { return speed; }
    void setTexPos(float u, float v);
    Vec2 getTexPos() const { return {texMatrix[2][0], texMatrix[2][1]}; }
    void setHeight(float h) { height = h; }
    float getHeight() const { return height; }
    const Mat4& getTexMatrix() const { return texMatrix; }
    geom::IGeometry* getGeometry() const { return geometry; }
    Cloud* getNext() const { return next; }

private:
    friend class Sky;

    std::string name;
    Mat4 texMatrix = Mat4::identity(); // row vectors: the offset is row 2, entries 0 and 1
    Vec3 speed;
    BlendMode srcBlend = 5;
    BlendMode dstBlend = 6;
    geom::IGeometry* geometry = nullptr; // one reference
    // The transform the geometry was last given: kept here, as geometries may keep a pointer.
    Mat4 transform = Mat4::identity();
    float texScale = 1.0f;
    float height = 0.0f;
    Cloud* next = nullptr; // the next older cloud
};

class Sky
{
public:
    static constexpr float SunDistance = 4096.0f;

    Sky() = default;
    ~Sky();
    Sky(const Sky&) = delete;
    Sky& operator=(const Sky&) = delete;

    // Sky box from the geometry template "SkyBox", the sky's own view, the face textures.
    void initSky();
    // A new cloud below the others; it becomes current.
    void addCloud();
    void removeCloud();
    void removeAll();
    // Back to the state before initSky; names, heights, angle, direction and faces stay.
    void closeSky();
    // Makes the first cloud (newest first) of that exact name current.
    void getCloudbyName(const std::string& name);

    void changeOfsCloudHeight(float h);
    void changeOfsCloudDist(float d);
    void changeOfsSkyHeight(float h) { skyHeightOffset = h; }
    void changeOfsRndTexPos(float r);
    void setRotAngle(float degrees) { rotAngle = degrees; }
    void setCloudFog(i32 n) { cloudFog = n; }
    void setTexture(const std::string& name) { skyTextureName = name; }
    void setSkyTextures(const std::string& up, const std::string& down, const std::string& front,
                        const std::string& back, const std::string& left, const std::string& right);
    // The named object becomes the sun, once until closeSky.
    void setSun(const std::string& name);
    // The forward axis of the current render view's camera.
    void setSunLightDirection();
    const Vec3& getSunLightDirection() const { return sunLightDirection; }
    void setSunLightDirectionVec(const Vec3& v);

    // Scrolls the cloud textures by dt seconds of their speeds.
    void update(float dt);
    // Sky box, sun position and clouds for the view (null: the current render view).
    void draw(rend::IRenderView* view);

    // The sky script that rebuilds this sky; false (text empty) before initSky.
    bool writeScript(std::string& text) const;

    Cloud* getCurrentCloud() const { return currentCloud; }
    Cloud* getFirstCloud() const { return firstCloud; }
    i32 getCloudCount() const { return cloudCount; }
    float getCloudHeight() const { return cloudHeight; }
    float getCloudDist() const { return cloudDist; }
    float getSkyHeightOffset() const { return skyHeightOffset; }
    float getRotAngle() const { return rotAngle; }
    i32 getCloudFog() const { return cloudFog; }
    float getRndTexPos() const { return rndTexPos; }
    const std::string& getTexture() const { return skyTextureName; }
    const std::string& getSunName() const { return sunName; }
    // The sun object, or null (also when it has left the world since).
    world::IObject* getSun() const;
    bool isInitialised() const { return initialised; }
    geom::IGeometry* getSkyBox() const { return skyBox; }
    rend::IRenderView* getSkyView() const { return skyView; }
    const std::string& getFaceTextureName(const std::string& face) const;
    rend::ITexture* getFaceTexture(const std::string& face) const;
    // The transform the sky box gets for a camera at position.
    Mat4 skyBoxTransform(const Vec3& cameraPosition) const;

private:
    void spreadHeights();
    void drawSkyBox(rend::IRenderView* view);
    void drawCloud(Cloud& cloud, rend::IRenderView* view);

    std::string skyTextureName;
    Cloud* currentCloud = nullptr;
    i32 cloudFog = 0;
    i32 cloudCount = 0;
    Cloud* firstCloud = nullptr;
    float cloudHeight = 0.0f;
    float cloudDist = 0.0f;
    float skyHeightOffset = 0.0f;
    float rotAngle = 0.0f;
    Vec3 sunLightDirection{0.0f, 0.707f, 0.707f};
    u32 sunId = 0; // looked up by id so that a sun removed elsewhere is never touched
    bool initialised = false;
    std::string sunName;
    float rndTexPos = 0.0f;
    rend::IRenderView* skyView = nullptr; // one reference
    geom::IGeometry* skyBox = nullptr;    // one reference
    // The sky box's transform: kept here, as a mesh geometry keeps a pointer to it.
    Mat4 skyBoxMatrix = Mat4::identity();
    std::map<std::string, std::string> faceTextureNames;
    std::map<std::string, rend::ITexture*> faceTextures; // one reference each
};

// The program's sky, made on first use; null when it could not be allocated.
Sky* sky();

// Blend factor names: the value of a name (any case), 0 for none; the name of a value 1..11.
BlendMode blendModeByName(const std::string& word);
const char* blendModeName(BlendMode mode);
} // namespace vesk::tyr3::fx
