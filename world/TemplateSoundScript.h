// The sound part of every SimpleObject template: the sound script files (".ssc") that
// level scripts attach with "ObjectTemplate.loadSoundScript", the parsed result of each
// (owned here, null where reading failed) and the attach-to-listener flag. Objects made
// from the template take their sounds from the parsed scripts; the template writer
// writes the file names back.
//
// The sound subsystem reads the files: it installs its reader with setSoundScriptReader.
// Without a reader every load leaves a null entry (the name is still kept).
#pragma once

#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::world
{
// A parsed sound script; what it holds is the sound subsystem's.
class SoundScriptContainer
{
public:
    virtual ~SoundScriptContainer() = default;
};

class ISoundScriptReader
{
public:
    virtual ~ISoundScriptReader() = default;
    // The parsed file, or null when it cannot be read or parsed.
    virtual std::unique_ptr<SoundScriptContainer> readSoundScript(const std::string& fileName) = 0;
    // The script variable "@" + name, substituted in the files read from now on.
    virtual void setVariable(const std::string& name, const std::string& value) = 0;
};

// The reader sound scripts are read with (null: none); the caller keeps it alive.
void setSoundScriptReader(ISoundScriptReader* reader);
ISoundScriptReader* soundScriptReader();

// The "Sound" console switches: objects reread their templates' scripts first
// (reloadSoundScript); no script is loaded and no object sets up sounds (disableSoundScript).
bool getReloadSoundScript();
void setReloadSoundScript(bool on);
bool getDisableSoundScript();
void setDisableSoundScript(bool on);

class TemplateSoundScript
{
public:
    // Reads the file (named relative to the running script's folder) and keeps its
    // name; nothing while disableSoundScript is on. A name that would leave the game
    // folders is refused with a log line.
    void loadSoundScript(const std::string& fileName);
    // Reads every kept file again.
    void reloadSoundScripts();
    bool isAttachedToListener() const { return attachToListener; }
    void setAttachToListener(bool on) { attachToListener = on; }
    // The template script's sound lines; true when every byte was written.
    bool printSoundLines(io::Stream* out, const std::string& templateName) const;
    // The text printSoundLines writes.
    std::string soundLinesText(const std::string& templateName) const;

    const std::vector<std::unique_ptr<SoundScriptContainer>>& getLoadedScripts() const
    {
        return loadedScripts;
    }
    const std::vector<std::string>& getScriptFileNames() const { return scriptFileNames; }

private:
    std::vector<std::unique_ptr<SoundScriptContainer>> loadedScripts;
    bool attachToListener = false;
    std::vector<std::string> scriptFileNames;
};
} // namespace vesk::tyr3::world
