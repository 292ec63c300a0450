/*
 * Holds the animation states that console scripts build, together with the clips they share, in a
 * single machine that init creates and shutdown deletes. createState makes the new state active,
 * and later commands change that active state until another is chosen. Clips are found by file
 * name, first among those loaded and then on disk, with the cache file tried while none is loaded.
 * Speeds can be written out as console scripts, and the list of clip names as the cache that a
 * later run reads back.
 */
#include "geom/animation/AnimationStateMachine.h"

#include "console/IConsole.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/animation/AnimationBytes.h"
#include "io/FileHandle.h"
#include "io/GamePathCheck.h"

#include <algorithm>

namespace vesk::tyr3::geom
{
namespace
{
AnimationStateMachine* theStateMachine = nullptr;
// Lives outside the machine, so deleting or remaking the machine does not reset it.
bool clipsReadFromCache = false;

// The folder the console resolves relative script names in ("" outside scripts).
std::string currentScriptFolder()
{
    return io::currentConsole ? io::currentConsole->getWorkingPath() : std::string();
}

bool containsText(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

bool replaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty replacement is refused, so this cannot be used to cut text out. False means the
    // text is unchanged.
    if (text.empty() || search.empty() || replacement.empty() || search == replacement) return false;
    bool replaced = false;
    std::size_t pos = 0;
    while ((pos = text.find(search, pos)) != std::string::npos)
    {
        text.replace(pos, search.size(), replacement);
        // Continues behind the inserted text. Replacing "a" with "aa" would otherwise find its own
        // output again and never end.
        pos += replacement.size();
        replaced = true;
    }
    return replaced;
}

// ---- the machine ----

AnimationStateMachine* AnimationStateMachine::get()
{
    return theStateMachine;
}

void AnimationStateMachine::init()
{
    // Any state or clip pointer taken from the previous machine is invalid after this.
    delete theStateMachine;
    theStateMachine = new AnimationStateMachine;
}

void AnimationStateMachine::shutdown()
{
    delete theStateMachine;
    theStateMachine = nullptr;
}

bool AnimationStateMachine::clipsFromCache()
{
    return clipsReadFromCache;
}

void AnimationStateMachine::setClipsFromCache(bool on)
{
    clipsReadFromCache = on;
}

AnimationStateMachine::AnimationStateMachine()
{
    // -1 marks a character with no state, since 0 is a valid state index.
    std::fill(std::begin(speakConnections), std::end(speakConnections), -1);
}

AnimationStateMachine::~AnimationStateMachine()
{
    // States first: they refer to the clips.
    states.clear();
    stateIds.clear();
    clips.clear();
}

AsmState* AnimationStateMachine::createState(const std::string& name)
{
    // A duplicate is reported but still created and made active, so the script lines that follow
    // fill the new state and not the one before it. Lookup by name goes on finding the first.
    if (getStateId(name) != -1) KV_LOG_ERROR << "createState. State already exists:" << name;
    const i32 index = i32(states.size());
    stateIds.emplace(name, index);
    states.push_back(std::make_unique<AsmState>(this, index, name));
    activeState = states.back().get();
    return activeState;
}

AsmState* AnimationStateMachine::getActiveState()
{
    return states.empty() ? nullptr : activeState;
}

void AnimationStateMachine::setActiveStateByName(const std::string& name)
{
    // Takes the first state of that name in order of creation.
    for (const auto& s : states)
        if (s->name == name)
        {
            activeState = s.get();
            return;
        }
    const std::string folder = currentScriptFolder();
    // Reported only while a script is running; outside scripts an unknown name passes silently.
    if (!folder.empty()) KV_LOG_ERROR << folder << " state not found: " << name;
}

i32 AnimationStateMachine::getStateId(const std::string& name) const
{
    auto it = stateIds.find(name);
    return it == stateIds.end() ? -1 : it->second;
}

AsmState* AnimationStateMachine::getState(i32 index)
{
    return index >= 0 && index < i32(states.size()) ? states[std::size_t(index)].get() : nullptr;
}

// Derives a state from the active one by replacing oldText with newText in its name and in the
// names it refers to. With "Rifle" and "Pistol", an active "Ub_FireRifle" gives "Ub_FirePistol",
// and a transition to "Ub_ReloadRifle" then leads to "Ub_ReloadPistol". Nothing happens when the
// name lacks oldText or the new name is taken.
void AnimationStateMachine::copyState(const std::string& newText, const std::string& oldText,
                                      const std::string& newText3p, float speed3p,
                                      const std::string& newText1p, float speed1p)
{
    if (oldText == newText) return;
    AsmState* source = getActiveState();
    if (!source) return;
    std::string newName = source->name;
    if (!replaceAll(newName, oldText, newText) || getStateId(newName) != -1) return;

    // This makes the copy active, which is why the source is kept in a variable and put back at
    // the end.
    AsmState* copy = createState(newName);
    copy->removeX = source->removeX;
    copy->removeY = source->removeY;
    copy->removeZ = source->removeZ;
    copy->transitionItem = source->transitionItem;
    copy->useRandomStartTime = source->useRandomStartTime;
    copy->flags = source->flags;
    copy->morphFactor = source->morphFactor;
    copy->returnToIndex = source->returnToIndex;
    copy->returnToName = source->returnToName;
    copy->cameraShake[0] = source->cameraShake[0];
    copy->cameraShake[1] = source->cameraShake[1];
    copy->whenDoneIndex = source->whenDoneIndex;
    copy->whenDoneName = source->whenDoneName;
    std::copy(std::begin(source->speed), std::end(source->speed), std::begin(copy->speed));
    copy->idles = source->idles;
    copy->transitions = source->transitions;
    copy->animationGroups = source->animationGroups;
    copy->randomTransitionNames = source->randomTransitionNames;
    copy->randomTransitionIndexes = source->randomTransitionIndexes;
    for (int i = 0; i < 2; ++i)
    {
        copy->otherStateNames[i] = source->otherStateNames[i];
        copy->otherStateIndexes[i] = source->otherStateIndexes[i];
    }

    // Names without oldText stay as they are, so the copy still leads to the same shared states as
    // its source.
    for (AsmTransition& t : copy->transitions)
        replaceAll(t.targetName, oldText, newText);
    for (AsmIdle& idle : copy->idles)
        replaceAll(idle.stateName, oldText, newText);
    replaceAll(copy->returnToName, oldText, newText);
    replaceAll(copy->whenDoneName, oldText, newText);
    replaceAll(copy->otherStateNames[0], oldText, newText);
    replaceAll(copy->otherStateNames[1], oldText, newText);

    for (std::size_t slot = 0; slot < source->animations.size() && slot < 2; ++slot)
    {
        const AsmStateAnimation& from = source->animations[slot];
        std::string clipName = from.clip ? from.clip->name : std::string();
        // Clip names get their own replacement text: slot 0 the third-person one and slot 1 the
        // first-person one. If oldText does not occur in the clip name, the copy shares the
        // source's clip.
        replaceAll(clipName, oldText, slot == 0 ? newText3p : newText1p);
        copy->addAnimation(clipName, slot == 0 ? speed3p : speed1p, from.looping);
    }

    // None of the new animations could be added, so the copy is withdrawn. It is the last state,
    // which makes pop_back remove the right one. A source without animations is copied as it is.
    if (copy->animations.empty() && !source->animations.empty())
    {
        stateIds.erase(newName);
        states.pop_back();
    }
    // Needed after a withdrawal too, since activeState would otherwise point at the deleted copy.
    activeState = source;
}

void AnimationStateMachine::copyState2(const std::string& newText, const std::string& oldText)
{
    AsmState* source = getActiveState();
    if (!source) return;
    // Keeps the source's speeds, with 1 standing in for a slot it does not have.
    const float speed0 = source->animations.size() > 0 ? source->animations[0].speed : 1.0f;
    const float speed1 = source->animations.size() > 1 ? source->animations[1].speed : 1.0f;
    copyState(newText, oldText, newText, speed0, newText, speed1);
}

// ---- clips ----

AsmClip* AnimationStateMachine::appendClip(const std::string& name, std::unique_ptr<BoneAnimation> clip)
{
    // Each record has its own allocation, so pointers handed out earlier stay valid when the list
    // grows.
    auto record = std::make_unique<AsmClip>();
    record->name = name;
    record->clip = std::move(clip);
    clips.push_back(std::move(record));
    return clips.back().get();
}

AsmClip* AnimationStateMachine::getClip(const std::string& fileName)
{
    // Runs ahead of the search so that cached names are found first. While no clip is loaded, each
    // lookup tries the cache again.
    if (clips.empty()) loadAnimationCache();
    for (const auto& c : clips)
        if (c->name == fileName) return c.get();
    // Scripts a remote console reaches name clips: keep them inside the game folders.
    if (PathFault f = findGamePathFault(fileName); f != PathFault::None)
    {
        KV_LOG_ERROR << "Animation clip path refused \"" << fileName << "\": " << pathFaultText(f);
        return nullptr;
    }
    std::unique_ptr<BoneAnimation> clip = loadBoneAnimation(fileName);
    // A failed load is not remembered; the next request for the name reads the file again.
    if (!clip) return nullptr;
    return appendClip(fileName, std::move(clip));
}

// ---- speak connections ----

void AnimationStateMachine::addSpeakConnectionSymbol(const std::string& symbol)
{
    // Only the first character counts, and an empty symbol becomes code 0. Bytes above 127 turn
    // negative as signed char, 0xE9 giving -23 for example, and are refused before they can index
    // the table.
    const i32 c = symbol.empty() ? 0 : i32(static_cast<signed char>(symbol[0]));
    if (c < 0)
    {
        KV_LOG_ERROR << "addSpeakConnectionSymbol not found:" << symbol;
        return;
    }
    // Ties the character to the state created last, whichever one is active: with five states it
    // stores 4. Without states it stores -1.
    speakConnections[c] = i32(states.size()) - 1;
    if (states.empty()) KV_LOG_ERROR << "addSpeakConnectionSymbol no active state for symbol:" << symbol;
}

i32 AnimationStateMachine::getSpeakConnection(i32 characterCode) const
{
    return characterCode >= 0 && characterCode < 256 ? speakConnections[characterCode] : 0;
}

// ---- speeds and tweak scripts ----

void AnimationStateMachine::setAnimationSpeeds(const std::string& stateName, float speed0, float speed1)
{
    // An unknown name gives -1, which getState answers with null, so tweak lines for missing
    // states are skipped.
    AsmState* s = getState(getStateId(stateName));
    if (!s) return;
    s->speedChanged = true;
    // AsmKeepSpeed leaves a slot alone, which lets the first-person and third-person setters share
    // this method.
    if (s->animations.size() > 0 && speed0 != AsmKeepSpeed) s->animations[0].speed = speed0;
    if (s->animations.size() > 1 && speed1 != AsmKeepSpeed) s->animations[1].speed = speed1;
}

void AnimationStateMachine::set1pAnimationSpeed(const std::string& stateName, float speed)
{
    setAnimationSpeeds(stateName, AsmKeepSpeed, speed);
}

void AnimationStateMachine::set3pAnimationSpeed(const std::string& stateName, float speed)
{
    setAnimationSpeeds(stateName, speed, AsmKeepSpeed);
}

void AnimationStateMachine::writeAnimationSpeedChanges()
{
    writeTweakFile(FirstPersonTweakFile);
    writeTweakFile(ThirdPersonTweakFile);
    writeTweakFile(MiscTweakFile);
}

bool AnimationStateMachine::writeTweakFile(const std::string& fileName)
{
    // Into the per-user copy: the install is the program's to read.
    io::FileHandle file;
    if (!file.open(io::perUserPath(fileName), io::CreateAlways, io::Write, 0)) return false;
    enum class Kind
    {
        FirstPerson,
        ThirdPerson,
        Misc
    };
    // Any name other than the misc and third-person files is written as first person.
    const Kind kind = fileName == MiscTweakFile
                          ? Kind::Misc
                          : (fileName == ThirdPersonTweakFile ? Kind::ThirdPerson : Kind::FirstPerson);
    std::string text;
    // Each line is itself a console command, so running the file as a script sets the speeds
    // again.
    auto line = [&text](const char* method, const std::string& state, float speed)
    {
        text += "AnimationStateMachine.";
        text += method;
        text += ' ';
        text += state;
        text += ' ';
        appendFixedFloatText(text, speed, 2);
        text += "\r\n";
    };
    for (const auto& s : states)
    {
        if (s->animations.empty()) continue;
        // The split decides the file for the slot 0 speed: names containing "Lb_" or "Ub_" go to
        // the third-person file, the rest to the misc file, so no state appears in both.
        const bool layered = containsText(s->name, "Lb_") || containsText(s->name, "Ub_");
        switch (kind)
        {
        case Kind::FirstPerson:
            // Slot 1 holds the first-person speed, so a state with a single animation gets no line
            // here.
            if (s->animations.size() == 2) line("set1pAnimationSpeed", s->name, s->animations[1].speed);
            s->speedChanged = false;
            break;
        case Kind::ThirdPerson:
            if (!layered) break;
            line("set3pAnimationSpeed", s->name, s->animations[0].speed);
            s->speedChanged = false;
            break;
        case Kind::Misc:
            if (layered) break;
            line("set3pAnimationSpeed", s->name, s->animations[0].speed);
            s->speedChanged = false;
            break;
        }
    }
    // With no state to write, the empty file still counts as a success.
    return file.writeString(text) || text.empty();
}

bool AnimationStateMachine::saveAll(const std::string& fileName)
{
    if (PathFault f = findGamePathFault(fileName); f != PathFault::None)
    {
        KV_LOG_ERROR << "AnimationStateMachine.saveAll refused \"" << fileName << "\": " << pathFaultText(f);
        return false;
    }
    KV_LOG_ERROR << "AnimationStateMachine.saveAll: the state machine has no script form; " << fileName
                 << " left unchanged";
    return false;
}

// ---- the clip cache ----

bool AnimationStateMachine::saveAnimationCache()
{
    // The layout is a 32-bit little-endian count, then for each clip a 32-bit length and the name
    // without a terminator. One clip with a five-letter name takes 4 + 4 + 5 = 13 bytes.
    // loadAnimationCache must read the same layout.
    std::string bytes(4, '\0');
    writeLE32(reinterpret_cast<u8*>(bytes.data()), u32(clips.size()));
    for (const auto& c : clips)
    {
        u8 length[4];
        writeLE32(length, u32(c->name.size()));
        bytes.append(reinterpret_cast<const char*>(length), 4);
        bytes += c->name;
        if (c->clip) c->clip->write();
    }
    io::FileHandle file;
    if (!file.open(io::perUserPath(CacheFile), io::CreateAlways, io::Write, 0)) return false;
    return file.write(bytes.data(), u32(bytes.size())) == bytes.size();
}

void AnimationStateMachine::loadAnimationCache()
{
    std::vector<u8> bytes;
    {
        io::FileHandle file;
        if (!file.open(io::perUserReadPath(CacheFile), io::OpenExisting, io::Read, 0)) return;
        bytes.resize(file.getSize());
        // After a short read the buffer is emptied; the count below then reads as 0 and no clip is
        // loaded.
        if (!bytes.empty() && file.read(bytes.data(), u32(bytes.size())) != bytes.size()) bytes.clear();
    }
    AnimationBytes in(bytes.data(), bytes.size());
    u32 count = in.u32v();
    // A count with the top bit set is taken as 0. A smaller count that is still too large ends at
    // the first record the file cannot fill.
    if (count & 0x80000000u) count = 0;
    for (u32 i = 0; i < count; ++i)
    {
        const u32 length = in.u32v();
        const std::string_view name = in.bytes(length);
        if (!in.ok())
        {
            KV_LOG_ERROR << "Load from " << CacheFile << " error: the file ends inside record " << i;
            break;
        }
        // The cache holds names only: the clip's data comes from its own file.
        const std::string clipName(name);
        std::unique_ptr<BoneAnimation> clip;
        if (findGamePathFault(clipName) == PathFault::None) clip = loadBoneAnimation(clipName);
        if (!clip)
        {
            KV_LOG_ERROR << "Load from " << CacheFile << " error";
            // An empty clip keeps the name in the list, so getClip finds it there and does not go
            // back to the file.
            clip = std::make_unique<BoneAnimation>(clipName);
        }
        appendClip(clipName, std::move(clip));
    }
    clipsReadFromCache = true;
}
} // namespace vesk::tyr3::geom
