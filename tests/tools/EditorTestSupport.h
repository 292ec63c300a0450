// The editor tests' fixture: the game fixture (the world, a console of its own as the main
// one, files under a fresh "data/" install and "user/" per-user folder, a test game on the
// level folder "Kv2031/Levels/Test/") with the effect, vehicle-physics, game-class and editor
// modules started. The editor's settings, the random generator and the managers are put
// back afterwards.
#pragma once

#include "GameTestSupport.h"
#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "game/rules/RuleObjectGame.h"
#include "geom/tree/TreeGeometry.h"
#include "tools/editor/Editor.h"
#include "tools/editor/Editor2.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"

#include <string>
#include <vector>

namespace editortest
{
constexpr const char* LevelFolder = "Kv2031/Levels/Test/";

namespace tyr = vesk::tyr3;

// A geometry that keeps the scale and colour it is given; as a collision mesh its ground is
// the plane y = groundHeight.
class FakeGeometry final : public tyr::RefCounted<tyr::geom::IGeometry, tyr::geom::IScalable,
                                                  tyr::geom::ITreeGeometry, tyr::geom::ICollisionMesh>
{
public:
    explicit FakeGeometry(float groundHeight = 0.0f) : groundHeight(groundHeight) {}

    tyr::IBase* queryInterface(tyr::u32 iid) override
    {
        if (iid == tyr::IBase::IID || iid == tyr::geom::IGeometry::IID)
            return static_cast<tyr::geom::IGeometry*>(this);
        if (iid == tyr::geom::IScalable::IID) return static_cast<tyr::geom::IScalable*>(this);
        if (iid == tyr::geom::ITreeGeometry::IID) return static_cast<tyr::geom::ITreeGeometry*>(this);
        if (iid == tyr::geom::ICollisionMesh::IID) return static_cast<tyr::geom::ICollisionMesh*>(this);
        return nullptr;
    }
    void render(tyr::IBase*, tyr::IBase*) override {}
    tyr::i32 getRenderPass() override { return 0; }
    bool acceptsRenderer(tyr::IBase*) override { return false; }
    tyr::geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const tyr::BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return 1.0f; }
    void setTransform(const tyr::Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}
    void setScale(const tyr::Vec3& s) override { scale = s; }
    const tyr::Vec3& getScale() override { return scale; }
    void setColor(const tyr::Vec3& c) override { colour = c; }
    const tyr::Vec3& getColor() override { return colour; }
    void applySwayForce(float) override {}
    void applySway(const tyr::Vec2&, float) override {}
    bool intersectSegment(bool, const tyr::Mat4&, const tyr::Vec3& start, const tyr::Vec3& direction,
                          tyr::Vec3& normal, tyr::Vec3& point, float&, float&, tyr::u32*) override
    {
        const float end = start.y + direction.y;
        if (!(start.y >= groundHeight && end <= groundHeight)) return false;
        normal = tyr::Vec3(0, 1, 0);
        point = tyr::Vec3(start.x, groundHeight, start.z);
        return true;
    }

    tyr::Vec3 scale{1, 1, 1};
    tyr::Vec3 colour{9, 9, 9};

private:
    tyr::BoundingBox box;
    float groundHeight;
};

// The game rules' removal as the game server does it: the object leaves the world.
class RemovingGame final : public kv::game::RuleObjectGame
{
public:
    bool removeObject(tyr::world::IObject* o) override
    {
        if (!o || o->isRemoved()) return false;
        o->remove();
        return true;
    }
};

class EditorFixture : public gametest::GameFixture
{
protected:
    EditorFixture();
    ~EditorFixture() override;

    static vesk::tyr3::tool::Editor& editor() { return vesk::tyr3::tool::Editor::instance(); }
    static vesk::tyr3::tool::Editor2& editor2() { return vesk::tyr3::tool::Editor2::instance(); }

    // A file of the level folder as the editor wrote it (per-user copy).
    std::string savedLevelFile(const std::string& name) const { return readUser(LevelFolder + name); }
    // The template names in list order (the object manager's camera's aside).
    static std::vector<std::string> templateNames();
    // "name template x/y/z" of every root object but the manager's camera, in id order.
    static std::vector<std::string> objectSummary();

private:
    vesk::tyr3::tool::Editor2 savedEditor2;
    bool savedVehicles = false;
    std::string savedObjectsFile, savedTemplatesFile;
    vesk::tyr3::i32 savedRandomState = 0;
};
} // namespace editortest
