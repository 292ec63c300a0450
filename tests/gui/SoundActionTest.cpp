// Sound actions hand their sound and volume to the System and answer false whatever it says.
#include "GuiFixture.h"

#include "gui/classes/SoundActions.h"

#include <utility>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Records the sounds it is asked to play and answers `answer`.
class SoundSystem : public TestSystem
{
public:
    bool playSound(Sound* sound, float volume) override
    {
        played.emplace_back(sound, volume);
        return answer;
    }
    std::vector<std::pair<Sound*, float>> played;
    bool answer = true;
};
} // namespace

TEST(SoundAction, PlaysItsSoundAtItsVolumeAndAnswersFalse)
{
    SoundSystem system;
    ASSERT_TRUE(system.init());
    Sound* click = system.findSound("click.wav");
    struct Case
    {
        bool volumed;
        Sound* sound;
        float volume;
        std::size_t plays;
        float expected;
    };
    // The plain action has no volume of its own and must play at 1.0; a case without a sound
    // expects zero calls. The last case sends 2.5 through the volumed action, so a volume above 1
    // must arrive unchanged.
    for (const Case& c :
         {Case{false, nullptr, 1, 0, 0}, Case{false, click, 1, 1, 1.0f}, Case{true, nullptr, 0.5f, 0, 0},
          Case{true, click, 0.5f, 1, 0.5f}, Case{true, click, 2.5f, 1, 2.5f}})
    {
        // Both answers are tried because run() must return false even when the System reports that
        // the sound played.
        for (bool answer : {true, false})
        {
            // The system outlives the passes, so its record is emptied first; otherwise size()
            // would count the calls of earlier cases.
            system.played.clear();
            system.answer = answer;
            SoundAction plain;
            VolumedSoundAction volumed;
            volumed.storedVolume = c.volume;
            SoundAction& action = c.volumed ? volumed : plain;
            action.sound = c.sound;
            EXPECT_FALSE(action.run(&system, nullptr, nullptr, nullptr));
            ASSERT_EQ(system.played.size(), c.plays);
            // A case without a sound leaves the record empty, and played[0] would then read past
            // its end.
            if (c.plays)
            {
                EXPECT_EQ(system.played[0].first, click);
                EXPECT_EQ(system.played[0].second, c.expected) << "not clamped";
            }
        }
    }
}

TEST(SoundAction, BaseSystemPlaysNothing)
{
    TestSystem system;
    ASSERT_TRUE(system.init());
    // The qualified names skip virtual dispatch and reach the versions in System itself, whatever
    // TestSystem overrides.
    EXPECT_FALSE(system.System::playSound(system.findSound("a"), 1.0f));
    EXPECT_EQ(system.System::findSound("a"), nullptr);
    EXPECT_EQ(system.System::getSoundName(nullptr), nullptr);
}
