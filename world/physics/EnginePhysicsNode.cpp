/*
 * Carries the engine level into the physics step, as thrust on the vehicle or as drive for its
 * wheels. A thrust engine checks its medium in update, pushes the root node and spins its
 * propeller, while wheels call in through the drive member. Both ways end in addLoadSample, whose
 * load Engine::update reads and then clears. The level is shared too: Engine::update sets it, and
 * update here may overwrite it at the water line.
 */
#include "world/physics/EnginePhysicsNode.h"

#include "world/IObject.h"
#include "world/LodInterfaces.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/physics/PhysicsMath.h"
#include "world/physics/PhysicsModule.h"
#include "world/physics/PhysicsSystem.h"
#include "world/physics/VehicleTemplates.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::world::physics
{
namespace
{
// Below this level the propeller turns visibly slowly; above it, fast.
constexpr float SlowPropellerLevel = 0.08f;
} // namespace

EnginePhysicsNode* EnginePhysicsNode::create(EngineTemplate* t)
{
    void* memory = allocatePhysicsRecord(PhysicsPool::Nodes, u32(sizeof(EnginePhysicsNode)));
    if (!memory) return nullptr;
    auto* node = new (memory) EnginePhysicsNode;
    node->setEngineTemplate(t);
    return node;
}

EnginePhysicsNode* engineNodeOf(IObject* o)
{
    IPhysicsNode* node = physicsNodeOf(o);
    // The drive interface serves as the type test for the cast below, so no other kind of node may
    // answer this IID. Its result is not the node itself, which is why only its presence is used.
    if (!node || !node->queryInterface(IEngineDrive::IID)) return nullptr;
    return static_cast<EnginePhysicsNode*>(node);
}

IBase* EnginePhysicsNode::queryInterface(u32 iid)
{
    // The answer is a member object, not this node. It forwards addRef and release here, so a
    // reference to it keeps the node alive.
    if (iid == IEngineDrive::IID) return &drive;
    return PhysicsNode::queryInterface(iid);
}

void EnginePhysicsNode::setEngineTemplate(EngineTemplate* t)
{
    engineTemplate = t && t->queryInterface(IEngineTemplate::IID) ? t : nullptr;
}

i32 EnginePhysicsNode::engineBits() const
{
    // Without a template no bit is set, so update ends before thrust, which uses the template
    // unchecked.
    return engineTemplate ? engineTemplate->getEngineType() : 0;
}

float EnginePhysicsNode::getGearFactor()
{
    if (!engineTemplate) return 0.0f;
    const EngineSettings& s = engineTemplate->getEngineSettings();
    // The curve is read in percent of the top gear: gear 2 of 4 reads it at 50. A ratio of 2 there
    // with a differential of 4 gives a factor of 3.5 * 4 / 2 = 7.
    const float x = 100.0f * float(currentGear) / float(s.numberOfGears);
    const float ratio = s.gearRatioCurve.at(x);
    return ratio != 0.0f ? 3.5f * s.differential / ratio : 0.0f;
}

float EnginePhysicsNode::getEffectiveInput(float side)
{
    if (!(engineBits() & EngineType::TankBit) || side == 0.0f) return engineLevel;
    // At steering 0.4 and level 0.5, a wheel at negative x gets 1.6 * 0.5 = 0.8 and one at
    // positive x gets 0.2. Steering above 2/3 makes the slower side run backwards.
    const float share = side < 0.0f ? 1.0f + 1.5f * steeringShare : 1.0f - 1.5f * steeringShare;
    return std::clamp(share * engineLevel, -1.0f, 1.0f);
}

float EnginePhysicsNode::addLoadSample(const Vec3& force, const Vec3& axis)
{
    if (!engineTemplate) return 0.0f;
    const EngineSettings& s = engineTemplate->getEngineSettings();
    const float sample = force.dot(axis) * getGearFactor();
    const float y = std::min(std::fabs(engineLevel), 1.0f) * 100.0f;
    const float strength = s.torqueCurve.at(y) * s.torque;
    // A zero torque setting makes no load rather than an endless one.
    float r = strength != 0.0f ? sample / strength : 0.0f;
    const i32 bits = engineBits();
    if (bits & EngineType::ClampBit) r = std::clamp(r, -1.0f, 1.0f);
    if (bits & EngineType::TankBit)
    {
        // A tank keeps the strongest sample in the direction of its level.
        load = engineLevel >= 0.0f ? std::max(load, r) : std::min(load, r);
    }
    else
    {
        // Other engines keep a running mean, scaled by 0.99 at each sample: 0.5 gives 0.495, and a
        // following 0.3 gives (0.495 + 0.3) * 0.99 / 2, about 0.394.
        load = (load * loadSampleCount + r) * 0.99f / (loadSampleCount + 1.0f);
        loadSampleCount += 1.0f;
    }
    return r;
}

void EnginePhysicsNode::update(float)
{
    // A running engine keeps its vehicle awake; an idle one sleeps with it.
    if (IPhysicsNode* root = getRootNode())
    {
        // The small level counts as idle, so the node takes over the root's rest counter instead
        // of waking it.
        if (std::fabs(engineLevel) < 0.05f)
            restCounter = root->getRestCounter();
        else if (root->getRestCounter() >= 0)
            root->wakeUp();
    }
    const i32 bits = engineBits();
    if (!(bits & EngineType::ThrustBit)) return;

    const Vec3 pos = getAbsolutePosition();
    const float water = geom::currentTerrainInterface().getWaterLevel(pos.x, pos.z);
    const bool worksInWater = (bits & EngineType::WaterBit) != 0;
    bool pushes = true;
    if (water > pos.y)
    {
        if (!worksInWater)
        {
            // Engine::update goes on from this value, so a drowned engine has to build up its
            // level again.
            engineLevel = 0.0f;
            pushes = false;
        }
    }
    else if (worksInWater && std::fabs(engineLevel) > 0.02f)
    {
        engineLevel = 1.0f; // the screw races in the air
        pushes = false;
    }
    if (pushes) thrust();
    spinPropeller();
}

void EnginePhysicsNode::thrust()
{
    const EngineSettings& s = engineTemplate->getEngineSettings();
    const Vec3 pos = getAbsolutePosition();
    Vec3 axis = rowOf(getAbsoluteTransformation(), 2);
    IPhysicsNode* top = this;
    while (IPhysicsNode* parent = top->getParentNode())
        top = parent;
    const Vec3 v = top->getVelocity();
    const float zeroHeight = physicsSystem() ? physicsSystem()->getAirDensityZeroAtHeight() : 0.0f;
    // A zero density height counts as thin air everywhere above the ground.
    const float h = zeroHeight != 0.0f ? std::clamp(pos.y / zeroHeight, 0.0f, 1.0f) : 1.0f;
    const float noEffect = s.noPropellerEffectAtSpeed;
    // Forward speed eats into the push, less so with height. At height 0 with level 1 and half the
    // no-effect speed, f is 0.5 and g is 0.25 + 0.1 = 0.35. Multiplying by fabs(f) squares it but
    // keeps its sign.
    const float f = engineLevel - (noEffect != 0.0f ? (1.0f - h) * axis.dot(v) / noEffect : 0.0f);
    const float g = f * std::fabs(f) + 0.1f * std::fabs(engineLevel);
    addLoadSample(axis * g, axis);
    axis = rowOf(getAbsoluteTransformation(), 2);
    const Vec3 force = axis * (g * getGearFactor());
    if (IPhysicsNode* root = getRootNode()) root->addForce(pos, force);
}

void EnginePhysicsNode::spinPropeller()
{
    IObject* first = owner ? owner->getFirstChild() : nullptr;
    auto* lod = queryInterfaceAs<ILodObject>(first);
    if (!lod) return;
    if (ILodSelector* selector = lod->getLodSelector()) selector->setCompareValue(std::fabs(engineLevel));
    // The step is larger below the threshold: level 0.05 turns the blade by 20, level 0.5 by 10.
    const float angle = engineLevel * (std::fabs(engineLevel) < SlowPropellerLevel ? 400.0f : 20.0f);
    IObject* blade = first->getFirstChild();
    if (!blade || angle == 0.0f) return;
    const bool child = blade->getParent() != nullptr;
    Mat4 m = child ? *blade->getLocalMatrix() : *blade->getAbsoluteMatrix();
    Mat4 turn;
    turn.setRotationAroundAxis(rowOf(m, 2), angle);
    m.setMul3x3(m, turn);
    if (child)
        blade->setLocalMatrix(m);
    else
        blade->setAbsoluteMatrix(m);
}
} // namespace vesk::tyr3::world::physics
