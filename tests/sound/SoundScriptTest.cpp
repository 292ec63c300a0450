// The sound-script language: words and numbers, every directive and keyword as a builder
// sees it, includes, template levels, maps and variables, and a script of our own read
// into patch definitions that play through controllers and volume groups.
#include "sound/SoundScript.h"
#include "sound/PatchDefinition.h"
#include "sound/SoundChannelSettings.h"
#include "sound/SoundControllers.h"
#include "sound/SoundSource.h"
#include "sound/SoundVolumeGroups.h"

#include "io/IoTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace vesk::tyr3::sound
{
namespace
{
using namespace soundscript;

// A builder that writes down every call it gets.
class RecordingBuilder final : public PatchBuilder
{
public:
    // Keeps a reference to a list owned by the caller, so the calls of several builders land in
    // one list in the order they happen. That list must outlive the builder.
    explicit RecordingBuilder(std::vector<std::string>& calls) : calls(calls) {}

    void load(const std::string& n) override { note("load", n); }
    void setStream() override { note("stream"); }
    void setStereo() override { note("stereo"); }
    void setLoop() override { note("loop"); }
    void setStopMode(u32 m) override { note("stop", m); }
    void setVolume(f32 v) override { note("volume", v); }
    void setPan(f32 v) override { note("pan", v); }
    void setMinDistance(f32 v) override { note("minDistance", v); }
    void setPriority(i32 v) override { note("priority", v); }
    void setTrigger(u32 m) override { note("trigger", m); }
    void setRandomStartPitch(f32 d, f32 u) override { note("randomStartPitch", d, u); }
    void setRandomPlay(u32 v) override { note("randomPlay", v); }
    void setRelativePosition(const Vec3& p) override { note("relativePosition", p.x, p.y, p.z); }
    void setDopplerOff() override { note("dopplerOff"); }
    bool beginEffect() override { return note("beginEffect"); }
    bool endEffect() override { return note("endEffect"); }
    // The known word arrives as a number and the rest of the line as raw text, leading space
    // included: "controlDestination Pitch x" is noted as "controlDestination|1| x".
    bool setControlDestination(u32 d, const std::string& t) override
    {
        return note("controlDestination", d, t);
    }
    bool setControlSource(u32 s, const std::string& t) override { return note("controlSource", s, t); }
    bool setEnvelope(u32 k) override { return note("envelope", k); }
    bool addParam(f32 v) override { return note("param", v); }
    bool setParamController(u32 id) override { return note("paramController", id); }
    void setVolumeGroupName(const std::string& n) override { note("addGroup", n); }
    // Nothing is stored here but the call list, so there is no definition to give.
    PatchDefinition* definitionAt(u32) override { return nullptr; }

private:
    // Joins the name and each argument with a bar, so a volume of 0.5 becomes "volume|0.5".
    // Numbers take the stream's default form: 3e1 shows as 30. It returns true so that the
    // overrides with a result can report the call as accepted.
    template <class... A> bool note(const char* op, const A&... args)
    {
        std::ostringstream s;
        s << op;
        ((s << '|' << args), ...);
        calls.push_back(s.str());
        return true;
    }
    std::vector<std::string>& calls;
};

// Notes each new patch in the same list its builder writes to, so a test can compare patches and
// keywords as one sequence.
class RecordingTarget final : public SoundScriptTarget
{
public:
    PatchBuilder* newPatch() override
    {
        calls.push_back("newPatch");
        // The target owns the builders and the reader gets a plain pointer. Holding them by
        // unique_ptr keeps that pointer good when the vector grows.
        patches.push_back(std::make_unique<RecordingBuilder>(calls));
        return patches.back().get();
    }
    // Declared before the builders that refer to it, so it is destroyed after them.
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<RecordingBuilder>> patches;
};

// The patches of a read as the program keeps them.
class PatchLists final : public SoundScriptTarget
{
public:
    // The list stays owned here while the reader fills it through the returned pointer, so the
    // definitions can be examined after the read.
    PatchBuilder* newPatch() override
    {
        patches.push_back(std::make_unique<PatchDefinitionList>());
        return patches.back().get();
    }
    std::vector<std::unique_ptr<PatchDefinitionList>> patches;
};

// The remainder begins with the separator that ended the word, so "volume 0.5" leaves " 0.5" with
// its space. Separators before the word are dropped, and a text of separators alone gives two
// empty results.
TEST(SoundScriptWords, FirstWordRemainderAndTrim)
{
    struct Case
    {
        std::string text, word, rest;
    } cases[] = {
        {"volume 0.5", "volume", " 0.5"},
        {"  \tload  a b.wav ", "load", "  a b.wav "},
        {"loop", "loop", ""},
        {"loop~x", "loop", "~x"}, // '~' is a separator
        {"stereo\x7f", "stereo", "\x7f"},
        {"pan\xA0-1", "pan", "\xA0-1"}, // bytes from 0x80 up are separators
        {"\xC3\xA9t\xC3\xA9", "t", "\xC3\xA9"},
        {"   ", "", ""},
        {"", "", ""},
        {"a!}", "a!}", ""}, // 0x21 and 0x7D are word characters
    };
    for (const Case& c : cases)
    {
        // The view points into the case's own string, which lives as long as the loop.
        std::string_view rest;
        EXPECT_EQ(firstWord(c.text, &rest), c.word) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
    // Only spaces are trimmed. The tab stops the trim from the right, so it stays and just the
    // last space goes.
    EXPECT_EQ(trimSpaces("  a b \t "), "a b \t");
    EXPECT_EQ(trimSpaces("   "), "");
    EXPECT_EQ(trimSpaces("\ta "), "\ta");
}

// Tokens and conversions read numbers differently. A token knows no exponent, so "1e-2x" gives 1
// and -2, whereas textToFloat reads " 2.5e1xyz" as 25. A plus sign is left out of a token, and a
// run of points counts as one even though it is no number.
TEST(SoundScriptWords, NumberTokensAndConversions)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {" 1, 2,3", {"1", "2", "3"}},  {"+3", {"3"}}, {"1e-2x", {"1", "-2"}},
        {"a-1.5b..c", {"-1.5", ".."}}, {"none", {}},
    };
    for (const Case& c : cases)
    {
        for (u32 i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(numberToken(c.text, i), c.tokens[i]) << c.text << " token " << i;
        // One index past the last token gives an empty text, which is how a missing number shows
        // itself.
        EXPECT_EQ(numberToken(c.text, u32(c.tokens.size())), "") << c.text;
    }
    EXPECT_FLOAT_EQ(textToFloat(" 2.5e1xyz"), 25.0f);
    EXPECT_FLOAT_EQ(textToFloat("abc"), 0.0f);
    EXPECT_FLOAT_EQ(textToFloat(""), 0.0f);
    // The reading stops at the point, so the fraction is cut off and not rounded.
    EXPECT_EQ(textToInt(" -7.9"), -7);
    EXPECT_EQ(textToInt("4294967297"), 1) << "the low 32 bits, as atoi";
    EXPECT_EQ(textToUnsigned("12 3"), 12u);
    // The negative value wraps: 2^32 - 1.
    EXPECT_EQ(textToUnsigned("-1"), 0xFFFFFFFFu);
}

// One script and everything it should cause. The level comes last with a default so that most rows
// can leave it out.
struct LineCase
{
    const char* what;
    std::string script;
    // The full sequence is compared, so a call too many fails just as a missing one does. A
    // keyword that should be ignored simply has no entry here.
    std::vector<std::string> calls;
    std::string level = ""; // the selected template level
};

// Each keyword picks its own way to read a number. randomStartPitch takes the first two tokens of
// "1e2, -0.5", which are 1 and 2, while minDistance converts "3e1" to 30. Missing tokens count as
// 0, so "relativePosition 1,2" ends in 0. Words differ too: stop compares the whole trimmed rest,
// so "Immediate now" is unknown, but trigger looks at the first word and accepts "Release extra".
TEST(SoundScriptLines, EachLineReachesTheBuilder)
{
    // In the comment row "beginSkip " with its trailing space does not open a block, so volume 0.2
    // is read; the exact word does, and 0.4 is dropped. A line that holds a comment marker is
    // dropped as a whole, which takes 0.3 with it. A line with both the closing and the opening
    // marker leaves the state as it was.
    const LineCase cases[] = {
        {"definition keywords",
         "newPatch\nload  Sound/a b.wav  \nstereo\nloop trailing\nvolume 0.5\npan -1\nminDistance 3e1\n"
         "priority 7x\ndopplerOff\n",
         {"newPatch", "load|Sound/a b.wav", "stereo", "loop", "volume|0.5", "pan|-1", "minDistance|30",
          "priority|7", "dopplerOff"}},
        {"stream loads then streams",
         "newPatch\nstream music.wav\n",
         {"newPatch", "load|music.wav", "stream"}},
        {"number tokens",
         "newPatch\nrandomPlay +3\nrandomStartPitch 1e2, -0.5\nrelativePosition 1,2\nrandomPlay\n",
         {"newPatch", "randomPlay|3", "randomStartPitch|1|2", "relativePosition|1|2|0", "randomPlay|0"}},
        {"stop words",
         "newPatch\nstop  FinishSample  \nstop Immediate now\nstop immediate\nstop ImmediateReset\n",
         {"newPatch", "stop|2", "stop|1"}},
        {"trigger words",
         "newPatch\ntrigger Volume\ntrigger Release extra\ntrigger Bogus\ntrigger Default\n",
         {"newPatch", "trigger|2", "trigger|1", "trigger|0"}},
        {"effect block",
         "newPatch\nbeginEffect\ncontrolDestination Pitch x\ncontrolSource Extern 3\nenvelope Ramp\nparam "
         "10\n"
         "paramController 4\nendEffect\ncontrolSource Nope 1\nenvelope Cubic\ncontrolDestination Loud\n",
         {"newPatch", "beginEffect", "controlDestination|1| x", "controlSource|1| 3", "envelope|1",
          "param|10", "paramController|4", "endEffect"}},
        {"every source and destination word",
         "newPatch\ncontrolSource Default\ncontrolSource TimeRelease\ncontrolDestination Controller\n"
         "controlDestination TVF\n",
         {"newPatch", "controlSource|0|", "controlSource|7|", "controlDestination|3|",
          "controlDestination|11|"}},
        {"volume groups",
         "newPatch\naddGroup Volume  Menu Sounds \naddGroup Reverb Hall\n",
         {"newPatch", "addGroup|Menu Sounds"}},
        {"case matters", "newPatch\nVolume 0.5\nNEWPATCH\nLoad a.wav\n", {"newPatch"}},
        {"comment blocks",
         "newPatch\n/* comment\nvolume 0.1\n*/ end\nbeginSkip \nvolume 0.2\nendSkip\nvolume 0.3 /* c */\n"
         "beginSkip\nvolume 0.4\nendSkip\nvolume 0.5\n",
         {"newPatch", "volume|0.2", "volume|0.5"}},
        {"a line with both markers starts nothing",
         "newPatch\n*/ /*\nvolume 0.5\n",
         {"newPatch", "volume|0.5"}},
        {"keywords before the first patch",
         "volume 0.5\nload a.wav\nnewPatch trailing\nvolume 0.6\n",
         {"newPatch", "volume|0.6"}},
        {"template level not selected",
         "newPatch\n#templateLevel HIGH\nvolume 0.1\n#templateLevel\nvolume 0.2\n#templateLevel LOW extra\n"
         "volume 0.3\n",
         {"newPatch", "volume|0.2"}},
        {"template level selected",
         "newPatch\n#templateLevel HIGH\nvolume 0.1\n#templateLevel LOW\nvolume 0.3\n#templateLevel HIGH\n"
         "volume 0.4\n",
         {"newPatch", "volume|0.1", "volume|0.4"},
         "HIGH"},
        {"maps",
         "#beginMap prio\nA\nB extra words\nA\nC\n#endMap\n#beginMap prio\nZ\n#endMap\nnewPatch\n"
         "priority #map<prio::C>\nrandomPlay #map <prio::B> trailing\npriority #map<prio::Z>\n"
         "priority #map<nomap::A>\npriority #mapprio::A\npriority #map<prio::A>\n#map<prio::A>\n"
         "priority #map<prio::B>#map<prio::C>\n",
         {"newPatch", "priority|3", "randomPlay|1", "priority|0",
          "priority|1"}}, // the token runs to a separator
        {"lines inside a map block are entries",
         "newPatch\n#beginMap m\nnewPatch\nload x.wav\n#beginMap n\n#endMap\nvolume 0.5\n",
         {"newPatch", "volume|0.5"}},
        {"carriage returns go wherever they stand",
         "newPatch\r\nvol\rume 0.5\r\r\nloop",
         {"newPatch", "volume|0.5", "loop"}},
        {"an empty script", "", {}},
        {"unknown words are comments", "rem newPatch\n// load a.wav\nnewPatch\n#include\n", {"newPatch"}},
    };
    // In the maps row the entries A, B, A, C take the numbers 0 to 3. The repeated A uses up 2, so
    // C is 3, but looking up A gives the first, 0. The second block named prio adds nothing, so Z
    // is not found. A line whose entry or map is not found makes no call at all, not one with 0.
    for (const LineCase& c : cases)
    {
        // A new script and target for every row, so that no level, patch or recorded call reaches
        // the next one.
        SoundScript script;
        // With the empty level, lines under any named level are dropped, and a bare #templateLevel
        // returns to lines that apply to all. With HIGH selected, the LOW block between two HIGH
        // blocks is dropped and both HIGH ones are read.
        script.setSelectedTemplateLevel(c.level);
        RecordingTarget target;
        // The name goes with the text because log lines quote it and includes are found from its
        // folder.
        script.readText(c.script, "Sound/test.ssc", target);
        // Inside a map block every line is an entry, even newPatch, load or another #beginMap,
        // until #endMap. The volume after it therefore reaches the patch made before the block.
        // Keywords ahead of the first newPatch have no builder to go to and are dropped.
        EXPECT_EQ(target.calls, c.calls) << c.what;
    }
}

TEST(SoundScriptLines, UnknownWordsAreLogged)
{
    // Starts before the read, since the messages are written while the script is being read.
    testsupport::LogCapture log;
    SoundScript script;
    RecordingTarget target;
    script.readText("newPatch\ntrigger Bogus\nstop Never\naddGroup Reverb x\nenvelope Cubic\n"
                    "priority #map<none::A>\n",
                    "Sound/bad.ssc", target);
    EXPECT_TRUE(log.contains("Sound/bad.ssc:2: unknown trigger \"Bogus\""));
    EXPECT_TRUE(log.contains("Sound/bad.ssc:3: unknown stop mode \"Never\""));
    EXPECT_TRUE(log.contains("unknown group kind \"Reverb\""));
    EXPECT_TRUE(log.contains("unknown word \"Cubic\" after envelope"));
    EXPECT_TRUE(log.contains("no entry A in map none"));
}

TEST(SoundScriptVariables, SubstitutedIntoSampleNamesOnly)
{
    SoundScript script;
    // The slash is part of the key. With an empty value "@ROOT/Sound" becomes "Sound"; a key
    // without the slash would leave "/Sound".
    script.setVariable("ROOT/", "");
    script.setVariable("Language", "English");
    script.setVariable("RTD", "22kHz");
    RecordingTarget target;
    // The stream line names the same key twice and both go. The group name keeps its "@Language"
    // because only load and stream names are substituted.
    script.readText("newPatch\nload @ROOT/Sound/@Language/@RTD/hello.wav\nstream  @ROOT/@ROOT/x.wav \n"
                    "addGroup Volume @Language\n",
                    "Sound/v.ssc", target);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"newPatch", "load|Sound/English/22kHz/hello.wav",
                                                      "load|x.wav", "stream", "addGroup|@Language"}));
}

TEST(SoundScriptVariables, ShorterKeysGoFirstAndOwnKeysEnd)
{
    testsupport::LogCapture log;
    SoundScript script;
    script.setVariable("Language", "English");
    script.setVariable("Lang", "X");
    // "@Lang" is replaced inside "@Language" as well: "@Language/@Lang" becomes "Xuage/X", and no
    // "@Language" is left for the longer key to match.
    EXPECT_EQ(script.substituteVariables("@Language/@Lang"), "Xuage/X") << "\"@Lang\" sorts first";
    script.setVariable("Lang", "ab");
    // The value contains its own key, so searching again after each replacement would never end.
    // Such a key is replaced once and logged: "a@Loop" becomes "a@Loop@Loop".
    script.setVariable("Loop", "@Loop@Loop");
    EXPECT_EQ(script.substituteVariables("a@Loop"), "a@Loop@Loop");
    EXPECT_TRUE(log.contains("contains its own name"));
    // Each replacement searches again from the start, so a key the replacement builds
    // again goes too.
    SoundScript fresh;
    fresh.setVariable("x", "@");
    // The steps are "@xxx", "@xx", "@x" and "@". Each replacement shortens the text, so this ends
    // although the key keeps coming back.
    EXPECT_EQ(fresh.substituteVariables("@xxx"), "@");
}

// Reads scripts from a temporary data folder, for the cases that need real files. The script and
// the target are new for each test, but several reads within one test share them, so a test that
// looks at its second read alone clears the calls first.
class SoundScriptFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iotest::registerIoModules();
        iotest::installDiskFileManager(dir.path());
    }
    // Takes the file manager away while the folder still exists, since the members are destroyed
    // after this.
    void TearDown() override { io::setFileManager(nullptr); }

    iotest::TempDir dir{"kvssc"};
    SoundScript script;
    RecordingTarget target;
};

TEST_F(SoundScriptFiles, IncludesReadInPlace)
{
    // No level is selected, so the include under HIGH is never read. The volume 0.1 after it is
    // dropped as well, because no patch exists until part.ssc makes one. The backslash in that
    // include works as a folder separator.
    dir.write("Sound/main.ssc", "#templateLevel HIGH\n#include lo.ssc\n#templateLevel\nvolume 0.1\n"
                                "#include Sub\\part.ssc\nvolume 0.3\n*/\n#include missing.ssc\nloop\n");
    // The nested include starts from this file's own folder, Sound/Sub, so ../more.ssc is
    // Sound/more.ssc. The block opened at the end also swallows volume 0.3 in main.ssc, up to the
    // closing marker there.
    dir.write("Sound/Sub/part.ssc",
              "newPatch\nload a.wav\n#include ../more.ssc\n/*\nvolume 0.2"); // no final LF
    dir.write("Sound/more.ssc", "stereo\n");
    dir.write("Sound/lo.ssc", "newPatch\n");
    // The result speaks for the outer file: it is true although one include inside cannot be
    // opened.
    EXPECT_TRUE(script.readFile("Sound/main.ssc", target));
    // The include under HIGH is dropped; the part's patch stays current after it, its
    // comment block runs into the including file, and a missing include does nothing.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"newPatch", "load|a.wav", "stereo", "loop"}));
}

TEST_F(SoundScriptFiles, IncludedFilesHaveTheirOwnTemplateLevel)
{
    dir.write("Sound/main.ssc",
              "newPatch\n#include inc.ssc\nvolume 0.3\n#templateLevel LOW\n#include inc.ssc\n");
    // With HIGH selected, 0.1 applies and 0.2 does not. The LOW level set here ends with the file,
    // so 0.3 in main.ssc is still read. The second include stands under LOW in main.ssc and is
    // skipped, so 0.1 is not recorded twice.
    dir.write("Sound/inc.ssc", "volume 0.1\n#templateLevel LOW\nvolume 0.2\n");
    script.setSelectedTemplateLevel("HIGH");
    EXPECT_TRUE(script.readFile("Sound/main.ssc", target));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"newPatch", "volume|0.1", "volume|0.3"}));
}

TEST_F(SoundScriptFiles, SelfIncludingScriptsEndWithALogLine)
{
    testsupport::LogCapture log;
    dir.write("Sound/self.ssc", "newPatch\nload a.wav\n#include self.ssc\nloop\n");
    EXPECT_TRUE(script.readFile("Sound/self.ssc", target));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"newPatch", "load|a.wav", "loop"}));
    EXPECT_TRUE(log.contains("Sound/self.ssc:3: #include of Sound/self.ssc, which is being read already"));

    // Through another file and another spelling of the path.
    target.calls.clear();
    // Without this the message of the first read would satisfy the last check.
    log.clear();
    dir.write("Sound/a.ssc", "newPatch\n#include Sub/b.ssc\n");
    // From Sound/Sub this name leads back to Sound/a.ssc. The files being read must be compared
    // without regard to case or the kind of slash, or the loop would go unnoticed.
    dir.write("Sound/Sub/b.ssc", "volume 0.5\n#include ..\\A.SSC\n");
    EXPECT_TRUE(script.readFile("Sound/a.ssc", target));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"newPatch", "volume|0.5"}));
    EXPECT_TRUE(log.contains("which is being read already"));
}

TEST_F(SoundScriptFiles, DeepIncludeChainsStop)
{
    testsupport::LogCapture log;
    // Each file includes the next, forming a chain of 40. It has to be longer than MaxIncludeDepth
    // for the limit to be reached, so raising that limit may call for more files here.
    for (u32 i = 0; i < 40; ++i)
        dir.write("Sound/c" + std::to_string(i) + ".ssc",
                  "volume " + std::to_string(i) + "\n#include c" + std::to_string(i + 1) + ".ssc\n");
    script.readText("newPatch\n#include c0.ssc\n", "Sound/top.ssc", target);
    // The top script counts as the first level, which leaves MaxIncludeDepth - 1 files to be read,
    // each with one volume, plus the newPatch call. With a limit of 4 that would be c0, c1 and c2:
    // four calls, the last of them "volume|2".
    ASSERT_EQ(target.calls.size(), 1 + SoundScript::MaxIncludeDepth - 1);
    EXPECT_EQ(target.calls.back(), "volume|" + std::to_string(SoundScript::MaxIncludeDepth - 2));
    EXPECT_TRUE(log.contains("nests deeper than"));
}

TEST_F(SoundScriptFiles, ReadStateEndsWithTheReadButSettingsStay)
{
    testsupport::LogCapture log;
    EXPECT_FALSE(script.readFile("Sound/none.ssc", target));
    // A file that cannot be opened is logged and reported, and the target is not touched.
    EXPECT_TRUE(log.contains("cannot open Sound/none.ssc"));
    EXPECT_TRUE(target.calls.empty());

    script.setVariable("RTD", "11kHz");
    // Ends with a current patch, a filled map and a comment block that is never closed, so that
    // each of them could leak into the next read.
    script.readText("#beginMap m\nA\nB\n#endMap\nnewPatch\n/*\n#beginMap open\n", "Sound/one.ssc", target);
    target.calls.clear();
    // No skip, map block, map or patch carries into the next read; the variable does.
    script.readText("volume 0.5\nnewPatch\npriority #map<m::B>\nload @RTD.wav\n", "Sound/two.ssc", target);
    // The volume has no patch to go to, since the earlier one is no longer current, and the
    // priority finds no map m. If the comment block had stayed open, even newPatch would be
    // missing.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"newPatch", "load|11kHz.wav"}));
}

TEST_F(SoundScriptFiles, AScriptOfOurOwnBuildsPatchesThatPlay)
{
    // This file holds a map and no patch, so including it adds nothing to the patch count. High is
    // the third entry, which makes the engine's priority 2.
    dir.write("Sound/common.ssc", "#beginMap Priority\nLow\nNormal\nHigh\n#endMap\n");
    // Two patches that between them use most of the language: the first is placed, looped and
    // driven by controllers, the second streamed and flat. The include climbs from Sound/Vehicles
    // to Sound. The indented lines in the effect blocks read like any others, since spaces before
    // a word are skipped.
    dir.write("Sound/Vehicles/tank.ssc", "rem Tank sounds\n"
                                         "#include ..\\common.ssc\n"
                                         "newPatch\n"
                                         "load @ROOT/Sound/@RTD/engine.wav\n"
                                         "loop\n"
                                         "volume 0.5\n"
                                         "minDistance 8\n"
                                         "priority #map<Priority::High>\n"
                                         "addGroup Volume Default\n"
                                         "stop FinishSample\n"
                                         "beginEffect\n"
                                         "  controlDestination Pitch\n"
                                         "  controlSource Speed\n"
                                         "  envelope Linear\n"
                                         "  param 0.5\n"
                                         "  param 0.01\n"
                                         "endEffect\n"
                                         "beginEffect\n"
                                         "  controlDestination Volume\n"
                                         "  controlSource Distance\n"
                                         "  envelope Ramp\n"
                                         "  param 10\n"
                                         "  param 20\n"
                                         "  param 1\n"
                                         "  param -0.8\n"
                                         "endEffect\n"
                                         "trigger Volume\n"
                                         "newPatch\n"
                                         "stream Sound/music.wav\n"
                                         "stereo\n"
                                         "randomStartPitch 0.1 0.2\n"
                                         "relativePosition 0, 1.5, -2\n"
                                         "dopplerOff\n"
                                         "addGroup Volume Menu\n");
    script.setVariable("ROOT/", "");
    script.setVariable("RTD", "44kHz");
    PatchLists patches;
    ASSERT_TRUE(script.readFile("Sound/Vehicles/tank.ssc", patches));
    ASSERT_EQ(patches.patches.size(), 2u);

    // The list stays owned by patches, so the references taken from here on are good until the end
    // of the test.
    PatchDefinitionList& engine = *patches.patches[0];
    ASSERT_EQ(engine.size(), 1u);
    const PatchDefinition& e = *engine.definitionAt(0);
    EXPECT_EQ(e.sampleName, "Sound/44kHz/engine.wav");
    // Sound is placed unless the script says stereo; the second patch does and gets 0.
    EXPECT_EQ(e.is3D, 1);
    EXPECT_EQ(e.loop, 1);
    EXPECT_EQ(e.stream, 0);
    EXPECT_EQ(e.volume, 0.5f);
    EXPECT_EQ(e.minDistance, 8.0f);
    EXPECT_EQ(e.priority, 2);
    EXPECT_EQ(e.volumeGroup, "Default");
    EXPECT_EQ(e.stopMode, StopFinishSample);
    EXPECT_EQ(e.doppler, 1);
    EXPECT_EQ(e.triggerSet, 1);
    EXPECT_EQ(volumeOfGain(e.volume), -599);

    const PatchDefinition& m = *patches.patches[1]->definitionAt(0);
    EXPECT_EQ(m.sampleName, "Sound/music.wav");
    EXPECT_EQ(m.stream, 1);
    EXPECT_EQ(m.is3D, 0);
    EXPECT_EQ(m.loop, 0);
    EXPECT_EQ(m.randomPitchDown, 0.1f);
    EXPECT_EQ(m.randomPitchUp, 0.2f);
    EXPECT_EQ(m.relativePosition.y, 1.5f);
    EXPECT_EQ(m.relativePosition.z, -2.0f);
    EXPECT_EQ(m.doppler, 0);
    EXPECT_EQ(m.volumeGroup, "Menu");
    EXPECT_EQ(m.priority, 0);
    // A patch without an effect block has no controllers object at all, so code that uses it must
    // check for null.
    EXPECT_EQ(m.controllers, nullptr);

    // The engine's controllers at chosen inputs.
    ASSERT_NE(e.controllers, nullptr);
    ControllerInputs in;
    // One set per destination, made from the effect blocks that name it. Both sets read from the
    // same inputs by address, so the loop below changes speed and distance without building them
    // again.
    auto pitch = e.controllers->buildControllerSet(DestinationPitch, &in);
    auto volume = e.controllers->buildControllerSet(DestinationVolume, &in);
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(e.controllers->byDestination[DestinationVolume][0]->gate, 1);
    struct Case
    {
        // Pitch is 0.5 + 0.01 * speed: 0.5, 0.8 and 1.5. Volume starts at 1 and falls by 0.8
        // between distance 10 and 20: at 15 half of that is gone, 1 - 0.4 = 0.6. Outside the ramp
        // it holds its end values, 1 below 10 and 0.2 above 20.
        f32 speed, distance, pitch, volume;
    } cases[] = {{0, 0, 0.5f, 1.0f}, {30, 15, 0.8f, 0.6f}, {100, 40, 1.5f, 0.2f}};
    for (const Case& c : cases)
    {
        in.speed = c.speed;
        in.distance = c.distance;
        // Apply changes the value it is given, so both start from 1 in each round; otherwise one
        // case could carry over into the next.
        f32 p = 1.0f, v = 1.0f;
        pitch->apply(p);
        volume->apply(v);
        EXPECT_NEAR(p, c.pitch, 1e-5f) << "speed " << c.speed;
        EXPECT_NEAR(v, c.volume, 1e-5f) << "distance " << c.distance;
    }

    // The volume group scales the layer's level at once, without a reload.
    registerVolumeGroup("Default");
    // Both groups are registered before the layers join them, so that the check on Menu concerns a
    // real second group and not a name nobody knows.
    registerVolumeGroup("Menu");
    SoundChannelSettings layer;
    layer.setVolume(e.volume);
    layer.setVolumeGroup(e.volumeGroup);
    SoundChannelSettings menu;
    menu.setVolume(m.volume);
    menu.setVolumeGroup(m.volumeGroup);
    // Taken before the change so that the check below is a ratio and does not depend on the level
    // the layer starts with.
    const f32 before = layer.getEffectiveVolume();
    EXPECT_TRUE(setVolumeGroup("Default", 0.5f));
    EXPECT_FLOAT_EQ(layer.getEffectiveVolume(), before * 0.5f);
    // The second patch sets no volume, so its layer plays at the default of 1.
    EXPECT_FLOAT_EQ(menu.getEffectiveVolume(), 1.0f) << "other groups keep their gain";
    // The group's gain lives outside the objects of this test, so it is put back for the tests
    // that follow.
    setVolumeGroup("Default", 1.0f);
}
} // namespace
} // namespace vesk::tyr3::sound
