/*
 * Reads sound scripts line by line and turns keywords into calls on the patch that the target
 * handed out last. readFile and readText both end in readLines, which pushes an entry on files,
 * feeds examineLine and is entered again through include. examineLine deals with skipped blocks,
 * levels, maps and includes in a fixed order and leaves the rest to applyKeyword. Patch, skip
 * state and maps are shared by all files of one read, and endRead clears them. An unknown word or
 * a refused include is logged and passed over, so reading goes on.
 */
#include "sound/SoundScript.h"

#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "foundation/StringHelpers.h"
#include "io/FileManager.h"
#include "sound/PatchDefinition.h"

#include <cstdlib>
#include <utility>

namespace vesk::tyr3::sound
{
namespace soundscript
{
// Bytes are compared as signed, so those from 0x80 up are negative and separate words, as do
// blanks, tabs and '~' (0x7E).
bool isWordCharacter(char c)
{
    const i8 b = static_cast<i8>(c);
    return b >= 0x21 && b <= 0x7D;
}

// Both results are views into text and live no longer than it does. "  volume 0.5" gives "volume"
// and the rest " 0.5", with the separator still in front; without a word both are empty.
std::string_view firstWord(std::string_view text, std::string_view* rest)
{
    std::size_t start = 0;
    while (start < text.size() && !isWordCharacter(text[start]))
        ++start;
    std::size_t end = start;
    while (end < text.size() && isWordCharacter(text[end]))
        ++end;
    if (rest) *rest = text.substr(end);
    return text.substr(start, end - start);
}

std::string_view trimSpaces(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

namespace
{
bool isTokenCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}
} // namespace

// Splits at whatever is not a digit, '-' or '.', so for "(1.5, -2)" index 1 gives "-2", while
// "1e3" is read as two tokens, "1" and "3". An index past the last token gives an empty view,
// which textToFloat and textToInt turn into 0.
std::string_view numberToken(std::string_view text, u32 index)
{
    std::size_t pos = 0;
    for (u32 i = 0;; ++i)
    {
        while (pos < text.size() && !isTokenCharacter(text[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && isTokenCharacter(text[end]))
            ++end;
        if (pos == end) return {};
        if (i == index) return text.substr(pos, end - pos);
        pos = end;
    }
}

// The copy supplies the terminating zero that strtod needs and a view lacks. Leading white space
// is skipped, text after the number is ignored and text without a number gives 0.
f32 textToFloat(std::string_view text)
{
    return f32(std::strtod(std::string(text).c_str(), nullptr));
}

i32 textToInt(std::string_view text)
{
    // As atoi: the low 32 bits of what strtol reads.
    return i32(std::strtol(std::string(text).c_str(), nullptr, 10));
}

u32 textToUnsigned(std::string_view text)
{
    return u32(std::strtoul(std::string(text).c_str(), nullptr, 10));
}
} // namespace soundscript

using namespace soundscript;

namespace
{
struct Word
{
    std::string_view text;
    u32 code;
};

enum Keyword : u32
{
    KwLoad,
    KwStream,
    KwStereo,
    KwLoop,
    KwVolume,
    KwPan,
    KwMinDistance,
    KwPriority,
    KwTrigger,
    KwRandomStartPitch,
    KwBeginEffect,
    KwEndEffect,
    KwControlSource,
    KwControlDestination,
    KwEnvelope,
    KwParam,
    KwParamController,
    KwNewPatch,
    KwRandomPlay,
    KwRelativePosition,
    KwDopplerOff,
    KwStop,
    KwAddGroup,
};

constexpr Word keywords[] = {
    {"load", KwLoad},
    {"stream", KwStream},
    {"stereo", KwStereo},
    {"loop", KwLoop},
    {"volume", KwVolume},
    {"pan", KwPan},
    {"minDistance", KwMinDistance},
    {"priority", KwPriority},
    {"trigger", KwTrigger},
    {"randomStartPitch", KwRandomStartPitch},
    {"beginEffect", KwBeginEffect},
    {"endEffect", KwEndEffect},
    {"controlSource", KwControlSource},
    {"controlDestination", KwControlDestination},
    {"envelope", KwEnvelope},
    {"param", KwParam},
    {"paramController", KwParamController},
    {"newPatch", KwNewPatch},
    {"randomPlay", KwRandomPlay},
    {"relativePosition", KwRelativePosition},
    {"dopplerOff", KwDopplerOff},
    {"stop", KwStop},
    {"addGroup", KwAddGroup},
};
// The codes in this and the next four lists go to the patch as they are, so their values must
// match what it expects.
constexpr Word stopWords[] = {{"Immediate", 0}, {"ImmediateReset", 1}, {"FinishSample", 2}};
constexpr Word triggerWords[] = {{"Default", 0}, {"Release", 1}, {"Volume", 2}};
constexpr Word sourceWords[] = {{"Default", 0},  {"Extern", 1},   {"Speed", 2}, {"Acceleration", 3},
                                {"Distance", 4}, {"Altitude", 5}, {"Time", 6},  {"TimeRelease", 7}};
constexpr Word destinationWords[] = {{"Volume", 0}, {"Pitch", 1},   {"MinDistance", 2}, {"Controller", 3},
                                     {"Chorus", 4}, {"Reverb", 5},  {"Compressor", 6},  {"Distortion", 7},
                                     {"Echo", 8},   {"Flanger", 9}, {"TVA", 10},        {"TVF", 11}};
constexpr Word envelopeWords[] = {{"Linear", 0}, {"Ramp", 1}};

template <std::size_t N> const Word* findWord(const Word (&list)[N], std::string_view text)
{
    for (const Word& w : list)
        if (w.text == text) return &w;
    return nullptr;
}

// Longest text a sample name may grow to while variables are substituted.
constexpr std::size_t MaxSubstitutedLength = 4096;

// The directory of a script path: up to its last separator, with '\' written as '/'.
std::string scriptDirectory(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut);
    replacePathSeparators(dir, '/');
    return dir;
}

// One spelling of a path for telling whether a file is open already.
std::string pathIdentity(const std::string& path)
{
    return toLower(normalisePath(path).c_str());
}

bool readWholeStream(io::Stream* stream, std::string& text)
{
    char buffer[4096];
    for (u32 got; (got = stream->read(buffer, sizeof buffer)) != 0;)
        text.append(buffer, got);
    return true;
}

// The whole file through the file manager; false when it cannot be opened.
bool readScriptFile(const std::string& path, std::string& text)
{
    io::FileManager* files = io::fileManager();
    io::Stream* stream = files ? files->open(path, io::OpenExisting, io::Read, 0) : nullptr;
    if (!stream) return false;
    readWholeStream(stream, text);
    stream->release();
    return true;
}
} // namespace

SoundScript::SoundScript() = default;
SoundScript::~SoundScript() = default;

// Variables are stored with the '@' in front, the form that is searched for in the text, so
// callers pass the bare name.
void SoundScript::setVariable(const std::string& name, const std::string& value)
{
    variables["@" + name] = value;
}

// Each variable is handled once, in the order of the container, so a value that mentions another
// variable is expanded only if that one comes later.
std::string SoundScript::substituteVariables(std::string text) const
{
    for (const auto& [key, value] : variables)
    {
        if (value.find(key) != std::string::npos)
        {
            // Replacing again from the start would never end: one pass from left to right.
            KV_LOG_AT(LogWarning) << "sound script: the value of variable " << key
                                  << " contains its own name: substituted once";
            // Steps over the inserted value: with @d set to "x@d", "@d/@d" becomes "x@d/x@d" and
            // the search ends.
            for (std::size_t pos = 0; (pos = text.find(key, pos)) != std::string::npos; pos += value.size())
                text.replace(pos, key.size(), value);
            continue;
        }
        // Starts again from the front, since a value can form the name anew with the text behind
        // it: with @a set to "b@", "@aa" turns into "b@a" and then "bb@".
        for (std::size_t pos; (pos = text.find(key)) != std::string::npos;)
        {
            text.replace(pos, key.size(), value);
            if (text.size() > MaxSubstitutedLength)
            {
                KV_LOG_AT(LogWarning)
                    << "sound script: substituting variable " << key << " grows the name past "
                    << MaxSubstitutedLength << " characters: stopped";
                break;
            }
        }
    }
    return text;
}

bool SoundScript::readFile(const std::string& fileName, SoundScriptTarget& t)
{
    std::string text;
    if (!readScriptFile(fileName, text))
    {
        KV_LOG_AT(LogWarning) << "sound script: cannot open " << fileName;
        return false;
    }
    readText(text, fileName, t);
    return true;
}

void SoundScript::readText(std::string_view text, const std::string& fileName, SoundScriptTarget& t)
{
    beginRead(t);
    readLines(text, fileName);
    endRead();
}

void SoundScript::beginRead(SoundScriptTarget& t)
{
    target = &t;
}

// Drops what belongs to one read, above all the pointers to the caller's target and its patch.
// Variables and the selected level stay for the next read.
void SoundScript::endRead()
{
    target = nullptr;
    patch = nullptr;
    skipping = false;
    inMapBlock = false;
    mapTarget = nullptr;
    mapCounter = 0;
    maps.clear();
    files.clear();
}

// Runs once per file and is entered again for each include, so line and the files entry belong to
// one level. Carriage returns are dropped wherever they stand, and "a\r\nb" gives the lines "a"
// and "b"; a newline at the very end adds no empty line.
void SoundScript::readLines(std::string_view text, const std::string& fileName)
{
    files.push_back({fileName, scriptDirectory(fileName), {}, 0});
    std::string line;
    for (std::size_t pos = 0; pos < text.size();)
    {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        line.clear();
        for (std::size_t i = pos; i < end; ++i)
            if (text[i] != '\r') line.push_back(text[i]);
        ++files.back().line;
        examineLine(line);
        pos = end + 1;
    }
    files.pop_back();
}

std::string SoundScript::where() const
{
    if (files.empty()) return "sound script: ";
    return files.back().path + ":" + std::to_string(files.back().line) + ": ";
}

void SoundScript::examineLine(std::string_view line)
{
    if (line == "endSkip" || line.find("*/") != std::string_view::npos)
    {
        skipping = false;
        return;
    }
    if (skipping) return;
    if (line == "beginSkip" || line.find("/*") != std::string_view::npos)
    {
        skipping = true;
        return;
    }

    std::string_view rest;
    const std::string_view word = firstWord(line, &rest);
    OpenFile& file = files.back();
    // Tested ahead of the level filter, otherwise no line could leave a level that is not
    // selected. The level holds until the next such line of the same file; without a name it lifts
    // the filter. An included file starts without a level.
    if (word == "#templateLevel")
    {
        file.level = std::string(firstWord(rest));
        return;
    }
    if (!file.level.empty() && file.level != selectedLevel) return;

    if (word.empty()) return;
    // The block takes its lines even if mapTarget is null, so the entries of a rejected map are
    // not mistaken for keywords.
    if (inMapBlock)
    {
        if (word == "#endMap")
            inMapBlock = false;
        else
            mapEntry(word);
        return;
    }
    if (word == "#beginMap")
    {
        const std::string name(firstWord(rest));
        const bool fresh = !maps.count(name);
        mapTarget = fresh ? &maps[name] : nullptr;
        if (!fresh)
            KV_LOG_AT(LogWarning) << where() << "map " << name << " is defined already: block ignored";
        inMapBlock = true;
        mapCounter = 0;
        return;
    }

    // From here the line goes to applyKeyword alone, so an #include or newPatch in it is not
    // carried out.
    if (line.find("#map") != std::string_view::npos)
    {
        std::string expanded(line);
        if (!expandMapReferences(expanded)) return;
        const std::string_view w = firstWord(expanded, &rest);
        applyKeyword(w, rest);
        return;
    }
    // A false answer lets the line run on to applyKeyword, which logs it as no keyword.
    if (word == "#include" && include(firstWord(rest))) return;
    if (word == "newPatch")
    {
        // The patch stays current across file borders: keywords in an included file before its own
        // newPatch go to the patch of the including file.
        patch = target ? target->newPatch() : nullptr;
        return;
    }
    applyKeyword(word, rest);
}

// The number is the entry's place in the block. A repeated word keeps its first number but still
// uses one up: Walk, Run, Walk, Jump gives Walk 0, Run 1 and Jump 3.
void SoundScript::mapEntry(std::string_view word)
{
    if (!mapTarget) return;
    mapTarget->emplace(std::string(word), std::to_string(mapCounter));
    ++mapCounter;
}

// Replaces the references from left to right: with quiet as the third entry of map levels, "volume
// #map<levels::quiet>" becomes "volume 2". What is put in is a plain number, so each pass leaves
// one "#map" fewer and the loop ends. On false the line may be partly rewritten and must not be
// used.
bool SoundScript::expandMapReferences(std::string& line)
{
    for (std::size_t at; (at = line.find("#map")) != std::string::npos;)
    {
        std::string_view tail;
        const std::string_view token = firstWord(std::string_view(line).substr(at + 4), &tail);
        const std::size_t colons = token.find("::");
        // Without "::" close takes over the npos of colons, so the test below covers both missing
        // parts.
        const std::size_t close = colons == std::string_view::npos ? colons : token.find('>', colons + 2);
        if (token.empty() || token[0] != '<' || close == std::string_view::npos)
        {
            KV_LOG_AT(LogWarning) << where() << "\"" << token
                                  << "\" is not a map reference <name::key>: line skipped";
            return false;
        }
        const std::string name(token.substr(1, colons - 1));
        const std::string key(token.substr(colons + 2, close - colons - 2));
        const std::string* value = nullptr;
        if (const auto map = maps.find(name); map != maps.end())
            if (const auto entry = map->second.find(key); entry != map->second.end()) value = &entry->second;
        if (!value)
        {
            KV_LOG_AT(LogWarning) << where() << "no entry " << key << " in map " << name << ": line skipped";
            return false;
        }
        line = line.substr(0, at) + *value + std::string(tail);
    }
    return true;
}

// True means the line is dealt with, which includes a refused, repeated or too deeply nested file;
// false is left for one that cannot be opened.
bool SoundScript::include(std::string_view name)
{
    const std::string& dir = files.back().directory;
    const std::string path = dir.empty() ? std::string(name) : dir + "/" + std::string(name);
    // ".." may climb within the folder tree the script was read from, never above its top.
    PathFault fault = findRelativePathFault(name);
    if (fault == PathFault::ParentFolder)
        fault =
            findRelativePathFault(normalisePath(path)) == PathFault::ParentFolder ? fault : PathFault::None;
    if (fault != PathFault::None)
    {
        KV_LOG_AT(LogWarning) << where() << "#include of \"" << name
                              << "\" refused: " << pathFaultText(fault);
        return true;
    }
    const std::string identity = pathIdentity(path);
    // Only files open at this moment are compared, so a script may be included twice one after the
    // other but not from within itself.
    for (const OpenFile& open : files)
        if (pathIdentity(open.path) == identity)
        {
            KV_LOG_AT(LogWarning) << where() << "#include of " << path
                                  << ", which is being read already: skipped";
            return true;
        }
    if (files.size() >= MaxIncludeDepth)
    {
        KV_LOG_AT(LogWarning) << where() << "#include of " << path << " nests deeper than " << MaxIncludeDepth
                              << " files: skipped";
        return true;
    }
    std::string text;
    if (!readScriptFile(path, text))
    {
        KV_LOG_AT(LogWarning) << where() << "cannot open #include " << path;
        return false;
    }
    readLines(text, path);
    return true;
}

void SoundScript::applyKeyword(std::string_view word, std::string_view rest)
{
    const Word* keyword = findWord(keywords, word);
    if (!keyword)
    {
        KV_LOG_AT(LogDebug) << where() << "\"" << word << "\" is no keyword: line skipped";
        return;
    }
    if (!patch)
    {
        KV_LOG_AT(LogWarning) << where() << word << " outside a patch: ignored";
        return;
    }
    switch (keyword->code)
    {
    case KwLoad:
    case KwStream:
        // The rest of the line is the name, so blanks within it survive. Variables are put in
        // after trimming, so blanks at the ends of a value stay.
        patch->load(substituteVariables(std::string(trimSpaces(rest))));
        if (keyword->code == KwStream) patch->setStream();
        return;
    case KwStereo:
        patch->setStereo();
        return;
    case KwLoop:
        patch->setLoop();
        return;
    case KwVolume:
        patch->setVolume(textToFloat(rest));
        return;
    case KwPan:
        patch->setPan(textToFloat(rest));
        return;
    case KwMinDistance:
        patch->setMinDistance(textToFloat(rest));
        return;
    case KwPriority:
        patch->setPriority(textToInt(rest));
        return;
    case KwRandomStartPitch:
        patch->setRandomStartPitch(textToFloat(numberToken(rest, 0)), textToFloat(numberToken(rest, 1)));
        return;
    case KwRandomPlay:
        patch->setRandomPlay(u32(textToInt(numberToken(rest, 0))));
        return;
    case KwRelativePosition:
        patch->setRelativePosition(Vec3(textToFloat(numberToken(rest, 0)), textToFloat(numberToken(rest, 1)),
                                        textToFloat(numberToken(rest, 2))));
        return;
    case KwDopplerOff:
        patch->setDopplerOff();
        return;
    case KwNewPatch:
        return; // reached only through a rewritten "#map" line
    case KwTrigger:
        if (const Word* w = findWord(triggerWords, firstWord(rest)))
            patch->setTrigger(w->code);
        else
            KV_LOG_AT(LogWarning) << where() << "unknown trigger \"" << firstWord(rest) << "\": ignored";
        return;
    case KwStop:
        if (const Word* w = findWord(stopWords, trimSpaces(rest)))
            patch->setStopMode(w->code);
        else
            KV_LOG_AT(LogWarning) << where() << "unknown stop mode \"" << trimSpaces(rest) << "\": ignored";
        return;
    case KwAddGroup:
    {
        std::string_view name;
        // name first receives what follows the kind, so "Volume Big Guns" sets the group "Big
        // Guns".
        if (firstWord(rest, &name) == "Volume")
            patch->setVolumeGroupName(std::string(trimSpaces(name)));
        else
            KV_LOG_AT(LogWarning) << where() << "unknown group kind \"" << firstWord(rest) << "\": ignored";
        return;
    }
    default:
        applyEffectKeyword(keyword->code, word, rest);
        return;
    }
}

// Keywords with a word list leave the switch through break, and w still null there means the word
// was not found; the others return at once. The text after the word is handed on with its leading
// separator.
void SoundScript::applyEffectKeyword(u32 code, std::string_view word, std::string_view rest)
{
    std::string_view after;
    const std::string_view first = firstWord(rest, &after);
    const Word* w = nullptr;
    switch (code)
    {
    case KwBeginEffect:
        patch->beginEffect();
        return;
    case KwEndEffect:
        patch->endEffect();
        return;
    case KwParam:
        patch->addParam(textToFloat(rest));
        return;
    case KwParamController:
        patch->setParamController(textToUnsigned(rest));
        return;
    case KwControlSource:
        if ((w = findWord(sourceWords, first))) patch->setControlSource(w->code, std::string(after));
        break;
    case KwControlDestination:
        if ((w = findWord(destinationWords, first)))
            patch->setControlDestination(w->code, std::string(after));
        break;
    case KwEnvelope:
        if ((w = findWord(envelopeWords, first))) patch->setEnvelope(w->code);
        break;
    default:
        return;
    }
    if (!w)
        KV_LOG_AT(LogWarning) << where() << "unknown word \"" << first << "\" after " << word << ": ignored";
}
} // namespace vesk::tyr3::sound
