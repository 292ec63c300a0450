// The sound-script language (".ssc"): line-oriented text that describes sound patches.
// "newPatch" starts a patch; each "load" or "stream" line adds a sample definition to it; the
// keyword lines that follow set that definition's properties or build effect blocks on it.
// Before the keywords a small preprocessor runs line by line: comment blocks ("beginSkip" /
// "endSkip", "/*" / "*/"), quality levels ("#templateLevel"), included files ("#include",
// relative to the including file), named enumeration maps ("#beginMap" ... "#endMap",
// referenced as "#map<name::key>") and program variables ("@name") substituted into sample
// names.
//
// Scripts are outside input: an include of a file that is still open, includes nested too
// deeply, an included name that would leave the file manager's folders (a ".." above their
// top, an absolute path, a drive) and a variable whose value holds its own key end with a
// log line; unknown words are logged and skipped. Nothing in a script makes a read fail.
//
//   struct Patches : SoundScriptTarget { ... PatchBuilder* newPatch() override; };
//   SoundScript script;
//   script.setVariable("Language", "English");     // "@Language" in sample names
//   script.setSelectedTemplateLevel("HIGH");
//   Patches patches;
//   script.readFile("Sound/tank.ssc", patches);    // through the file manager
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::tyr3::sound
{
class PatchBuilder;

// Where the patches of a read go: one builder per "newPatch", kept by the target.
class SoundScriptTarget
{
public:
    virtual ~SoundScriptTarget() = default;
    // A new, empty patch; the target owns it. Null drops the patch's lines.
    virtual PatchBuilder* newPatch() = 0;
};

// The language's words and numbers.
namespace soundscript
{
// A byte from 0x21 to 0x7D taken as signed: blanks, '~', 0x7F and bytes from 0x80 up are not.
bool isWordCharacter(char c);
// The first word of text (separators before it skipped) and the rest after it, starting with
// the separator that ended it; both empty when there is no word.
std::string_view firstWord(std::string_view text, std::string_view* rest = nullptr);
// Text without spaces (only 0x20) at either end.
std::string_view trimSpaces(std::string_view text);
// The index-th run of digits, '-' and '.'; empty when there are not that many.
std::string_view numberToken(std::string_view text, u32 index);
// The C library's conversions of a whole text (0 for none).
f32 textToFloat(std::string_view text);
i32 textToInt(std::string_view text);
u32 textToUnsigned(std::string_view text);
} // namespace soundscript

class SoundScript
{
public:
    // Deepest chain of included files.
    static constexpr u32 MaxIncludeDepth = 16;

    SoundScript();
    ~SoundScript();

    // Program settings, kept across reads. A variable's key is "@" + name.
    void setVariable(const std::string& name, const std::string& value);
    void clearVariables() { variables.clear(); }
    void setSelectedTemplateLevel(const std::string& level) { selectedLevel = level; }
    const std::string& getSelectedTemplateLevel() const { return selectedLevel; }
    // Every defined variable substituted into a sample name, in ascending key order.
    std::string substituteVariables(std::string text) const;

    // Reads a script through the file manager into the target; false (with a log line) when
    // the file cannot be opened. Skips, map blocks, named maps and the current patch end
    // with the read.
    bool readFile(const std::string& fileName, SoundScriptTarget& target);
    // The same for a script held in memory, named fileName (its includes are looked up next
    // to that name).
    void readText(std::string_view text, const std::string& fileName, SoundScriptTarget& target);

private:
    struct OpenFile
    {
        std::string path;      // as opened, for log lines
        std::string directory; // for its includes
        std::string level;     // its template level
        u32 line = 0;
    };

    void beginRead(SoundScriptTarget& target);
    void endRead();
    void readLines(std::string_view text, const std::string& fileName);
    void examineLine(std::string_view line);
    void mapEntry(std::string_view word);
    // False (logged) when the reference cannot be resolved.
    bool expandMapReferences(std::string& line);
    // True when the file was read in place.
    bool include(std::string_view name);
    void applyKeyword(std::string_view word, std::string_view rest);
    void applyEffectKeyword(u32 code, std::string_view word, std::string_view rest);
    // "file:line: " of the line being examined.
    std::string where() const;

    std::map<std::string, std::string> variables;
    std::string selectedLevel;

    // Per read.
    SoundScriptTarget* target = nullptr;
    PatchBuilder* patch = nullptr;
    bool skipping = false;
    bool inMapBlock = false;
    std::map<std::string, std::string>* mapTarget = nullptr;
    i32 mapCounter = 0;
    std::map<std::string, std::map<std::string, std::string>> maps;
    std::vector<OpenFile> files;
};
} // namespace vesk::tyr3::sound
