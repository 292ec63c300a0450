// Games one after the other in one program, as a player hosts them from the menus: SampleRoam
// first, then the sample level, where his team wins a round, then SampleRoam from the menus put
// up over that game (Escape, the level, Host, Yes) while another program holds the server's
// port, so that it is not hosted, and once the port is free again Host game and Host. SampleRoam's
// houses, crates and tank are lit as on the sample level; the last game starts as the first did,
// line for line in the log and on the terminal, with the same objects, and its score board
// counts no round won. Input comes as injected mouse moves, clicks and keys.
#include "ReferencePictures.h"
#include "SampleLevelPeers.h"

#include "KVMainNewRend/SettingsPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Named apart from the other end-to-end files' helpers, which share one unity source.
namespace gameaftergame
{
using namespace e2etest;
namespace fs = std::filesystem;

// Pointer moves: from the centre, or the top-left corner, to the main menu's Host game; from
// the top-left corner to the host page's first and second level ("Sample", "SampleRoam"); from
// the bottom-right corner to the host page's Host and to the question's Yes.
const std::string ToHostGame = "0 -65";
const std::string ToTopLeftCorner = "-2000 -2000";
const std::string ToHostGameFromTopLeft = "333 185";
const std::string ToFirstLevel = "83 118";
const std::string ToSecondLevel = "83 134";
const std::string ToBottomRightCorner = "2000 2000";
const std::string ToHostPageHost = "-192 -90";
const std::string ToYes = "-417 -227";

const std::string HostingRoam = "Host page: hosting SampleRoam";
const std::string HostedRoam = "Hosting level SampleRoam on port";
const std::string EndsForTheNext = "The running game ends for the one the menus start";

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The lines with which the log tells the `nth` host of SampleRoam (from 1): after the host
// page's line (and the end of the game it replaces) up to the line that it hosts. What the
// running game logs after it depends on how fast the machine runs it.
std::vector<std::string> hostLines(const std::string& log, int nth)
{
    const std::vector<std::string> all = kv::splitLines(log);
    std::vector<std::string> lines;
    int seen = 0;
    bool in = false;
    for (const std::string& line : all)
    {
        if (!in)
        {
            in = line == HostingRoam && ++seen == nth;
            continue;
        }
        if (!(lines.empty() && line == EndsForTheNext)) lines.push_back(line);
        if (line.rfind(HostedRoam, 0) == 0) break;
    }
    return lines;
}

// A loopback UDP port held as another program would hold it, until released.
class TakenPort
{
public:
    explicit TakenPort(std::uint16_t port) : fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        taken = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TakenPort() { release(); }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    void release()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    bool taken = false;

private:
    int fd;
};

// The replicated objects' templates by network id.
std::map<int, std::string> networkObjectsOf(const Snapshot& s)
{
    std::map<int, std::string> objects;
    for (const auto& [id, o] : s.objects)
        objects[id] = o.templateName;
    return objects;
}

// The text with its port numbers left out: a game's port is the one its settings name, a query
// port the first one free, which another program on the machine may hold for a while.
std::string withoutPorts(const std::string& text)
{
    static const std::regex port("port \\d+");
    return std::regex_replace(text, port, "port (n)");
}
std::vector<std::string> withoutPorts(std::vector<std::string> lines)
{
    for (std::string& line : lines)
        line = withoutPorts(line);
    return lines;
}

// Bright text pixels of a part of the score board, in menu space (800 x 600).
kv::ScreenPicture boardTextOf(const kv::ScreenPicture& shot, unsigned left, unsigned top, unsigned width,
                              unsigned height)
{
    const auto across = [&](unsigned x) { return x * shot.width / 800; };
    const auto down = [&](unsigned y) { return y * shot.height / 600; };
    return levelimages::brightOnly(
        levelimages::crop(shot, across(left), down(top), across(width), down(height)), 160);
}

// The rounds won of both teams (red's at 345, 86 and blue's at 685, 86, each 26 x 24).
kv::ScreenPicture roundsWonOf(const kv::ScreenPicture& shot)
{
    kv::ScreenPicture both;
    for (const unsigned left : {345u, 685u})
    {
        const kv::ScreenPicture one = boardTextOf(shot, left, 86, 26, 24);
        both.width = one.width;
        both.height += one.height;
        both.pixels.insert(both.pixels.end(), one.pixels.begin(), one.pixels.end());
    }
    return both;
}

// Whether the score board shows: red's "Rounds" (290, 86, 45 x 24) stands in bright text.
bool showsTheBoard(const kv::ScreenPicture& shot)
{
    if (shot.width == 0) return false;
    const kv::ScreenPicture label = boardTextOf(shot, 290, 86, 45, 24);
    std::size_t bright = 0;
    for (std::size_t i = 0; i < label.pixels.size(); i += 4)
        bright += label.pixels[i] != 0;
    return bright >= 40;
}

class GameAfterGame : public SampleLevelPeers
{
protected:
    void SetUp() override
    {
        SampleLevelPeers::SetUp();
        // SampleRoam's waiting view, the same for both teams, looks north over its yard.
        std::istringstream roamInit(read(RoamInit));
        std::string init;
        for (std::string line; std::getline(roamInit, line);)
        {
            if (line.rfind("game.setBeforeSpawnCameraPosition ", 0) == 0)
                line = line.substr(0, line.rfind(' ')) + " 246/29/210";
            init += line + "\n";
        }
        overwrite(RoamInit, init);
        // SampleRoam plays the sample level's conquest as shipped; the sample level's own, one
        // player, team 2 without tickets: team 1 wins a round as soon as it starts.
        overwrite("Kv2031/Levels/SampleRoam/conquest.con",
                  readFile(fs::path(KV_DATA_DIR) / "Kv2031/Levels/Sample/conquest.con"));
        write("Kv2031/Levels/Sample/conquest.con",
              "if v_arg1 == host\ngame.setMinNrOfPlayers 1\ngame.setNumberOfTickets 2 0\nendIf\n");
        // The rounds won do not end the game.
        write("Settings/ServerSettings.con", "\ngame.serverNumberOfRounds 100\n");
    }
    static constexpr const char* RoamInit = "Kv2031/Levels/SampleRoam/Init.con";

    // Waits until the log holds the text that many times; false when it does not in time.
    bool logShows(const std::string& text, int times, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (occurrences(logOf(player), text) < times && running(player) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return occurrences(logOf(player), text) >= times;
    }
    // Clicks one after the other, each once the menus show the pointer, from a corner to its
    // target; true once they are done.
    bool clicks(const std::vector<std::pair<std::string, std::string>>& targets)
    {
        std::vector<std::string> steps;
        for (const auto& [corner, target] : targets)
            steps.insert(steps.end(), {WhenPointerShown, "Debug.injectMouseMove " + corner,
                                       "Debug.injectMouseMove " + target, Press, Release});
        runChain(player, "Click", steps, "Clicked.txt");
        return clicksDone(player, 120);
    }
    bool pressed(const std::string& key)
    {
        return inputHandled(player, "Debug.injectKey " + key + " 1") &&
               inputHandled(player, "Debug.injectKey " + key + " 0");
    }
    // The score board while Tab is held, once it shows as the condition wants it (the last
    // shot when it does not within the time).
    kv::ScreenPicture scoreBoard(const std::function<bool(const kv::ScreenPicture&)>& ok)
    {
        if (!inputHandled(player, "Debug.injectKey Tab 1")) return {};
        const kv::ScreenPicture shot = pictureUntil(
            30, [&] { return screenshotOf(player); },
            [&](const kv::ScreenPicture& taken) { return showsTheBoard(taken) && ok(taken); });
        inputHandled(player, "Debug.injectKey Tab 0");
        return shot;
    }
    std::string errors() const { return read(folderOf(player) + "stderr.txt"); }
    std::string failureText() const { return lastReply + errors() + allLogs(); }

    Peer player{"player", "Version KV2031"};
};

TEST_F(GameAfterGame, SampleRoamAfterAnotherGameStartsAsInAFreshProgramAndItsObjectsAreLit)
{
    ASSERT_FALSE(serveOnFreePort().empty());
    ASSERT_TRUE(startPeer(player, {"+restart", "1"}, "offscreen"));

    // The first game of the program: Host game, SampleRoam, Host.
    ASSERT_TRUE(ask(player, "rem the menus are up")) << failureText();
    const std::size_t firstErrors = errors().size();
    ASSERT_TRUE(clicks(
        {{"0 0", ToHostGame}, {ToTopLeftCorner, ToSecondLevel}, {ToBottomRightCorner, ToHostPageHost}}))
        << failureText();
    ASSERT_TRUE(logShows(HostedRoam, 1, 180)) << failureText();
    const std::optional<Snapshot> firstGame =
        waitFor(player, 120, [](const Snapshot& s) { return s.players.size() == 1; });
    ASSERT_TRUE(firstGame) << failureText();
    const std::vector<std::string> firstLines = hostLines(logOf(player), 1);
    const std::string firstTerminal = errors().substr(firstErrors);
    ASSERT_FALSE(firstLines.empty()) << logOf(player);
    const kv::ScreenPicture firstBoard = scoreBoard([](const kv::ScreenPicture&) { return true; });
    ASSERT_TRUE(showsTheBoard(firstBoard)) << "no score board";

    // The level as the player sees it once the menus and the HUD give way: the houses, the
    // crates and the tank in the light of the sample level (the trees held still).
    ASSERT_TRUE(ask(player, "treeRenderer.swayEnable 0\nDebug.showMenus 0"));
    const fs::path reference = fs::path(KV_TEST_DATA_DIR) / "e2e" / "SampleRoamHosted.tga";
    const kv::ScreenPicture level = pictureUntil(
        60, [&] { return screenshotOf(player); },
        [&](const kv::ScreenPicture& shot)
        { return levelimages::likeReference(levelimages::shrink(shot), reference); });
    levelimages::expectLikeReference(levelimages::shrink(level), reference);
    // The menus come back over the game.
    ASSERT_TRUE(ask(player, "Debug.showMenus 1"));

    // The second game: the sample level, where team 1 wins a round at once.
    ASSERT_TRUE(clicks({{ToTopLeftCorner, ToFirstLevel},
                        {ToBottomRightCorner, ToHostPageHost},
                        {ToBottomRightCorner, ToYes}}))
        << failureText();
    ASSERT_TRUE(logShows("Hosting level Sample on port", 1, 180)) << failureText();
    ASSERT_TRUE(logShows("Round ended: team 1 wins", 1, 120)) << failureText();

    // Escape over it, SampleRoam, Host, Yes: the game ends, but another program holds the
    // server's port now. Nothing is hosted, and Escape takes the menu's message down.
    const std::uint16_t port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    TakenPort other(port);
    ASSERT_TRUE(other.taken);
    std::ofstream(homeOf(player) + "/Settings/ServerSettings.con", std::ios::app)
        << "\ngame.setServerPort " << port << "\n";
    ASSERT_TRUE(pressed("Escape"));
    ASSERT_TRUE(clicks({{ToTopLeftCorner, ToSecondLevel},
                        {ToBottomRightCorner, ToHostPageHost},
                        {ToBottomRightCorner, ToYes}}))
        << failureText();
    ASSERT_TRUE(logShows("The level SampleRoam was not hosted", 1, 180)) << failureText();
    ASSERT_TRUE(pressed("Escape"));

    // The port free again: Host game, Host (the page keeps SampleRoam).
    other.release();
    const std::size_t lastErrors = errors().size();
    ASSERT_TRUE(clicks({{ToTopLeftCorner, ToHostGameFromTopLeft}, {ToBottomRightCorner, ToHostPageHost}}))
        << failureText();
    ASSERT_TRUE(logShows(HostedRoam, 2, 180)) << failureText();
    const std::optional<Snapshot> lastGame =
        waitFor(player, 120, [](const Snapshot& s) { return s.players.size() == 1; });
    ASSERT_TRUE(lastGame) << failureText();
    // The same objects under the same network ids.
    EXPECT_EQ(networkObjectsOf(*lastGame), networkObjectsOf(*firstGame)) << lastReply;
    EXPECT_EQ(withoutPorts(hostLines(logOf(player), 3)), withoutPorts(firstLines))
        << "the log differs from the first game's";
    EXPECT_EQ(withoutPorts(errors().substr(lastErrors)), withoutPorts(firstTerminal))
        << "the terminal differs from the first game's";
    // No round won: the figures read as in the first game.
    const auto likeTheFirst = [&](const kv::ScreenPicture& shot)
    { return levelimages::compare(roundsWonOf(shot), roundsWonOf(firstBoard)).farShare < 0.02; };
    const kv::ScreenPicture lastBoard = scoreBoard(likeTheFirst);
    ASSERT_TRUE(showsTheBoard(lastBoard)) << "no score board";
    EXPECT_TRUE(likeTheFirst(lastBoard)) << "the score board counts rounds of the game before";
    stop(player);
}
} // namespace gameaftergame
} // namespace
