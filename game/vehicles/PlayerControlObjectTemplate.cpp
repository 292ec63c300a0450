/*
 * Hands out the template's values interface, writes a template back as console script lines, and
 * tells whether an object belongs to an artillery position. The script writer runs the base class
 * first and then appends its own settings, so the text can be replayed through the
 * "ObjectTemplate" console. The artillery check starts from a world object, goes to its template
 * and reads the switch through the interface that queryInterface exposes.
 */
#include "game/vehicles/PlayerControlObjectTemplate.h"

#include "foundation/FloatText.h"
#include "world/IObject.h"
#include "world/IObjectTemplate.h"
#include "world/TemplateScriptText.h"

#include <sstream>

namespace kv::game
{
using namespace vesk::tyr3;

namespace
{
template <class E> std::string pcoEnumWord(E value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

bool isZeroVector(const Vec3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// The returned part is a member that forwards addRef and release to this template, so it lives
// exactly as long as the template. No reference is added here for the part.
IBase* PlayerControlObjectTemplate::queryInterface(u32 iid)
{
    if (iid == IPlayerControlObjectTemplate::IID) return &part;
    return BundleTemplate::queryInterface(iid);
}

void PlayerControlObjectTemplate::appendScript(std::string& text)
{
    using world::appendFloatIfNot;
    using world::appendIntLine;
    using world::appendTextLine;
    using world::appendVectorLine;
    BundleTemplate::appendScript(text);
    // -1 is the initial value and stands for no number given; position 0 is a real number and is
    // written.
    if (pcoId != -1) appendIntLine(text, "ObjectTemplate.setPcoId ", pcoId);
    for (i32 id : pcoPosIds)
        appendIntLine(text, "ObjectTemplate.addPcoPosId ", id);
    if (artPos) text += "ObjectTemplate.artPos 1\n";
    if (subPos) text += "ObjectTemplate.subPos 1\n";
    if (sonarPos) text += "ObjectTemplate.sonarPos 1\n";
    appendTextLine(text, "ObjectTemplate.setSoldierExitLocation ",
                   Math::toString(soldierExitPosition) + " " + Math::toString(soldierExitRotation));
    appendIntLine(text, "ObjectTemplate.GUIIndex ", GUIIndex);
    appendTextLine(text, "ObjectTemplate.setVehicleCategory ", pcoEnumWord(vehicleCategory));
    appendTextLine(text, "ObjectTemplate.setVehicleType ", pcoEnumWord(vehicleType));
    // The test looks at maxDepth alone: while it is -1, the other six numbers are left out of the
    // script even if they were changed.
    if (submarine.maxDepth != -1.0f)
    {
        const SubmarineData& s = submarine;
        std::string numbers;
        // The order must match the argument order of the console's submarineData method, or the
        // numbers read back into the wrong fields.
        for (f32 v : {s.oxygenUsagerate, s.oxygenFillrate, s.oxygenDamageRate, s.periscopeMinDepth,
                      s.periscopeMaxDepth, s.maxDepth, s.maxDepthDamageRate})
        {
            if (!numbers.empty()) numbers += ' ';
            numbers += floatText(v);
        }
        appendTextLine(text, "rem *** ", numbers);
        appendTextLine(text, "ObjectTemplate.submarineData ", numbers);
    }
    appendIntLine(text, "ObjectTemplate.disableSpawnPointsOnEnter ", disableSpawnPointsOnEnter ? 1 : 0);
    // The rest of the settings, so that a saved template reads back whole.
    if (pcoFlags != 0) appendIntLine(text, "ObjectTemplate.pcoFlags ", pcoFlags);
    if (!isZeroVector(nameTagOffset)) appendVectorLine(text, "ObjectTemplate.nameTagOffset ", nameTagOffset);
    if (hasRestrictedExit) text += "ObjectTemplate.hasRestrictedExit 1\n";
    if (!isZeroVector(altSoldierExitPosition))
        appendVectorLine(text, "ObjectTemplate.altSoldierExitPosition ", altSoldierExitPosition);
    // The last argument repeats the field's initial value from the class. Change both together, or
    // a saved template that relied on the old value reads back with the new one.
    appendFloatIfNot(text, "ObjectTemplate.dirBarXScale ", dirBarXScale, 100.0f);
    appendFloatIfNot(text, "ObjectTemplate.dirBarYScaleAbove ", dirBarYScaleAbove, 100.0f);
    appendFloatIfNot(text, "ObjectTemplate.dirBarYScaleBelow ", dirBarYScaleBelow, 100.0f);
    appendFloatIfNot(text, "ObjectTemplate.dirBarRotate ", dirBarRotate, 0.0f);
    appendFloatIfNot(text, "ObjectTemplate.dirBarYScaleMin ", dirBarYScaleMin, 0.0f);
    appendFloatIfNot(text, "ObjectTemplate.dirBarYScaleMax ", dirBarYScaleMax, 0.0f);
    appendFloatIfNot(text, "ObjectTemplate.exitSpeedMod ", exitSpeedMod, 1.0f);
    if (dontClearTeamOnExit) text += "ObjectTemplate.dontClearTeamOnExit 1\n";
    appendFloatIfNot(text, "ObjectTemplate.damageForBeingOutSideWorld ", damageForBeingOutSideWorld,
                     999999.0f);
}

bool isArtilleryPosition(vesk::tyr3::world::IObject* object)
{
    // A null object, or a template without the values interface, gives false.
    auto* values = object ? vesk::tyr3::queryInterfaceAs<IPlayerControlObjectTemplate>(object->getTemplate())
                          : nullptr;
    return values && values->isArtPos();
}
} // namespace kv::game
