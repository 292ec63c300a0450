/*
 * Follows a command line from the argument array to the application object. Joining turns the
 * arguments into one line, parsing turns the line into a list of option and value pairs, and
 * applying walks that list, writes the requests into the setup and says whether the program goes
 * on. Tables of cases cover parsing and applying, while single tests cover the options that end
 * the walk, very long lines and joining. The last test checks how constructing a setup seeds the
 * random draws. The current game, the null device switch and the environment are shared by the
 * process, so tests that touch them put them back.
 */
#include "AppTestSupport.h"
#include "support/LogCapture.h"

#include "KVMainNewRend/CommandLineOptions.h"
#include "KVMainNewRend/Setup.h"

#include "ENGINE/RendPCDX8/RendererModule.h"
#include "foundation/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace kv;

namespace
{
struct ParseCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    std::string line;
    // Tells whether the line held a plus sign at all, not whether an option was recorded: "+bogus
    // 1" gives true with an empty list.
    bool sawSeparator;
    std::vector<CommandLineOption> expected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTest, RecordsOptionsInLineOrder)
{
    const ParseCase& c = GetParam();
    // The list starts with a leftover entry, so a parse that appended, or returned early without
    // clearing, would fail even the empty line's case.
    std::vector<CommandLineOption> found{{99, "stale"}};
    EXPECT_EQ(programOptions().parse(c.line, found), c.sawSeparator);
    EXPECT_EQ(found, c.expected);
}

// Longer than the longest value the parser accepts. The option that carries it is dropped whole
// rather than cut short, and the option after it is still found.
const std::string longValue(300, 'x');

// In "+restartX 1" the X is skipped as the character after the name; the value then starts at the
// blank, which ends it at once, so restart is recorded with an empty value.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseTest,
    ::testing::Values(
        ParseCase{"Empty", "", false, {}}, ParseCase{"NoSeparator", "restart 1", false, {}},
        ParseCase{"UnknownName", "+bogus 1", true, {}},
        ParseCase{
            "RestartAndDedicated", "+restart 1 +dedicated 1", true, {{OptRestart, "1"}, {OptDedicated, "1"}}},
        ParseCase{"NoValueAtEnd", "+restart", true, {{OptRestart, ""}}},
        // The value starts one character after the name, whatever that character is.
        ParseCase{"NameFollowedByLetter", "+restartX 1", true, {{OptRestart, ""}}},
        ParseCase{"QuotedValue", "+playerName \"Jo Smith\"", true, {{OptPlayerName, "Jo Smith"}}},
        ParseCase{"UnquotedStopsAtBlank", "+playerName Jo Smith", true, {{OptPlayerName, "Jo"}}},
        ParseCase{"MissingClosingQuote", "+playerName \"Jo Smith", true, {}},
        // A separator inside a quoted value is parsed too.
        ParseCase{"SeparatorInsideQuotes",
                  "+password \"a +restart 1\"",
                  true,
                  {{OptPassword, "a +restart 1"}, {OptRestart, "1\""}}},
        ParseCase{"CaseSensitive", "+Restart 1", true, {}},
        ParseCase{"TabEndsValue",
                  "+goToInterface 4\t+hostServer 1",
                  true,
                  {{OptGoToInterface, "4"}, {OptHostServer, "1"}}},
        ParseCase{
            "OverlongValueRefused", "+playerName " + longValue + " +restart 1", true, {{OptRestart, "1"}}},
        ParseCase{"CampaignNames",
                  "+campaignProfile p +campaignId 7",
                  true,
                  {{OptCampaignProfile, "p"}, {OptCampaignId, "7"}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// What applying a line leaves in the application object.
struct ApplyCase
{
    const char* name;
    std::string line;
    // Runs after the line was applied and looks at the fields that its case is about.
    std::function<void(const kv::Setup&)> check;
};

class ApplyTest : public ::testing::TestWithParam<ApplyCase>
{
protected:
    // The modules are registered here, before the test body constructs its setup.
    void SetUp() override { apptest::prepareProcess(); }
    apptest::SubsystemScope subsystems;
};

TEST_P(ApplyTest, SetsTheRequests)
{
    kv::Setup setup;
    setup.commandLine = GetParam().line;
    // None of the table's lines holds an option that ends the walk, so each must come back with
    // Continue.
    const CommandLineOutcome outcome = setup.applyCommandLine();
    EXPECT_EQ(outcome.kind, CommandLineOutcome::Continue);
    GetParam().check(setup);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ApplyTest,
    ::testing::Values(ApplyCase{"BothSwitches", "+restart 1 +dedicated 1",
                                [](const kv::Setup& s)
                                {
                                    EXPECT_TRUE(s.restartFlag);
                                    EXPECT_TRUE(s.dedicated);
                                }},
                      ApplyCase{"SwitchNeedsExactlyOne", "+restart 0 +dedicated 11",
                                [](const kv::Setup& s)
                                {
                                    // The whole value must equal "1": neither "0" nor "11" turns a
                                    // switch on, though "11" begins with the right digit.
                                    EXPECT_FALSE(s.restartFlag);
                                    EXPECT_FALSE(s.dedicated);
                                }},
                      ApplyCase{"PageFromNonNumber", "+goToInterface abc",
                                [](const kv::Setup& s) { EXPECT_EQ(s.goToInterface, 0); }},
                      ApplyCase{"EmptyJoinStaysUnrequested", "+joinServer \"\" +isInternet 1",
                                [](const kv::Setup& s)
                                {
                                    // An empty quoted address is no request, and the internet
                                    // switch beside it does not make it one.
                                    EXPECT_FALSE(s.joinRequested);
                                    EXPECT_TRUE(s.joinAddress.empty());
                                }},
                      ApplyCase{"JoinOverInternet", "+joinServer 10.0.0.1:14567 +isInternet 1",
                                [](const kv::Setup& s)
                                {
                                    EXPECT_TRUE(s.joinRequested);
                                    EXPECT_TRUE(s.joinIsInternet);
                                    EXPECT_EQ(s.joinAddress, "10.0.0.1:14567");
                                }},
                      ApplyCase{"LaterPlayerNameWins", "+playerName Ann +playerName Bo",
                                [](const kv::Setup& s) { EXPECT_EQ(s.playerName, "Bo"); }},
                      ApplyCase{"CampaignWrittenTogether",
                                "+campaignId 3 +campaignProfile Hero +continueCampaign 1 +newCampaign 1",
                                [](const kv::Setup& s)
                                {
                                    // The number and the profile stand before the request on this
                                    // line, so they must be remembered until the walk has seen
                                    // continueCampaign.
                                    EXPECT_TRUE(s.continueCampaign);
                                    EXPECT_EQ(s.campaignId, 3);
                                    EXPECT_EQ(s.campaignProfile, "Hero");
                                    EXPECT_TRUE(s.newCampaign);
                                }},
                      ApplyCase{"CampaignFieldsIgnoredWithoutRequest", "+campaignId 3 +campaignProfile Hero",
                                [](const kv::Setup& s)
                                {
                                    // Without continueCampaign the remembered profile is dropped
                                    // and the field keeps its empty default.
                                    EXPECT_FALSE(s.continueCampaign);
                                    EXPECT_TRUE(s.campaignProfile.empty());
                                }},
                      ApplyCase{"HostAndSkirmish", "+hostServer 1 +continueSkirmish 1",
                                [](const kv::Setup& s)
                                {
                                    EXPECT_TRUE(s.hostServer);
                                    EXPECT_TRUE(s.continueSkirmish);
                                }},
                      ApplyCase{"NoPageKeepsMinusOne", "+restart 1",
                                [](const kv::Setup& s) { EXPECT_EQ(s.goToInterface, -1); }}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

TEST(CommandLineApply, PatchOptionEndsTheRunAtItsTurn)
{
    apptest::prepareProcess();
    apptest::SubsystemScope subsystems;
    testsupport::LogCapture log;
    kv::Setup setup;
    setup.commandLine = "+playerName A +checkForPatch 1 +restart 1 +playerName B";
    const CommandLineOutcome outcome = setup.applyCommandLine();
    EXPECT_EQ(outcome.kind, CommandLineOutcome::EndProcess);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(log.contains("Patch check"));
    // The walk goes from left to right and player names are written at once: A is set before the
    // patch option is reached, while the restart switch and B behind it are not.
    EXPECT_EQ(setup.playerName, "A");
    EXPECT_FALSE(setup.restartFlag);
}

TEST(CommandLineApply, PatchOptionWithOtherValueIsIgnored)
{
    apptest::prepareProcess();
    apptest::SubsystemScope subsystems;
    kv::Setup setup;
    // With the value 0 the option does not end the run, and the walk carries on to restart.
    setup.commandLine = "+checkForAvailablePatch 0 +restart 1";
    EXPECT_EQ(setup.applyCommandLine().kind, CommandLineOutcome::Continue);
    EXPECT_TRUE(setup.restartFlag);
}

TEST(CommandLineApply, ArchiveOptionStopsTheWalkWithoutApplyingLaterOptions)
{
    apptest::ProgramFolder folder;
    apptest::SubsystemScope subsystems;
    apptest::FakeTools tools;
    // Puts the fake in the tool service's place for this scope. The fake is declared first, so it
    // outlives its installation.
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    // The null device switch belongs to the process and archive building turns it on. The old
    // value is put back below, or later tests would run without drawing.
    const bool nullDeviceBefore = vesk::tyr3::rend::getNullDevice();
    kv::Setup setup;
    setup.commandLine = "+hostServer 1 +makeArchive Objects +restart 1";
    const CommandLineOutcome outcome = setup.applyCommandLine();
    EXPECT_EQ(outcome.kind, CommandLineOutcome::ArchiveBuilt);
    EXPECT_EQ(outcome.exitCode, kv::ExitNormal);
    EXPECT_EQ(tools.builtFolder, "Objects");
    EXPECT_TRUE(vesk::tyr3::rend::getNullDevice()); // archive building draws nothing
    vesk::tyr3::rend::setNullDevice(nullDeviceBefore);
    // Stands behind the archive option, so the walk has stopped before it.
    EXPECT_FALSE(setup.restartFlag);
    EXPECT_FALSE(setup.hostServer); // remembered values are not written either
    EXPECT_EQ(setup.window, nullptr);
}

// Long lines: every option is found, whatever follows it (the parse looks at most a value's
// length beyond each separator).
TEST(CommandLineParse, TwentyThousandOptionsAreAllFound)
{
    // Blanks and tabs alternate as the end of a value: p0 is followed by a tab, p1 by a blank, and
    // so on.
    std::string line;
    for (int i = 0; i < 20000; ++i)
        line += "+playerName p" + std::to_string(i) + (i % 2 ? " " : "\t");
    std::vector<CommandLineOption> found;
    ASSERT_TRUE(programOptions().parse(line, found));
    ASSERT_EQ(found.size(), 20000u);
    EXPECT_EQ(found.front(), (CommandLineOption{OptPlayerName, "p0"}));
    EXPECT_EQ(found.back(), (CommandLineOption{OptPlayerName, "p19999"}));

    // Separators inside one long run without blanks: each value is cut off at the limit and
    // refused, never read to the end of the line.
    const std::string run = "+restart " + std::string(300000, '+');
    // The list still holds the 20000 entries from above, so finding it empty also shows that each
    // parse starts afresh.
    ASSERT_TRUE(programOptions().parse(run, found));
    EXPECT_TRUE(found.empty());
    // The password is over the limit and refused. Every plus inside it is tried as a separator but
    // no name follows, so only the restart behind the closing quote is recorded.
    const std::string quoted = "+password \"" + std::string(100000, '+') + "\" +restart 1";
    ASSERT_TRUE(programOptions().parse(quoted, found));
    EXPECT_EQ(found, (std::vector<CommandLineOption>{{OptRestart, "1"}}));
}

TEST(CommandLineJoin, QuotesArgumentsWithBlanks)
{
    // The program's own name is left out of the line. The argument with a blank gets quotes, and
    // the empty last one becomes a pair of quotes instead of vanishing.
    const char* argv[] = {"KV2031", "+playerName", "Jo Smith", "+restart", "1", ""};
    const std::string line = joinArguments(6, argv);
    EXPECT_EQ(line, "+playerName \"Jo Smith\" +restart 1 \"\"");
    std::vector<CommandLineOption> found;
    programOptions().parse(line, found);
    // The trailing pair of quotes follows no option name and adds nothing, while the quoted name
    // comes back as one value without its quotes.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].value, "Jo Smith");
}
} // namespace

namespace
{
// The first draws after a seed.
std::vector<int> drawsAfter(vesk::tyr3::u32 seed)
{
    // Reseeds the generator that the whole process shares, so draws to be compared must be taken
    // before this call. The braces fix the order of the three draws from left to right.
    vesk::tyr3::crtSrand(seed);
    return {vesk::tyr3::crtRand(), vesk::tyr3::crtRand(), vesk::tyr3::crtRand()};
}
// Continues from the generator's present state without seeding, which shows what seed the code
// before it left behind.
std::vector<int> drawsNow()
{
    return {vesk::tyr3::crtRand(), vesk::tyr3::crtRand(), vesk::tyr3::crtRand()};
}
} // namespace

// A seed in the environment repeats a run's draws; a text that is no number is said on the
// error output and the time seeds them, as without it.
TEST(StartSeed, TheEnvironmentsNumberSeedsTheDrawsAndAnythingElseLeavesThemToTheTime)
{
    const char* was = std::getenv("KV2031_RANDOM_SEED");
    // Copied before the loop overwrites the variable. Afterwards the pointer serves only to tell
    // whether the variable was set.
    const std::string saved = was ? was : "";
    // Two plain numbers, then a number with a letter behind it, a negative one and an empty text;
    // the last three leave the seeding to the time.
    for (const char* text : {"12345", "0", "12x", "-3", ""})
    {
        ::setenv("KV2031_RANDOM_SEED", text, 1);
        // The clock is read on both sides of the constructor. If the second changes in between,
        // the seed matches one of the two readings.
        const auto before = vesk::tyr3::u32(std::time(nullptr));
        testing::internal::CaptureStderr();
        std::vector<int> draws;
        {
            // Constructing the setup seeds the generator, so the draws follow directly, before
            // anything else can seed or draw.
            kv::Setup setup;
            draws = drawsNow();
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        const auto after = vesk::tyr3::u32(std::time(nullptr));
        const bool number = std::string(text) == "12345" || std::string(text) == "0";
        if (number)
        {
            // Zero counts as a seed like any other number, not as a missing one.
            EXPECT_EQ(draws, drawsAfter(vesk::tyr3::u32(std::stoul(text)))) << text;
            EXPECT_EQ(errors.find("KV2031_RANDOM_SEED"), std::string::npos) << text;
            continue;
        }
        EXPECT_TRUE(draws == drawsAfter(before) || draws == drawsAfter(after)) << text;
        // Compares two truth values: the message must appear for "12x" and "-3" and must be absent
        // for the empty text, which is passed over in silence.
        EXPECT_EQ(errors.find("KV2031_RANDOM_SEED \"" + std::string(text) + "\" is not a number") !=
                      std::string::npos,
                  *text != '\0')
            << text << ": " << errors;
    }
    // A variable that was not set is removed again rather than left behind as an empty text.
    if (was)
        ::setenv("KV2031_RANDOM_SEED", saved.c_str(), 1);
    else
        ::unsetenv("KV2031_RANDOM_SEED");
}
