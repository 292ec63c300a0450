// The artillery target selection of the HUD node over the tests' own world and host: next
// and previous over the own team's requests, the show with the scout's line and the aim,
// the clearing of expired and shown selections; on the menu host the camera fade, the own
// call's message and the control point capture announcements.
#include "HudFixtures.h"
#include "HudRadioFixture.h"

#include "foundation/ClassRegistry.h"
#include "game/classes/KVClassModule.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/RuleObjectGame.h"
#include "session/client/ClientServices.h"
#include "session/server/ServerServices.h"

namespace
{
using namespace hudtest;

// Extends the plain test host with the two calls the artillery selection makes. Aims are kept as a
// full history, while the camera line keeps just its latest value, so a test can check both the
// order of aims and that no extra one was sent.
class ArtilleryHost : public TestHost
{
public:
    void setCameraMessage(const std::u16string& text, i32 seconds) override
    {
        cameraText = text;
        cameraSeconds = seconds;
    }
    bool setArtilleryTarget(i32 id) override
    {
        // Every id is appended, -1 included, which is how the tests see an aim being taken back.
        targets.push_back(id);
        // Accepting each target lets a show succeed whenever the node itself finds a request to
        // show.
        return true;
    }
    std::u16string cameraText;
    // -1 stands for no call so far, so it can't be mistaken for a countdown that reached 0.
    i32 cameraSeconds = -1;
    std::vector<i32> targets;
};

// Drives a bare HudNode over TestWorld, with two players of team 1 and one of team 2. Each test
// adds its own requests, since their order in the list decides what next and previous reach.
class ArtillerySelection : public testing::Test
{
protected:
    void SetUp() override
    {
        node = std::make_unique<HudNode>(&system, &host);
        node->setWorld(&world);
        // This is a position in the player list and not an id: index 0 is the player with id 1,
        // added on the next line.
        world.localInfo.index = 0;
        world.addPlayer(1, 1, 0.0f, 0.0f);
        // The reference returned by addPlayer is used at once, because the next addPlayer may move
        // the list's storage. The name is set because it appears in the camera line.
        world.addPlayer(2, 1, 0.0f, 0.0f).name = "Scout";
        world.addPlayer(3, 2, 0.0f, 0.0f);
    }
    // A request of the caller's team.
    void request(i32 id, i32 caller, f32 timeLeft = 30.0f)
    {
        HudArtilleryRequest r;
        r.id = id;
        r.callerId = caller;
        // Player 3 is the only one of team 2, so request(20, 3) is an enemy request while
        // request(10, 2) belongs to the local team.
        r.team = caller == 3 ? 2 : 1;
        r.timeLeft = timeLeft;
        world.artilleryList.push_back(r);
    }
    guitest::TestSystem system;
    TestWorld world;
    ArtilleryHost host;
    // Declared last and so destroyed first, while the system, world and host it holds pointers to
    // are still alive.
    std::unique_ptr<HudNode> node;
};

// The list is 10 (own), 20 (enemy), 30 (own). The first step selects and aims at 10. The second
// moves the selection to 20 without a new aim, so selection and aim differ from there on, until a
// show clears both.
TEST_F(ArtillerySelection, AnEnemyRequestSelectedBlocksNextAndPreviousUntilAShowClearsIt)
{
    request(10, 2);
    request(20, 3);
    request(30, 2);
    node->selectNextArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 10);
    EXPECT_TRUE(node->isArtilleryTargetShown());
    EXPECT_EQ(host.targets, (std::vector<i32>{10}));
    // TestHost::lookupText puts the key in angle brackets, so this proves that the key SCOUT was
    // looked up and that the caller's name follows it.
    EXPECT_EQ(host.cameraText, u"<SCOUT> Scout: ");
    EXPECT_EQ(host.cameraSeconds, 30);

    node->selectNextArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 20) << "the enemy's request, whatever its team";
    EXPECT_EQ(host.targets, (std::vector<i32>{10})) << "still aimed at the first";
    node->selectNextArtilleryTarget();
    node->selectPreviousArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 20);

    // Alternate fire: the shown selection is cleared, then the first own request shown.
    EXPECT_FALSE(node->showArtilleryTarget(true));
    // The first call finds a target still shown, so it returns false, drops the selection to 0 and
    // sends -1 to the host. The second starts with nothing selected and searches again from the
    // own requests, which gives 10.
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 0);
    EXPECT_EQ(host.targets.back(), -1);
    EXPECT_TRUE(node->showArtilleryTarget(true));
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 10);
    EXPECT_EQ(host.targets.back(), 10);
}

// With nothing selected, next tries the front of the list and previous the back. The front is 20,
// an enemy request, so next selects nothing; the back is 30, an own one, so previous takes it.
// Once 30 is selected, a further step back reaches 20 in spite of its team.
TEST_F(ArtillerySelection, NothingSelectedTakesTheEndOnlyWhenItIsTheOwnTeams)
{
    request(20, 3);
    request(30, 2, 12.7f);
    node->selectNextArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 0);
    node->selectPreviousArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 30);
    // The 12.7 seconds left arrive as 12: the fraction is cut off, not rounded up to 13.
    EXPECT_EQ(host.cameraSeconds, 12);
    node->selectPreviousArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 20);
}

// A step in either direction has nowhere to go with a single request. The target list still
// holding one entry shows that the later steps neither aim again nor clear the view.
TEST_F(ArtillerySelection, OneRequestStaysSelected)
{
    request(10, 2);
    node->selectNextArtilleryTarget();
    node->selectNextArtilleryTarget();
    node->selectPreviousArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 10);
    EXPECT_EQ(host.targets, (std::vector<i32>{10}));
}

TEST_F(ArtillerySelection, AnExpiredSelectionIsClearedAtTheNextShow)
{
    request(10, 2);
    request(30, 2);
    node->selectNextArtilleryTarget();
    // Index 1 is request 30, the one the next step lands on, and not request 10, which is shown at
    // this moment. The step finds it expired, so the selection ends at 0 and the host gets -1
    // after the earlier 10.
    world.artilleryList[1].timeLeft = -0.5f;
    node->selectNextArtilleryTarget();
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 0);
    EXPECT_FALSE(node->isArtilleryTargetShown());
    EXPECT_EQ(host.targets, (std::vector<i32>{10, -1}));
}

// Two separate conditions are tried: a local player with an empty list, then a request with no
// local player. In both the host is not called at all, not even with -1.
TEST_F(ArtillerySelection, NoLocalPlayerOrNoRequestsShowsNothing)
{
    EXPECT_FALSE(node->showArtilleryTarget(false));
    request(10, 2);
    world.localInfo.index = -1;
    EXPECT_FALSE(node->showArtilleryTarget(false));
    EXPECT_TRUE(host.targets.empty());
}

// ---- on the menu host

class MenuArtillery : public radiotest::RadioFixture
{
protected:
    // The local player exists twice here: as a KVPlayer in the game's player manager and as a
    // record in TestWorld under the same id. The HUD node reads the record, the rest of the menu
    // host the game's player.
    MenuArtillery()
    {
        alpha = addPlayer("Alpha", 1);
        players().setLocalPlayer(alpha);
        world.localInfo.index = 0;
        world.addPlayer(alpha->getPlayerId(), 1, 0.0f, 0.0f);
        // Player 77 is just a world record with no KVPlayer behind it, which is enough for the
        // caller's name to reach the camera text.
        world.addPlayer(77, 1, 0.0f, 0.0f).name = "Scout";
        HudArtilleryRequest r;
        r.id = 5;
        r.callerId = 77;
        r.team = 1;
        r.timeLeft = 9.0f;
        world.artilleryList.push_back(r);
        if (menu->getHudNode()) menu->getHudNode()->setWorld(&world);
    }
    ~MenuArtillery() override
    {
        // The menu belongs to the base fixture and outlives this class's world member, so the node
        // must let go of the world before that member is destroyed.
        if (menu->getHudNode()) menu->getHudNode()->setWorld(nullptr);
    }
    TestWorld world;
    KVPlayer* alpha = nullptr;
};

// A step that shows a target sets cameraFade to 1 and fills the timer and its text. callArtillery
// works as a toggle: pressed while a target is shown it clears the view, pressed again it shows
// one and fades once more.
TEST_F(MenuArtillery, StepsFadeTheCameraAndAFailedRefreshDoesNot)
{
    ASSERT_NE(menu->getHudNode(), nullptr);
    EXPECT_FALSE(menu->isSpotting()) << "not in an artillery position";
    world.localInfo.vehicleHasArtillerySpotting = true;
    EXPECT_TRUE(menu->isSpotting());
    menu->spotNext();
    EXPECT_EQ(menu->cameraFade, 1);
    // The request was given 9 seconds, and the whole seconds become the timer.
    EXPECT_EQ(menu->cameraTimer, 9);
    EXPECT_EQ(menu->cameraTimerText, text("SCOUT") + u" Scout: ");
    EXPECT_EQ(link.targets, (std::vector<radiotest::i32>{5}));
    // Reset by hand, since the 1 left by spotNext would hide whether the next call fades or not.
    menu->cameraFade = 0;
    menu->callArtillery();
    EXPECT_EQ(menu->cameraFade, 0) << "a press while shown clears";
    EXPECT_EQ(link.targets.back(), -1);
    menu->callArtillery();
    EXPECT_EQ(menu->cameraFade, 1);
    menu->clearSpotFlag();
    EXPECT_FALSE(menu->getHudNode()->isArtilleryTargetShown());
}

// The view lasts while its request lives: once the request expires or leaves the game's list,
// the frame's check sets the camera timer to 0, which clears the game's artillery target.
TEST_F(MenuArtillery, TheViewEndsWhenItsRequestExpiresOrGoes)
{
    ASSERT_NE(menu->getHudNode(), nullptr);
    struct Case
    {
        const char* what;
        bool expire;
        bool drop;
    };
    // An expired request is still in the list with a negative time, while a dropped one can no
    // longer be found by its id. Both must end the view in the same way.
    const Case cases[] = {{"expired", true, false}, {"gone", false, true}};
    // A copy, because the cases alter the list's entry or empty the list, and each pass starts
    // again from the untouched request.
    const HudArtilleryRequest request = world.artilleryList.front();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        world.artilleryList = {request};
        link.targets.clear();
        menu->spotNext();
        ASSERT_TRUE(menu->getHudNode()->isArtilleryTargetShown());
        // The check is first run on a living request, so the -1 expected later can come only from
        // the expiry or the removal.
        menu->endExpiredArtilleryView();
        EXPECT_EQ(link.targets, (std::vector<radiotest::i32>{5})) << "a living request keeps the view";

        if (c.expire) world.artilleryList.front().timeLeft = -0.5f;
        if (c.drop) world.artilleryList.clear();
        menu->endExpiredArtilleryView();
        EXPECT_EQ(link.targets, (std::vector<radiotest::i32>{5, -1}));
        EXPECT_EQ(menu->cameraTimer, 0);
        EXPECT_FALSE(menu->getHudNode()->isArtilleryTargetShown());
        EXPECT_EQ(menu->getHudNode()->getSelectedArtilleryRequest(), 0);
        // By now the view is over, so a further check must not send a second -1: the history stays
        // at 5, -1.
        menu->endExpiredArtilleryView();
        EXPECT_EQ(link.targets.size(), 2u) << "ended once";
    }
    // The timer set to 0 by itself ends the view as well.
    world.artilleryList = {request};
    // The request is alive again here, so the ending below is caused by the timer alone and not by
    // the frame's check.
    menu->spotNext();
    menu->setCameraTimer(0);
    EXPECT_EQ(link.targets.back(), -1);
    EXPECT_FALSE(menu->getHudNode()->isArtilleryTargetShown());
}

TEST_F(MenuArtillery, TheOwnCallShowsItsMessageAndSendsRadio59)
{
    menu->showArtilleryCallMessage();
    EXPECT_EQ(link.calls, (std::vector<radiotest::RecordingGameLink::Call>{{"team radio", -2, 59, {}}}));
    // The size is asserted first because the next line indexes the list; a failed ASSERT leaves
    // the test before that access.
    ASSERT_EQ(messageLines().size(), 2u);
    EXPECT_EQ(messageLines()[0], text("PLAYER_CALLED_FOR_ARTILLERY"));
}

// The shell hosts the game server and the game client tell of the view.
TEST_F(MenuArtillery, TheGamesViewSetsTheScopeIndexAndItsEndClearsTheSpotFlag)
{
    ASSERT_NE(menu->getHudNode(), nullptr);
    // With nothing selected yet, a refresh picks the own team's request by itself, so no step is
    // needed before it.
    ASSERT_TRUE(menu->refreshArtilleryTarget());
    ASSERT_TRUE(menu->getHudNode()->isArtilleryTargetShown());

    kv::session::serverMenuHost().setRemoteViewFlag(true);
    EXPECT_EQ(menu->scopeIndex, 1);
    kv::session::serverMenuHost().setRemoteViewFlag(false);
    EXPECT_EQ(menu->scopeIndex, 0);
    // Switching the remote view flag off resets the scope index; it is refreshViewState that drops
    // the shown target on the server side.
    kv::session::serverMenuHost().refreshViewState();
    EXPECT_FALSE(menu->getHudNode()->isArtilleryTargetShown()) << "the next refresh shows again";

    // The server part has just ended the view, so it is shown again to give the client's
    // clearSpotFlag something to clear.
    ASSERT_TRUE(menu->refreshArtilleryTarget());
    kv::session::clientMenuHost().setTargetViewFlag(true);
    EXPECT_EQ(menu->scopeIndex, 1);
    kv::session::clientMenuHost().setTargetViewFlag(false);
    EXPECT_EQ(menu->scopeIndex, 0);
    kv::session::clientMenuHost().clearSpotFlag();
    EXPECT_FALSE(menu->getHudNode()->isArtilleryTargetShown());
}

// Works with a real control point made through console lines. A capture reaches the menu either by
// point->setTeam, which goes through the game, or by calling onControlPointCaptured directly with
// the old team, the new team and the point's id.
class CaptureAnnouncements : public radiotest::RadioFixture
{
protected:
    CaptureAnnouncements()
    {
        // The game's classes once for the program, as the program's start-up does.
        static const bool registered = []
        {
            // The fixture is constructed once per test, so the static initialiser keeps the module
            // from being registered again, while init() below runs for each test.
            vesk::tyr3::classRegistry().registerModule(kv::game::kvClassModule());
            return true;
        }();
        (void)registered;
        kv::game::kvClassModule()->init();
        lines("ObjectTemplate.create ControlPoint hill\nObjectTemplate.controlPointName HILL_NAME");
        lines("Object.create hill");
        // Object.create has just made the new hill the active object, so it must be fetched before
        // another line changes that. The tests check the result for null before using it.
        point = kv::game::KVControlPoint::from(manager().getActiveObject());
        local = addPlayer("Local", 1);
        players().setLocalPlayer(local);
        // Captures are announced only in the playing state; with state 0 the same setTeam call
        // adds no line.
        game->setGameState(kv::game::GameState::Playing);
        // The alert sound depends on this flag, the message line doesn't.
        menu->hudInitialised = true;
    }
    kv::game::KVControlPoint* point = nullptr;
    KVPlayer* local = nullptr;
};

// lastAlertSound stays at -1 while team 1 watches team 2 take a neutral point. When the point is
// taken from team 1, the local player hears sound 0 as a member of the taking team 2 and sound 1
// as a member of team 1, which lost it.
TEST_F(CaptureAnnouncements, ANeutralPointTakenByTeam2)
{
    ASSERT_NE(point, nullptr);
    point->setTeam(2);
    EXPECT_EQ(messageLines(),
              (std::vector<std::u16string>{u"[" + text("HILL_NAME") + u"] " + text("ALLIES_CAPTURED") + u" "}));
    EXPECT_EQ(menu->lastAlertSound, -1) << "team 1 hears nothing of a neutral point";
    local->setTeam(2);
    menu->onControlPointCaptured(1, 2, point->getControlPointId());
    EXPECT_EQ(menu->lastAlertSound, 0);
    local->setTeam(1);
    menu->onControlPointCaptured(1, 2, point->getControlPointId());
    EXPECT_EQ(menu->lastAlertSound, 1);
}

TEST_F(CaptureAnnouncements, BeforeTheHudIsSetUpTheLineShowsWithoutTheSound)
{
    ASSERT_NE(point, nullptr);
    menu->hudInitialised = false;
    menu->onControlPointCaptured(0, 1, point->getControlPointId());
    EXPECT_EQ(messageLines(),
              (std::vector<std::u16string>{u"[" + text("HILL_NAME") + u"] " + text("AXIS_CAPTURED") + u" "}));
    EXPECT_EQ(menu->lastAlertSound, -1);
    // The same capture is repeated with just the flag changed, so the sound can be put down to it.
    // It is 0 because the local player's team 1 is the taker.
    menu->hudInitialised = true;
    menu->onControlPointCaptured(0, 1, point->getControlPointId());
    EXPECT_EQ(menu->lastAlertSound, 0);
}

// Each of the three reasons is tried alone: the new owner is 0, the id 999 belongs to no point,
// and the game is not in its playing state.
TEST_F(CaptureAnnouncements, NeutralUnknownAndNotPlayingAnnounceNothing)
{
    ASSERT_NE(point, nullptr);
    menu->onControlPointCaptured(2, 0, point->getControlPointId());
    EXPECT_TRUE(messageLines().empty()) << "no line when it becomes neutral";
    menu->onControlPointCaptured(0, 1, 999);
    EXPECT_TRUE(messageLines().empty());
    game->setGameState(0);
    point->setTeam(1);
    EXPECT_TRUE(messageLines().empty());
    EXPECT_EQ(menu->lastAlertSound, -1);
}

TEST_F(CaptureAnnouncements, TheRadioCallsTheTablesPointsWithTheirNames)
{
    ASSERT_NE(point, nullptr);
    // Setting the count to -1 makes the next updateRadio build the table anew, and the one hill
    // brings it to 1.
    menu->numberOfControlPoints = -1;
    menu->updateRadio(0.1f);
    EXPECT_EQ(menu->numberOfControlPoints, 1);
    point->setAbsolutePosition(vesk::tyr3::Vec3(4000.0f, 0.0f, 10.0f));
    // Outside the playing state setTeam changes the owner without a capture line, so the message
    // list holds the two radio lines and nothing else.
    game->setGameState(0);
    point->setTeam(1);
    // One and the same radio message asks to defend while the point belongs to the speaker's team
    // 1, and to attack after it has gone to team 2.
    menu->onRadioMessage(local, kv::ui::hud::RMControlPoint1);
    point->setTeam(2);
    menu->onRadioMessage(local, kv::ui::hud::RMControlPoint1);
    const std::u16string head = u"[H8] Local:  [" + text("HILL_NAME") + u"] ";
    EXPECT_EQ(messageLines(), (std::vector<std::u16string>{head + text("RADIO_DEFEND") + u"!",
                                                                  head + text("RADIO_ATTACK") + u"!"}));
    EXPECT_EQ(menu->lastRadioSound, 21);
    // The automatic call takes the nearest point.
    menu->radioMessage = kv::ui::hud::RMControlPointAuto;
    menu->resolveAutoControlPoint();
    EXPECT_EQ(menu->radioMessage, kv::ui::hud::RMControlPoint1);
    // Without a running round's player the level's data are gone.
    players().setLocalPlayer(nullptr);
    menu->updateRadio(0.1f);
    EXPECT_EQ(menu->numberOfControlPoints, -1);
    EXPECT_TRUE(menu->controlPointTable.empty());
}
} // namespace
