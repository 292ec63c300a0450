// The sound layer as the world's objects see it, for tests: every sound script reads as an
// empty script, and every sound part writes what it is told into the layer's call list
// ("play", "stop", "param 0 0.5", "listener 1", "start 0.1", "stop 0.1"). Installed while
// it lives; the previous reader and factory come back at the end.
#pragma once

#include "foundation/StringHelpers.h"
#include "world/ObjectSound.h"
#include "world/TemplateSoundScript.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace worldtest
{
class FakeObjectSoundLayer final : public vesk::tyr3::world::ISoundScriptReader,
                                   public vesk::tyr3::world::IObjectSoundFactory
{
public:
    FakeObjectSoundLayer()
        : previousReader(vesk::tyr3::world::soundScriptReader()),
          previousFactory(vesk::tyr3::world::objectSoundFactory())
    {
        vesk::tyr3::world::setSoundScriptReader(this);
        vesk::tyr3::world::setObjectSoundFactory(this);
    }
    ~FakeObjectSoundLayer() override
    {
        vesk::tyr3::world::setSoundScriptReader(previousReader);
        vesk::tyr3::world::setObjectSoundFactory(previousFactory);
    }
    FakeObjectSoundLayer(const FakeObjectSoundLayer&) = delete;
    FakeObjectSoundLayer& operator=(const FakeObjectSoundLayer&) = delete;

    std::unique_ptr<vesk::tyr3::world::SoundScriptContainer> readSoundScript(const std::string&) override
    {
        // What "@Language" stood for when the file was read.
        const auto language = variables.find("Language");
        readLanguages.push_back(language == variables.end() ? std::string() : language->second);
        return std::make_unique<vesk::tyr3::world::SoundScriptContainer>();
    }
    void setVariable(const std::string& name, const std::string& value) override { variables[name] = value; }
    std::unique_ptr<vesk::tyr3::world::IObjectSound> create(const vesk::tyr3::world::TemplateSoundScript&,
                                                            vesk::tyr3::world::IObject*) override
    {
        ++made;
        return std::make_unique<Sound>(*this);
    }
    // The calls since the last take.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::map<std::string, std::string> variables;
    std::vector<std::string> readLanguages;
    int made = 0;
    // Whether the parts have a first member.
    bool withMember = true;

private:
    class Sound final : public vesk::tyr3::world::IObjectSound
    {
    public:
        explicit Sound(FakeObjectSoundLayer& layer) : layer(layer) {}
        void play() override { layer.calls.push_back("play"); }
        void stop() override { layer.calls.push_back("stop"); }
        void setParameter(vesk::tyr3::u32 index, vesk::tyr3::f32 value) override
        {
            layer.calls.push_back(vesk::tyr3::formatString("param %u %g", index, double(value)));
        }
        void attachToListener(bool on) override { layer.calls.push_back(on ? "listener 1" : "listener 0"); }
        bool hasMember(vesk::tyr3::u32 member) override { return layer.withMember && member == 0; }
        void startPart(vesk::tyr3::u32 member, vesk::tyr3::u32 part) override
        {
            layer.calls.push_back(vesk::tyr3::formatString("start %u.%u", member, part));
        }
        void stopPart(vesk::tyr3::u32 member, vesk::tyr3::u32 part) override
        {
            layer.calls.push_back(vesk::tyr3::formatString("stop %u.%u", member, part));
        }

    private:
        FakeObjectSoundLayer& layer;
    };

    vesk::tyr3::world::ISoundScriptReader* previousReader;
    vesk::tyr3::world::IObjectSoundFactory* previousFactory;
};
} // namespace worldtest
