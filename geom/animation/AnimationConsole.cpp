// The console object "AnimationStateMachine" and the animation module's start-up.
#include "console/ConsoleBinding.h"
#include "console/ConsoleConstants.h"
#include "console/ConsoleRegistry.h"
#include "geom/animation/AnimationModule.h"
#include "geom/animation/AnimationStateMachine.h"
#include "geom/animation/Skeleton.h"

namespace vesk::tyr3::geom
{
// Stands outside the unnamed namespace because AnimationModule.h declares
// animationConsoleMethods() for other code to call.
KV_CONSOLE_METHOD_LIST(animationConsoleMethods)

namespace
{
// Fetches the machine anew on each call, because init and shutdown delete the old one and a kept
// pointer would dangle.
AnimationStateMachine* asm_()
{
    return AnimationStateMachine::get();
}
// Null both without a machine and with a machine that has no states yet.
AsmState* activeAsmState()
{
    AnimationStateMachine* m = asm_();
    return m ? m->getActiveState() : nullptr;
}
// Condition for the commands that work on the machine. Their bodies dereference asm_() without a
// check of their own, so a new command of that kind must name this condition too.
bool hasStateMachine()
{
    return asm_() != nullptr;
}
// The stricter condition for commands that change the active state: it needs a machine and at
// least one created state. Their bodies use activeAsmState() unchecked.
bool hasActiveAsmState()
{
    return activeAsmState() != nullptr;
}

// The camera-shake block of the active state, or null for a block number other than 0 and 1.
AsmCameraShake* shakeBlockOf(i32 block)
{
    AsmState* s = activeAsmState();
    if (!s || block < 0 || block > 1) return nullptr;
    // Asking for a block also switches it on, so any shake setter, even one that stores 0, makes
    // the block active. The range test comes first because cameraShake has just the blocks 0 and
    // 1.
    s->cameraShake[block].active = true;
    return &s->cameraShake[block];
}
// One body for all the two-number shake commands: the template argument picks the array in
// AsmCameraShake, and a and b go to its elements 0 and 1. A bad block number is ignored.
template <float (AsmCameraShake::*Pair)[2]> void setShakePair(i32 block, float a, float b)
{
    if (AsmCameraShake* c = shakeBlockOf(block))
    {
        (c->*Pair)[0] = a;
        (c->*Pair)[1] = b;
    }
}
template <float AsmCameraShake::*Value> void setShakeValue(i32 block, float v)
{
    if (AsmCameraShake* c = shakeBlockOf(block)) c->*Value = v;
}

// Bounds of exactly -1 and 1 leave that side of the input range open.
float openBound(float v)
{
    // The comparison is exact, so only the limits themselves open up: a range of 0.5 to 1 becomes
    // 0.5 to 999999, while 0.5 to 0.99 stays as it is.
    if (v == -1.0f) return -999999.0f;
    if (v == 1.0f) return 999999.0f;
    return v;
}

KV_CONSOLE_OBJECT(animationStateMachineFront, animationConsoleMethods, "AnimationStateMachine",
                  io::ConsoleAccess::Full);

// The one command without a condition, since it has to work before a machine exists. Running it
// again discards the states and clips of the previous machine.
KV_CONSOLE_METHOD(animationStateMachineFront, "init", [] { AnimationStateMachine::init(); });
KV_CONSOLE_METHOD(animationStateMachineFront, "saveAnimationCache", [] { asm_()->saveAnimationCache(); },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "addSpeakConnectionSymbol",
                  [](const std::string& symbol) { asm_()->addSpeakConnectionSymbol(symbol); },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "writeAnimationSpeedChanges",
                  [] { asm_()->writeAnimationSpeedChanges(); }, {.active = &hasStateMachine});
// The new state becomes the active one, so the state commands that follow in a script apply to it.
KV_CONSOLE_METHOD(animationStateMachineFront, "createState",
                  [](const std::string& name) { asm_()->createState(name); }, {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "copyState",
                  [](const std::string& newText, const std::string& oldText, const std::string& newText3p,
                     float speed3p, const std::string& newText1p, float speed1p)
                  { asm_()->copyState(newText, oldText, newText3p, speed3p, newText1p, speed1p); },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "copyState2",
                  [](const std::string& newText, const std::string& oldText)
                  { asm_()->copyState2(newText, oldText); },
                  {.active = &hasStateMachine});
// An unknown name leaves the active state as it was, and later state commands go on changing that
// one.
KV_CONSOLE_METHOD(animationStateMachineFront, "setActiveState",
                  [](const std::string& name) { asm_()->setActiveStateByName(name); },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "saveAll",
                  [](const std::string& fileName) { asm_()->saveAll(fileName); },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "debugMode", [](bool on) { asm_()->debugMode = on; },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "list", [] {}, {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "set1pAnimationSpeed",
                  [](const std::string& state, float speed) { asm_()->set1pAnimationSpeed(state, speed); },
                  {.active = &hasStateMachine});
KV_CONSOLE_METHOD(animationStateMachineFront, "set3pAnimationSpeed",
                  [](const std::string& state, float speed) { asm_()->set3pAnimationSpeed(state, speed); },
                  {.active = &hasStateMachine});

// ---- the active state ----

KV_CONSOLE_METHOD(animationStateMachineFront, "resetSkeleton", [] { activeAsmState()->resetSkeleton = true; },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setAnimationGroup",
                  [](const std::string& group)
                  {
                      // The group is stored as the number of animations added so far, which is the
                      // slot the next addAnimation fills. With two animations present the group
                      // gets 2, so the command belongs before the group's animations.
                      AsmState* s = activeAsmState();
                      s->animationGroups.emplace(group, i32(s->animations.size()));
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addAnimation",
                  [](const std::string& fileName, float speed, bool looping)
                  { activeAsmState()->addAnimation(fileName, speed, looping); },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "removeXYZonAnimations",
                  [](bool x, bool y, bool z)
                  {
                      // The three switches are set together, so a call that names one axis also
                      // resets the other two to what it passes.
                      AsmState* s = activeAsmState();
                      s->removeX = x;
                      s->removeY = y;
                      s->removeZ = z;
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addTransitionOne",
                  [](i32 input, float min, float max, const std::string& target)
                  {
                      // The target is kept by name and not looked up here, so a script may name a
                      // state that it creates further down.
                      AsmTransition t;
                      t.input1 = input;
                      t.min1 = openBound(min);
                      t.max1 = openBound(max);
                      t.targetName = target;
                      activeAsmState()->transitions.push_back(t);
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addToLatestTransition",
                  [](i32 input, float min, float max)
                  {
                      AsmState* s = activeAsmState();
                      // Extends the transition added last, so addTransitionOne has to come first;
                      // without one the call is ignored. A second call overwrites the second
                      // condition instead of adding a third.
                      if (s->transitions.empty()) return;
                      s->transitions.back().input2 = input;
                      // These bounds are stored as given, without openBound: here -1 and 1 stay
                      // plain numbers.
                      s->transitions.back().min2 = min;
                      s->transitions.back().max2 = max;
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addTransitionWhenDone",
                  [](const std::string& target)
                  {
                      AsmState* s = activeAsmState();
                      s->whenDoneName = target;
                      // Drops any index found for an earlier target, which would no longer belong
                      // to the new name.
                      s->whenDoneIndex = AsmUnresolved;
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setOtherState",
                  [](i32 slot, const std::string& name)
                  {
                      // There are two slots, 0 and 1, and any other number is ignored before the
                      // arrays are touched.
                      if (slot < 0 || slot > 1) return;
                      AsmState* s = activeAsmState();
                      s->otherStateNames[slot] = name;
                      s->otherStateIndexes[slot] = AsmUnresolved;
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "returnToState",
                  [](const std::string& name) { activeAsmState()->returnToName = name; },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addIdle",
                  [](const std::string& name) {
                      // Added unresolved, with the name alone. Idles pile up over repeated calls
                      // until clearAllIdles empties the list.
                      activeAsmState()->idles.push_back({AsmUnresolved, name});
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "clearAllIdles", [] { activeAsmState()->idles.clear(); },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setSpeed",
                  [](float a, float b, float c)
                  {
                      AsmState* s = activeAsmState();
                      s->speed[0] = a;
                      s->speed[1] = b;
                      s->speed[2] = c;
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addRandomTransition",
                  [](const std::string& name)
                  {
                      AsmState* s = activeAsmState();
                      // The names and indexes are parallel lists: entry i of one belongs to entry
                      // i of the other, so both must grow together.
                      s->randomTransitionNames.push_back(name);
                      s->randomTransitionIndexes.push_back(AsmUnresolved);
                  },
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setMorphFactor",
                  [](float f) { activeAsmState()->morphFactor = f; }, {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setAnimationInfo",
                  [](i32 slot, float speed, bool looping)
                  {
                      AsmState* s = activeAsmState();
                      // Only animations already added can be changed, so addAnimation comes first.
                      // The sign is tested before the cast, since -1 as a size_t would be a huge
                      // number.
                      if (slot < 0 || std::size_t(slot) >= s->animations.size()) return;
                      s->animations[std::size_t(slot)].speed = speed;
                      s->animations[std::size_t(slot)].looping = looping;
                  },
                  {.active = &hasActiveAsmState});
// Bits are added to those already set and none are cleared: 1 followed by 4 leaves 5.
KV_CONSOLE_METHOD(animationStateMachineFront, "setFlag",
                  [](i32 bits) { activeAsmState()->flags |= u32(bits); }, {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "addTransitionItem",
                  [] { activeAsmState()->transitionItem = true; }, {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setUseRandomStartTime",
                  [](bool on) { activeAsmState()->useRandomStartTime = on; }, {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setSoundTrigger",
                  [](i32 n) { activeAsmState()->soundTrigger = n; }, {.active = &hasActiveAsmState});
// The six pair commands from here to setCameraShakeInOut differ only in the member given to the
// template. Each takes the block number and then the two values.
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakePitch", &setShakePair<&AsmCameraShake::pitch>,
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeYaw", &setShakePair<&AsmCameraShake::yaw>,
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeRoll", &setShakePair<&AsmCameraShake::roll>,
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeLeftRight",
                  &setShakePair<&AsmCameraShake::leftRight>, {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeUpDown", &setShakePair<&AsmCameraShake::upDown>,
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeInOut", &setShakePair<&AsmCameraShake::inOut>,
                  {.active = &hasActiveAsmState});
// These last three shake commands store a single value, through setShakeValue, and switch the
// block on in the same way.
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeFadeIn", &setShakeValue<&AsmCameraShake::fadeIn>,
                  {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeFadeOut",
                  &setShakeValue<&AsmCameraShake::fadeOut>, {.active = &hasActiveAsmState});
KV_CONSOLE_METHOD(animationStateMachineFront, "setCameraShakeMinFactor",
                  &setShakeValue<&AsmCameraShake::minFactor>, {.active = &hasActiveAsmState});

KV_MODULE_CLASS_LIST(animationClasses)

bool animationInit()
{
    // Members stay registered once entered; the constants go to the consoles there are now.
    static const bool registered = io::consoleRegistry().registerMethods(animationConsoleMethods());
    // The first entry spells out std::pair, and that fixes the element type the other braced
    // entries convert to; without it the list would not compile.
    for (const auto& [name, value] :
         {std::pair{"c_True", 1u}, {"c_False", 0u}, {"c_AsmLooping", 1u}, {"c_AsmPlayOnce", 0u}})
        io::defineConsoleConstant(name, value);
    createSkeletonPools();
    // The result of the first registration, kept in the static, so a later start reports the same
    // answer without registering again.
    return registered;
}

// Afterwards hasStateMachine answers false, so the commands that depend on it have no machine to
// work on until init runs again.
bool animationShutdown()
{
    AnimationStateMachine::shutdown();
    return true;
}
} // namespace

ClassModule* animationModule()
{
    // Built on the first call and kept for the life of the process, so each caller gets the same
    // module.
    static ClassModule* module =
        new StandardClassModule(animationClasses(), &animationInit, &animationShutdown);
    return module;
}
} // namespace vesk::tyr3::geom
