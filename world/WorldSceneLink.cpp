// The world as the program's shell draws and steps it: the shell's IWorldSceneService slot is
// filled here. Each view's objects are drawn by the object drawer, made through the class
// registry on first use; the frame's render view is the current one while it draws, and
// worldDrawInProgress is 1 around it. The world environment, installed for the whole
// program, answers the game's pause from the shell's current game and the teams' before-spawn
// camera positions from the shell's settings. Without the world's singletons (a program whose
// start-up failed before them) every step finds no object manager and does nothing.
//
// The sky, the weather and the lens flares are drawn by the installed scene effects (the
// effects library), the sky before the objects and the others after them; the sun light
// direction is the sky's. Each view draws the objects the grid finds in its frustum, and the
// current terrain's ground and water in the passes the shell asks for; once the meshes are
// drawn, the portal outlines while "Portal.showStats" is on. Without a local player the view
// looks from the world's first free camera. Near objects and the light-map palette belong to
// their own subsystems and are not drawn here yet.
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/GraphicsSettings.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/MenuService.h"
#include "KVMainNewRend/services/WorldSceneService.h"
#include "foundation/ClassRegistry.h"
#include "world/FreeCamera.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/LodInterfaces.h"
#include "world/NetworkableInfoManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectDrawer.h"
#include "world/ObjectTemplateManager.h"
#include "world/PortalManager.h"
#include "world/SceneEffects.h"
#include "world/TerrainContracts.h"
#include "world/WorldEnvironment.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
// A camera placed by a script or the settings under the ground (or in it) looks from this far
// above it.
constexpr f32 CameraGroundClearance = 0.5f;

// The point raised above the level's terrain where it lies below (or too near) the ground;
// unchanged while no level's terrain is current.
Vec3 aboveGround(Vec3 p)
{
    if (auto* ground = queryInterfaceAs<geom::ITerrain>(geom::getCurrentTerrain()))
        p.y = std::max(p.y, ground->getHeight(p.x, p.z) + CameraGroundClearance);
    return p;
}

class ShellWorldEnvironment final : public IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override
    {
        Vec3 direction;
        ISceneEffects* effects = sceneEffects();
        return effects && effects->getSunLightDirection(direction) ? direction : Vec3();
    }
    bool isGamePaused() override
    {
        kv::IGameService* game = kv::currentGame();
        return game && game->getState() == kv::GameStatePaused;
    }
    bool getVoiceLanguage(const std::string& soldierTemplateName, std::string& language) override
    {
        kv::IMenuService* menu = kv::theSetup ? kv::theSetup->getMenu() : nullptr;
        if (!menu) return false;
        language = menu->getVoiceLanguage(soldierTemplateName);
        return true;
    }
    Vec3 getBeforeSpawnCameraPosition(i32 team) override
    {
        return kv::theSetup
                   ? aboveGround(kv::AppSettingsConsole(*kv::theSetup).getBeforeSpawnCameraPosition(team))
                   : Vec3();
    }
};

ShellWorldEnvironment theShellEnvironment;
// The game's steps read it as much as the drawing does: the free camera of a player who has
// not spawned waits at his team's position.
const bool shellEnvironmentInstalled = (setWorldEnvironment(&theShellEnvironment), true);

class WorldObjectsScene final : public kv::IWorldSceneService
{
public:
    void setDedicated(bool) override {}
    void createWorldSingletons() override {}
    void clearSky() override
    {
        if (ISceneEffects* effects = sceneEffects()) effects->clearSky();
    }
    void clearWorld() override
    {
        if (IObjectManager* m = objectManager()) m->removeAllObjects();
        // The level's terrain goes with its world, before the renderer that holds its buffers.
        geom::setCurrentTerrain(nullptr);
    }
    void clearTemplates() override
    {
        // Objects first: none may outlive its template.
        clearWorld();
        if (ObjectTemplateManager* t = objectTemplateManager()) t->removeAllTemplates();
        if (ILodSelectorTemplateManager* lods = lodSelectorTemplateManager()) lods->deleteAll();
        if (NetworkableInfoManager* infos = networkableInfoManager()) infos->deleteAllInfos();
        if (drawer)
        {
            drawer->release();
            drawer = nullptr;
        }
    }
    void initObjectGrid(f32 size) override
    {
        if (IObjectManager* m = objectManager()) m->initGrid(Vec2(0.0f, 0.0f), Vec2(size, size), 0, Vec3());
    }
    void refreshTerrainSampling() override
    {
        if (IObjectManager* m = objectManager()) m->refreshTerrainSampling();
    }
    void updateObjects(f32 frameTime) override
    {
        IObjectManager* m = objectManager();
        if (!m) return;
        // Objects placed or moved since the last frame enter the grid the views are culled by.
        m->updateGrid();
        m->frameUpdate(frameTime < 0.01f ? 0.01f : frameTime);
        // The passing objects' crossings of this frame's moves (only where world logic runs
        // are there any).
        if (IPortalManager* portals = portalManager()) portals->update(0);
    }
    // The manager's camera object takes the drawn view's camera-to-world matrix: the
    // level-of-detail selectors, the soldiers and the emitters measure from it.
    void placeCamera(const Mat4& cameraToWorld) override
    {
        IObjectManager* m = objectManager();
        if (IObject* camera = m ? m->getCamera() : nullptr) camera->setAbsoluteMatrix(cameraToWorld);
    }
    // The first free camera of the world (by object id): a script placed it to look from.
    bool getViewCamera(Mat4& cameraToWorld) override
    {
        IObject* camera = firstFreeCamera();
        if (!camera) return false;
        cameraToWorld = *camera->getAbsoluteMatrix();
        const Vec3 raised = aboveGround(cameraToWorld.rows[3].xyz());
        cameraToWorld.rows[3].y = raised.y;
        return true;
    }
    void flyViewCamera(const io::PlayerInputSnapshot& input, f32 tickLength) override
    {
        if (auto* camera = dynamic_cast<FreeCamera*>(firstFreeCamera())) camera->fly(input, tickLength);
    }
    void collectObjects(const rend::ViewFrustum*, u32, std::vector<kv::ViewObject*>&) override {}
    void drawSky(rend::IRenderView* view, f32 frameTime) override
    {
        if (ISceneEffects* effects = sceneEffects()) effects->drawSky(view, frameTime);
    }
    void drawScene(rend::IRenderView* view, const kv::GraphicsSettings&, f32 frameTime) override
    {
        IObjectDrawer* d = objectDrawer();
        if (!d || !view) return;
        ScopedWorldEnvironment environment(&theShellEnvironment);
        rend::IRenderView* previous = currentRenderView();
        setCurrentRenderView(view);
        d->setRenderView(view);
        worldDrawInProgress = 1;
        d->drawVisible(frameTime);
        worldDrawInProgress = 0;
        setCurrentRenderView(previous);
    }
    bool hasDrawableTerrain() override
    {
        return queryInterfaceAs<geom::IGeometry>(geom::getCurrentTerrain()) != nullptr;
    }
    void setTerrainSunDirection(const Vec3& direction) override
    {
        if (auto* terrain = queryInterfaceAs<geom::ITerrain>(geom::getCurrentTerrain()))
            terrain->setWaterLightDirection(direction);
    }
    // The terrain is drawn as itself, wherever the object that holds it stands.
    void drawTerrain(rend::IRenderView* view, kv::TerrainPass pass) override
    {
        if (!view) return;
        IBase* current = geom::getCurrentTerrain();
        ScopedWorldEnvironment environment(&theShellEnvironment);
        rend::IRenderView* previous = currentRenderView();
        setCurrentRenderView(view);
        if (pass == kv::TerrainPass::Ground)
        {
            if (auto* terrain = queryInterfaceAs<geom::IGeometry>(current)) terrain->render(view, nullptr);
        }
        else if (auto* terrain = queryInterfaceAs<geom::ITerrain>(current))
            terrain->drawWater(view, false);
        setCurrentRenderView(previous);
    }
    void drawEffects(rend::IRenderView* view, f32 frameTime) override
    {
        ISceneEffects* effects = sceneEffects();
        if (!effects || !view || !objectDrawer()) return;
        ScopedWorldEnvironment environment(&theShellEnvironment);
        rend::IRenderView* previous = currentRenderView();
        setCurrentRenderView(view);
        effects->drawAfterWorld(view, frameTime);
        setCurrentRenderView(previous);
    }
    void drawDebug(rend::IRenderView*) override
    {
        if (IPortalManager* portals = portalManager()) portals->drawDebug();
    }
    void drawNear(bool) override {}
    bool getSunDirection(Vec3& out) override
    {
        ISceneEffects* effects = sceneEffects();
        return effects && effects->getSunLightDirection(out);
    }

private:
    static IObject* firstFreeCamera()
    {
        IObjectManager* m = objectManager();
        const std::map<u32, IObject*>* objects = m ? m->getObjects() : nullptr;
        if (!objects) return nullptr;
        for (const auto& [id, o] : *objects)
        {
            IObjectTemplate* t = o ? o->getTemplate() : nullptr;
            if (t && t->getClassId() == TemplateClassId::FreeCamera && o->getAbsoluteMatrix()) return o;
        }
        return nullptr;
    }

    IObjectDrawer* objectDrawer()
    {
        if (!drawer && objectManager()) drawer = classRegistry().create<IObjectDrawer>(ObjectDrawer::ClassId);
        return drawer;
    }

    IObjectDrawer* drawer = nullptr;
};

WorldObjectsScene theWorldObjectsScene;
const kv::SubsystemLink<kv::IWorldSceneService, kv::NullWorldSceneService>
    worldObjectsSceneLink(&theWorldObjectsScene);
} // namespace
} // namespace vesk::tyr3::world
