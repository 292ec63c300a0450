/*
 * Keeps and draws a sky made of a textured box, a list of scrolling cloud layers and an optional
 * sun object. initSky creates the box and a private view with a far plane of its own; draw copies
 * the camera into that view, moves the sun, then draws the box and the clouds over it, all centred
 * on the camera. Clouds form a singly linked list with the newest first, and that order decides
 * their heights, their drawing order and how writeScript saves them. update only scrolls the cloud
 * textures, and closeSky undoes the setup but keeps the face textures and their names.
 */
#include "fx/Sky.h"

#include "geom/templates/ParticleSystem.h"

#include "fx/LensFlare.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererModule.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "geom/mesh/StandardMeshRenderer.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "geom/templates/ParticleSystem.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace vesk::tyr3::fx
{
namespace
{
// setSkyTextures stores its arguments under these names in this order, and initSky looks them up
// by the same names.
constexpr const char* SkyFaceNames[6] = {"up", "down", "front", "back", "left", "right"};

// Mode n is entry n - 1. The numbers 1 to 11 equal Direct3D's own blend constants, which is why
// drawCloud passes them on unchanged.
constexpr const char* BlendModeNames[11] = {"BMZero",
                                            "BMOne",
                                            "BMSourceColor",
                                            "BMInvSourceColor",
                                            "BMSourceAlpha",
                                            "BMInvSourceAlpha",
                                            "BMDestAlpha",
                                            "BMInvDestAlpha",
                                            "BMDestColor",
                                            "BMInvDestColor",
                                            "BMSourceAlphaSaturate"};

// Anything outside 1 to 11, including the 0 that blendModeByName gives for an unknown word,
// becomes 1 (BMZero), so the name table is never indexed out of range.
BlendMode checkedBlendMode(BlendMode mode)
{
    return mode >= 1 && mode <= 11 ? mode : 1;
}

// A geometry instance of the named template, or null when there is no such template.
geom::IGeometry* skyGeometryOf(const char* templateName)
{
    geom::IGeometryTemplateManager* m = geom::geometryTemplateManager();
    geom::IGeometryTemplate* t = m ? m->getTemplate(templateName) : nullptr;
    return t ? t->createGeometry() : nullptr;
}

// Draws a sky geometry for the view. A mesh is drawn at once, inside a mesh pass of its own,
// under the states the sky set: it is not left for the frame's mesh lists.
void drawSkyGeometry(geom::IGeometry& geometry, rend::IRenderView* view)
{
    geom::IStandardMeshRenderer* meshes = geom::meshRenderer();
    // Other kinds of geometry, or any geometry while there is no mesh renderer, are simply
    // rendered directly.
    if (!meshes || !geometry.queryInterface(geom::IID_StandardMeshGeometry))
    {
        geometry.render(view, nullptr);
        return;
    }
    meshes->beginExternalDraw(view, true);
    geometry.render(view, nullptr);
    meshes->endExternalDraw();
}

template <class T> void releaseRef(T*& p)
{
    // Clearing the pointer makes a second call harmless, which initSky and closeSky rely on.
    if (p) p->release();
    p = nullptr;
}

// Prefers the given view, then the world's current one, then the main view; the result can still
// be null.
rend::IRenderView* viewOrCurrent(rend::IRenderView* view)
{
    if (view) return view;
    if (rend::IRenderView* current = world::currentRenderView()) return current;
    return rend::getMainRenderView();
}

Vec3 cameraPositionOf(rend::IRenderView* view)
{
    // The matrices use row vectors, so the fourth row holds the position. Without a camera the
    // origin is returned.
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    return camera ? camera->rows[3].xyz() : Vec3();
}
} // namespace

BlendMode blendModeByName(const std::string& word)
{
    // The reader's order lists the colour names before the alpha names.
    static constexpr BlendMode readOrder[11] = {1, 2, 3, 4, 5, 6, 9, 10, 7, 8, 11};
    for (BlendMode mode : readOrder)
        if (equalsNoCase(word, BlendModeNames[mode - 1])) return mode;
    return 0;
}

const char* blendModeName(BlendMode mode)
{
    return BlendModeNames[checkedBlendMode(mode) - 1];
}

// ---- Cloud

Cloud::~Cloud()
{
    // A cloud owns its geometry, so deleting the cloud is enough to let go of both.
    releaseRef(geometry);
}

void Cloud::setSrcBlend(BlendMode mode)
{
    srcBlend = checkedBlendMode(mode);
}

void Cloud::setDstBlend(BlendMode mode)
{
    dstBlend = checkedBlendMode(mode);
}

void Cloud::setTexScale(float s)
{
    texScale = s;
    // Starting again from the identity also discards any offset that setTexPos or the scrolling in
    // update had built up.
    texMatrix = Mat4::identity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            texMatrix[r][c] *= s;
}

void Cloud::setTexPos(float u, float v)
{
    // For two-component texture coordinates Direct3D takes the translation from the third row, not
    // the fourth. update scrolls the same two elements.
    texMatrix[2][0] = u;
    texMatrix[2][1] = v;
}

// ---- Sky

Sky* sky()
{
    // Never destroyed: objects that outlive main may still ask for it.
    static Sky* instance = new (std::nothrow) Sky;
    // Null if the single allocation failed, as the non-throwing new does not raise an error.
    return instance;
}

Sky::~Sky()
{
    // closeSky leaves the face textures loaded, so they are released separately here.
    closeSky();
    for (auto& face : faceTextures)
        releaseRef(face.second);
}

void Sky::initSky()
{
    initialised = true;
    cloudHeight = 2500.0f;
    cloudDist = 333.0f;
    // The sky box's materials are never merged into one: its mesh is read with mesh
    // simplification off.
    i32& simplify = geom::simplifyMeshesSetting();
    // The setting is global, so it is put back right after the box is created and other meshes
    // load as before.
    const i32 savedSimplify = std::exchange(simplify, 0);
    geom::IGeometry* box = skyGeometryOf("SkyBox");
    simplify = savedSimplify;
    if (box)
    {
        // The old box is given up only once a new one exists; if none can be created, the previous
        // box stays in use.
        releaseRef(skyBox);
        skyBox = box;
    }
    rend::IRenderView* current = viewOrCurrent(nullptr);
    // A repeated call reuses the view and only refreshes its settings.
    if (!skyView) skyView = classRegistry().create<rend::IRenderView>(rend::CLSID_RenderView);
    if (skyView)
    {
        if (current)
        {
            skyView->setFieldOfView(current->getFieldOfView());
            skyView->setAspect(current->getAspect());
        }
        // The far plane lies well beyond the cloud heights, independently of the far plane of the
        // world's view.
        skyView->setNearPlane(0.1f);
        skyView->setFarPlane(40000.0f);
    }
    rend::ITextureManager* textures = rend::getTextureManager();
    for (const char* face : SkyFaceNames)
    {
        auto named = faceTextureNames.find(face);
        const std::string name = named == faceTextureNames.end() ? std::string() : named->second;
        rend::ITexture*& slot = faceTextures[face];
        // The old texture is released before the slot is refilled, so initSky can be called again
        // after setSkyTextures. A face without a name ends up with null.
        releaseRef(slot);
        slot = textures && !name.empty() ? textures->getTexture(name) : nullptr;
    }
}

void Sky::addCloud()
{
    auto* cloud = new (std::nothrow) Cloud;
    if (!cloud)
    {
        KV_LOG_ERROR << "mem err";
        return;
    }
    // Each further cloud lies one cloudDist lower: with the defaults 2500, then 2167, then 1834.
    cloud->height = cloudHeight - float(cloudCount) * cloudDist;
    cloud->name = "cloud_" + std::to_string(cloudCount);
    // Puts the default scale into the matrix, which setting the member alone would not do.
    cloud->setTexScale(cloud->texScale);
    cloud->next = firstCloud;
    firstCloud = cloud;
    ++cloudCount;
    currentCloud = cloud;
    // May be null when there is no such template; the cloud stays in the list and drawCloud skips
    // it.
    cloud->geometry = skyGeometryOf("Cloud");
}

void Sky::removeCloud()
{
    if (!currentCloud || !firstCloud) return;
    // Walking the links rather than the clouds lets the head and a later entry be unlinked in the
    // same way.
    Cloud** link = &firstCloud;
    while (*link && *link != currentCloud)
        link = &(*link)->next;
    if (!*link) return;
    Cloud* gone = *link;
    *link = gone->next;
    --cloudCount;
    // The newest remaining cloud becomes current, or none when the list is empty, so currentCloud
    // never points at the deleted one.
    currentCloud = firstCloud;
    delete gone;
}

void Sky::removeAll()
{
    while (cloudCount > 0 && firstCloud)
    {
        currentCloud = firstCloud;
        removeCloud();
    }
}

void Sky::closeSky()
{
    removeAll();
    // Must come before sunId is cleared, because getSun finds the object through it. Closing the
    // sky destroys the sun object in the world as well.
    if (world::IObject* s = getSun()) s->destroy();
    sunId = 0;
    cloudFog = 0;
    initialised = false;
    firstCloud = nullptr;
    currentCloud = nullptr;
    cloudCount = 0;
    releaseRef(skyBox);
    releaseRef(skyView);
}

void Sky::getCloudbyName(const std::string& name)
{
    // If clouds share a name the newest is chosen; an unknown name leaves the current cloud as it
    // was.
    for (Cloud* c = firstCloud; c; c = c->next)
        if (c->name == name)
        {
            currentCloud = c;
            return;
        }
}

void Sky::spreadHeights()
{
    i32 i = 0;
    // The list runs from the newest, so the head gets the lowest place. Three clouds at 2500 and
    // 333 apart become 1834, 2167 and 2500, matching addCloud. Heights set on single clouds are
    // overwritten.
    for (Cloud* c = firstCloud; c; c = c->next, ++i)
        c->height = cloudHeight - float(cloudCount - i - 1) * cloudDist;
}

void Sky::changeOfsCloudHeight(float h)
{
    cloudHeight = h;
    spreadHeights();
}

void Sky::changeOfsCloudDist(float d)
{
    cloudDist = d;
    spreadHeights();
}

void Sky::changeOfsRndTexPos(float r)
{
    rndTexPos = r;
    for (Cloud* c = firstCloud; c; c = c->next)
    {
        // Gives an offset from 0 up to just under r: a remainder of 250 with r = 2 yields 0.5. It
        // replaces whatever the cloud had scrolled so far.
        const float u = float(crtRand() % 1000) * r * 0.001f;
        const float v = float(crtRand() % 1000) * r * 0.001f;
        c->setTexPos(u, v);
    }
}

void Sky::setSkyTextures(const std::string& up, const std::string& down, const std::string& front,
                         const std::string& back, const std::string& left, const std::string& right)
{
    const std::string* names[6] = {&up, &down, &front, &back, &left, &right};
    // Only the names are kept here; the textures themselves are fetched by the next initSky.
    for (int i = 0; i < 6; ++i)
        faceTextureNames[SkyFaceNames[i]] = *names[i];
}

world::IObject* Sky::getSun() const
{
    world::IObjectManager* m = world::objectManager();
    // The sun is kept as an id and looked up on each call, so no object pointer is held between
    // frames.
    return sunId && m ? m->getObjectById(sunId) : nullptr;
}

void Sky::setSun(const std::string& name)
{
    world::IObjectManager* m = world::objectManager();
    world::IObject* object = m ? m->findObjectByName(name) : nullptr;
    // A sun that still exists is not replaced; closeSky has to remove it before another can be
    // set.
    if (!object || getSun()) return;
    sunId = object->getObjectId();
    object->setFlags(8, 0);
    sunName = name;
    world::IObjectTemplate* t = object->getTemplate();
    // The sun mark goes on the object's template, and only if that is a lens flare template.
    if (auto* flare = static_cast<world::LensFlareTemplate*>(t ? t->castTo(world::LensFlareTemplate::ClassId)
                                                               : nullptr))
        flare->setIsSun(true);
}

void Sky::setSunLightDirection()
{
    rend::IRenderView* view = viewOrCurrent(nullptr);
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    // Takes the camera's z axis, the third row, as the direction. Without a camera the old
    // direction stays.
    if (camera) setSunLightDirectionVec(camera->rows[2].xyz());
}

void Sky::setSunLightDirectionVec(const Vec3& v)
{
    sunLightDirection = v;
    geom::setParticleSunDirection(v); // the particles' projection mode lights from it
}

void Sky::update(float dt)
{
    for (Cloud* c = firstCloud; c; c = c->next)
    {
        // Speed is in texture units per second: 0.01 over 16 seconds moves the texture by 0.16.
        c->texMatrix[2][0] += dt * c->speed.x;
        c->texMatrix[2][1] += dt * c->speed.y;
        c->texMatrix[2][2] += dt * c->speed.z;
    }
}

Mat4 Sky::skyBoxTransform(const Vec3& camera) const
{
    // Degrees to radians, limited to 1000 either way. At 90 degrees c is 0 and s is 1, which turns
    // the x axis onto -z.
    const float a = std::clamp(rotAngle * 3.14159265f / 180.0f, -1000.0f, 1000.0f);
    const float c = std::cos(a), s = std::sin(a);
    return Mat4(Vec4(c, 0, -s, 0), Vec4(0, 1, 0, 0), Vec4(s, 0, c, 0),
                Vec4(camera.x, camera.y + skyHeightOffset, camera.z, 1));
}

void Sky::draw(rend::IRenderView* view)
{
    view = viewOrCurrent(view);
    // The box is a condition for everything below: without it neither the sun is moved nor the
    // clouds are drawn.
    if (!skyBox || !view || !skyView) return;
    // Done before anything is drawn, since drawCloud takes the camera position from skyView.
    if (const Mat4* camera = view->getCameraMatrix()) skyView->setCameraMatrix(*camera);
    if (view->getFieldOfView() != skyView->getFieldOfView() || view->getAspect() != skyView->getAspect())
    {
        skyView->setFieldOfView(view->getFieldOfView());
        skyView->setAspect(view->getAspect());
    }
    // Placed anew from the camera on every draw, so the sun keeps its direction and distance
    // however far the camera travels.
    if (world::IObject* s = getSun())
        s->setAbsolutePosition(cameraPositionOf(view) + sunLightDirection * SunDistance);
    // Comes before the clouds because depth testing is off and the later drawing covers the
    // earlier.
    drawSkyBox(view);

    rend::pushStates();
    rend::setProjectionMatrix(*skyView->getProjectionMatrix());
    rend::setDepthBufferMode(0);
    rend::setAlphaBlendEnable(true);
    rend::RenderStateCache::setAlphaTestEnable(true);
    // Together with the reference value 0 this drops fully transparent cloud pixels.
    rend::RenderStateCache::setAlphaTestFunc(5); // greater
    rend::setAlphaRefRecorded(0);
    rend::setFogEnable(true);
    rend::setFogVertexMode(3, true); // linear, by range
    rend::setFogTableMode(0);
    rend::setFogStart(500.0f);
    rend::setFogEnd(1000.0f);
    rend::setFogColor(rend::Color32(0xFFFFFFFFu));
    i32 drawn = 0;
    for (Cloud* c = firstCloud; c && drawn < cloudCount; c = c->next, ++drawn)
        drawCloud(*c, skyView);
    rend::popStates();
}

void Sky::drawSkyBox(rend::IRenderView* view)
{
    if (!skyBox) return;
    // Moving the box with the camera keeps its walls at a constant distance, so the viewer can
    // never approach them.
    skyBoxMatrix = skyBoxTransform(cameraPositionOf(view));
    skyBox->setTransform(skyBoxMatrix);
    rend::pushStates();
    rend::setLightingEnable(false);
    // Full brightness: shaders that modulate by the texture factor draw the box as it is.
    rend::setTextureFactor(rend::Color32(0xFFFFFFFFu));
    rend::setProjectionMatrix(*skyView->getProjectionMatrix());
    // With depth off the box neither tests nor writes depth; it paints over what is already there,
    // and anything drawn later can cover it.
    rend::setDepthBufferMode(0);
    drawSkyGeometry(*skyBox, view);
    rend::popStates();
}

void Sky::drawCloud(Cloud& cloud, rend::IRenderView* view)
{
    if (!cloud.geometry) return;
    const Vec3 camera = cameraPositionOf(view);
    Mat4& m = cloud.transform;
    // Flattens the cloud to a plane 20 times its size, at cloud.height above the camera: a camera
    // at 100 and a height of 2500 give 2600.
    m = Mat4(Vec4(20, 0, 0, 0), Vec4(0, 0, 0, 0), Vec4(0, 0, 20, 0),
             Vec4(camera.x, camera.y + cloud.height, camera.z, 1));
    cloud.geometry->setTransform(m);
    rend::pushStates();
    rend::setProjectionMatrix(*view->getProjectionMatrix());
    rend::setDepthBufferMode(0);
    rend::setBlendMode(u32(cloud.srcBlend), u32(cloud.dstBlend));
    rend::setTextureFactor(rend::Color32(0xFFFFFFFFu));
    rend::setTextureMatrix(0, cloud.texMatrix);
    // Switches on the stage's texture transform, without which the scale and scrolling in
    // texMatrix would have no effect.
    rend::RenderStateCache::setTextureTransformFlags(0, 3);
    rend::setWorldMatrix(m);
    drawSkyGeometry(*cloud.geometry, view);
    rend::popStates();
}

bool Sky::writeScript(std::string& text) const
{
    text.clear();
    // The text has already been cleared, so a sky that was never set up yields false and an empty
    // script.
    if (!initialised) return false;
    auto line = [&](const std::string& s) { text += s + "\n"; };
    auto number = [](float v) { return floatTextWideExponent(v); };
    text += "rem\nrem *** Sky ***\nrem\n";
    // Written first because initSky resets the cloud height and distance, which later lines set
    // again.
    line("Sky.initSky");
    if (!skyTextureName.empty()) line("Sky.setTexture " + skyTextureName);
    line("Sky.setRotAngle " + number(rotAngle));
    // The list runs newest first: write it from the oldest.
    std::vector<const Cloud*> oldestFirst;
    // Inserting at the front reverses the list, so replaying the addCloud lines rebuilds the same
    // order.
    for (const Cloud* c = firstCloud; c; c = c->next)
        oldestFirst.insert(oldestFirst.begin(), c);
    for (std::size_t i = 0; i < oldestFirst.size(); ++i)
    {
        const Cloud& c = *oldestFirst[i];
        line("Sky.addCloud");
        line("rem");
        line("rem *** " + std::to_string(i) + ".Cloud '" + c.name + "' ***");
        line("rem");
        line("Cloud.setName " + c.name);
        line(std::string("Cloud.setSrcBlend ") + blendModeName(c.srcBlend));
        line(std::string("Cloud.setDstBlend ") + blendModeName(c.dstBlend));
        line("Cloud.setTexScale\t" + number(c.texScale));
        line("Cloud.setSpeed " + number(c.speed.x) + " " + number(c.speed.y));
        line("Cloud.setHeight " + number(c.height));
    }
    if (oldestFirst.empty()) return true;
    line("Sky.changeOfsCloudHeight " + number(cloudHeight));
    line("Sky.changeOfsCloudDist " + number(cloudDist));
    line("Sky.setCloudFog " + std::to_string(cloudFog));
    if (rndTexPos != 0.0f) line("Sky.changeOfsRndTexPos " + number(rndTexPos));
    if (skyHeightOffset != 0.0f) line("Sky.changeOfsSkyHeight " + number(skyHeightOffset));
    if (sunId)
        line("Sky.setSun " + sunName + "\nSky.setSunLightDirectionVec " + number(sunLightDirection.x) + "/" +
             number(sunLightDirection.y) + "/" + number(sunLightDirection.z));
    return true;
}

const std::string& Sky::getFaceTextureName(const std::string& face) const
{
    // The result is a reference, so an unknown face needs an empty string that outlives the call.
    static const std::string none;
    auto found = faceTextureNames.find(face);
    return found == faceTextureNames.end() ? none : found->second;
}

rend::ITexture* Sky::getFaceTexture(const std::string& face) const
{
    // No reference is added for the caller. The pointer is good until initSky replaces the texture
    // or the sky is destroyed, and null before the first initSky.
    auto found = faceTextures.find(face);
    return found == faceTextures.end() ? nullptr : found->second;
}
} // namespace vesk::tyr3::fx
