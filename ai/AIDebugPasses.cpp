// The AI main object's two debug passes: the 3-D pass (AI meshes, bot paths, strategic area
// outlines, the debug drawing object's queue) and the text overlay (strategies, area labels,
// one status block per bot near the local player, the queued texts), with the per-bot
// statistics refresh the blocks print.
#include "AIBotActionPlan/BAPPlanDebugTree.h"
#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/IAISettings.h"
#include "KVMainNewRend/services/AIDebugService.h"
#include "KVMainNewRend/services/FxService.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/AiDebugDraw.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiPhysicalInstance.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/AiPlugInInstance.h"
#include "ai/BehaviourRegistry.h"
#include "ai/BotManager.h"
#include "ai/behaviours/BehaviourBase.h"
#include "ai/pathfinding/PathfindingDebugDrawing.h"
#include "ai/strategic/SAI.h"
#include "ai/strategic/StrategicAreaDisplay.h"
#include "ai/strategic/Strategy.h"
#include "foundation/Profiler.h"
#include "fx/Font.h"
#include "game/Game.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "world/IObject.h"
#include "world/IPlayer.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace vesk::tyr3::ai
{
namespace
{
// Drawn in place of a side's line when it has no SAI, no current strategy or an empty strategy
// list; the side's prefix is left out then.
const char* const NoStrategy = "*** No choosen strategy ***";

const char* routeWord(u32 mode)
{
    // The order must match the numbers the bot's route mode takes, since the mode is used directly
    // as the index. A mode of 5 or more gives an empty word, so the status line stays printable.
    static const char* const words[] = {"LTP", "STP", "LTO", "STO", "Avoid"};
    return mode < 5 ? words[mode] : "";
}

const char* lodWord(u32 level)
{
    // Indexed by the bot's control mode, 0 to 2. The words are padded to one width so that the
    // physics state printed after them lines up from block to block.
    static const char* const words[] = {"Full   / Physics ", "Medium / Physics ", "Light  / Physics "};
    return level < 3 ? words[level] : "";
}

// The area labels take the engine's bitmap font; this one hands them to the shell's font.
class ShellFontBridge final : public fx::IBitmapFont
{
public:
    explicit ShellFontBridge(kv::IFont& font) : font(font) {}
    // There is no counting: the bridge lives on the stack of drawDebugText for one call, so a user
    // must not keep the pointer or expect release to destroy it.
    u32 addRef() override { return 1; }
    u32 release() override { return 1; }
    IBase* queryInterface(u32 iid) override { return iid == IID ? this : nullptr; }
    bool load(const std::string&) override { return false; }
    // Coordinates are cut to whole pixels towards zero, so 12.9 draws at 12.
    void print(float x, float y, const std::string& text) override { font.drawText(i32(x), i32(y), text); }
    i32 getHeight() override { return font.getLineHeight(); }
    i32 getCharWidth(u8 c) override { return font.getTextWidth(std::string(1, char(c))); }
    i32 getStringWidth(const std::string& text) override { return font.getTextWidth(text); }
    // Scaling is ignored and getScale reports 1, so a caller that lays out text by the scale
    // agrees with the size that is really drawn.
    void setScale(float, float) override {}
    Vec2 getScale() override { return Vec2(1.0f, 1.0f); }
    void setColour(u32 argb) override { font.setColor(argb); }
    u32 getColour() override { return font.getColor(); }

private:
    kv::IFont& font;
};

// The position of the object the local player drives; false without one.
bool localPlayerPosition(Vec3& out)
{
    // Each link may be missing: no player, a player without a vehicle, or an object without a
    // position. The output is written only on success, so callers must check the result before
    // using it.
    IPlayer* player = kv::game::getLocalPlayer();
    world::IObject* object = player ? player->getVehicle() : nullptr;
    const Vec3* position = object ? object->getAbsolutePosition() : nullptr;
    if (!position) return false;
    out = *position;
    return true;
}

const BotStatistic& statisticAt(const std::vector<BotStatistic>& all, u32 bot)
{
    // Static because a reference is returned and has to outlive the call. It covers bots added
    // since the last refresh, whose index lies past the end of the vector: they read as zeros
    // until the next refresh.
    static const BotStatistic zero;
    return bot < all.size() ? all[bot] : zero;
}

// The AI's debug passes as the shell's frame render reaches them.
class AIDebugService final : public kv::IAIDebugService
{
public:
    bool isActive() override { return getAIMain() != nullptr; }
    void drawDebug(rend::IRenderView* view) override
    {
        // The main object is looked up on each call instead of being stored, so this static
        // service may exist before the AI starts and after it ends; both passes then do nothing.
        if (AIMain* ai = getAIMain()) ai->drawDebug(view);
    }
    void drawDebugText(kv::IFont* font, rend::IRenderView* view) override
    {
        if (AIMain* ai = getAIMain()) ai->drawDebugText(font, view);
    }
};
// Must stay declared before the link below: objects of one source file are constructed in order
// and destroyed in reverse, so the link holds the address of a living service throughout.
AIDebugService aiDebugService;
const kv::SubsystemLink<kv::IAIDebugService, kv::NullAIDebugService> aiDebugLink(&aiDebugService);
} // namespace

const BotStatistic& AIMain::getPlanExecStatistic(u32 bot) const
{
    return statisticAt(planExecStats, bot);
}

const BotStatistic& AIMain::getDecisionStatistic(u32 bot) const
{
    return statisticAt(decisionStats, bot);
}

const BotStatistic& AIMain::getSensingStatistic(u32 bot) const
{
    return statisticAt(sensingStats, bot);
}

f32 AIMain::getBehavioursPerCall(u32 bot) const
{
    // Filled by refreshBotStatistics together with the three statistics vectors, and 0 for a bot
    // that joined after the last refresh.
    return bot < behavioursPerCall.size() ? behavioursPerCall[bot] : 0.0f;
}

void AIMain::setDebugDrawTarget(AiDebugDrawTarget* target)
{
    // The old drawing object is destroyed before the new one is built. Assigning alone would
    // construct the new one first, and both would exist for a moment.
    debugDraw.reset();
    debugDraw = std::make_unique<AiDebugDraw>(target);
}

// Runs the 3-D pass in layers, each behind its own switch: meshes, the paths and points of each
// bot, the map views of the displayed side, the area outlines and last the queued drawings.
void AIMain::drawDebug(rend::IRenderView* view)
{
    lastDebugDraw = clock;
    drawAIMeshes();
    if (showBotStats && botManager)
        for (u32 i = 0, n = botManager->getBotCount(); i < n; ++i)
            if (AiBot* bot = botManager->getBot(i))
            {
                drawBotPlanPath(*bot);
                drawBotPaths(*bot);
                drawBotDebugPoints(*bot);
            }
    // The displayed side's strategic map: its hottest cells, and its views while its
    // statistics show.
    if (saiEnable && renderSide >= 0)
        if (auto* sai = dynamic_cast<SAI*>(getStrategicAI(renderSide)))
        {
            // The switch is passed on even when it is off, so that views opened earlier are told
            // to go away; the update comes after it to work with the current state.
            sai->setMapViewsShown(showSAIStats);
            sai->updateMapViews();
        }
    if (StrategicAreaDisplay::isShown(this))
    {
        ScreenAreaCanvas canvas(view);
        StrategicAreaDisplay(canvas).drawOutlines();
    }
    if (debugDraw)
    {
        // Drawing comes before purging, so the purge cannot drop an entry before this pass has had
        // its turn with it.
        debugDraw->draw3D();
        debugDraw->purgeExpired();
    }
}

void AIMain::drawStrategies(kv::IFont* font)
{
    const i32 teams[] = {1, 2};
    const char* const prefixes[] = {"Red: ", "Blue: "};
    for (i32 k = 0; k < 2; ++k)
    {
        // The cast gives null for a missing strategic AI and for one of another class, and both
        // end in the no-strategy text.
        auto* sai = dynamic_cast<SAI*>(getStrategicAI(teams[k]));
        Strategy* strategy = sai ? sai->getCurrentStrategy() : nullptr;
        std::string text = NoStrategy;
        // The list must be tested as well as the strategy, because back() on an empty vector is
        // undefined. The last entry supplies the activation time and the two values.
        if (strategy && !sai->getStrategies().empty())
        {
            const SAIStrategyEntry& entry = sai->getStrategies().back();
            std::ostringstream line;
            // With a clock of 100, an activation time of 88 and values 0.7 and 0.5, side 1 reads
            // "Red: ", the name, then "12 : 0.7/0.5".
            line << prefixes[k] << strategy->getName() << ' ' << (clock - entry.activationTime) << " : "
                 << entry.value << '/' << entry.previousValue;
            text = line.str();
        }
        font->drawText(0, 10 * k, text);
    }
}

// Draws the overlay from the side-wide texts down to the single bots. The strategic part needs
// only saiEnable; the status blocks, the statistics refresh and the queued texts also need
// showBotStats, a bot manager and a local player with a position.
void AIMain::drawDebugText(kv::IFont* font, rend::IRenderView* view)
{
    if (!font) return;
    lastDebugText = clock;
    profileMark("AIRend Begin");
    font->setColor(0xFF000000u);
    if (saiEnable)
    {
        if (showStrategies) drawStrategies(font);
        IAISettings* settings = getAISettings();
        const i32 sides = settings ? settings->getNSides() : 2;
        // Side numbers run from 0 up to and including the side count, hence the + 1: with 2 sides,
        // 0, 1 and 2 pass. A negative renderSide means that no side is displayed.
        if (showSAIStats && renderSide >= 0 && renderSide < sides + 1)
            if (auto* sai = dynamic_cast<SAI*>(getStrategicAI(renderSide))) sai->drawStatistics(font);
        if (showStrategicAreas)
        {
            ScreenAreaCanvas canvas(view);
            ShellFontBridge bridge(*font);
            StrategicAreaDisplay(canvas).drawLabels(bridge);
        }
    }
    if (!showBotStats || !botManager) return;
    // Time and frames are added up together and cleared together in refreshBotStatistics, because
    // the rates divide by one and the per-frame costs by the other. They also grow in frames that
    // stop below for want of a local player.
    statsTime += f64(frameTime);
    statsFrames += 1;
    Vec3 local;
    if (!localPlayerPosition(local)) return;
    if (attachCamera)
    {
        // The attached index may have fallen behind a shrunken bot list: no block then.
        if (attachedBot < botManager->getBotCount())
            drawBotStatus(font, botManager->getBot(attachedBot), false, view);
    }
    else
    {
        IAISettings* settings = getAISettings();
        // Without settings, blocks appear for bots nearer than 512 to the local player.
        const f32 distance = settings ? settings->getStatsViewDistance() : 512.0f;
        for (u32 i = 0, n = botManager->getBotCount(); i < n; ++i)
        {
            AiBot* bot = botManager->getBot(i);
            AiUnitEntry* vehicle = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
            // A bot whose vehicle handle does not resolve has no position to measure from and gets
            // no block.
            if (!vehicle) continue;
            if (distance > (vehicle->getPosition() - local).length()) drawBotStatus(font, bot, true, view);
        }
    }
    // Refreshing after the blocks are drawn means that they show the figures of the previous
    // window, and new ones appear from the next frame on.
    if (statsTime > botStatisticUpdateSpeed) refreshBotStatistics();
    if (debugDraw) debugDraw->drawTexts(font, view);
    profileMark("AIRend End");
}

// Turns the counters gathered since the last refresh into rates and averages, then starts a new
// window. The caller must have checked botManager, and statsTime must be above zero because it is
// a divisor.
void AIMain::refreshBotStatistics()
{
    const u32 n = botManager->getBotCount();
    // The vectors only grow. After the bot count drops, entries past it keep old figures, which no
    // block asks for while bot indexes stay below the count.
    for (auto* v : {&planExecStats, &decisionStats, &sensingStats})
        if (v->size() < n) v->resize(n);
    if (behavioursPerCall.size() < n) behavioursPerCall.resize(n);
    const f64 t = statsTime;
    // Stands in as 1 when no frame was counted, which keeps the divisions below defined.
    const f64 f = statsFrames ? f64(statsFrames) : 1.0;
    for (u32 i = 0; i < n; ++i)
    {
        // A count becomes a rate per second and a summed time becomes microseconds per frame: 30
        // calls in 2 seconds give 15, and 0.003 seconds over 60 frames give 50.
        planExecStats[i] = {f32(botManager->getBotCounter2(i) / t),
                            f32(botManager->getBotTime1(i) / f * 1000000.0)};
        decisionStats[i] = {f32(botManager->getBotCounter3(i) / t),
                            f32(botManager->getBotTime2(i) / f * 1000000.0)};
        sensingStats[i] = {f32(botManager->getBotCounter4(i) / t),
                           f32(botManager->getBotTime3(i) / f * 1000000.0)};
        behavioursPerCall[i] = f32(botManager->getBotRecordCounter(i)) / f32(botManager->getBotCounter3(i));
    }
    statsTime = 0.0;
    statsFrames = 0;
    // Has to go with the two resets above. If the counters kept running while time and frames
    // restarted, the next window would divide old work by a short time.
    botManager->resetAllBotStatistics();
}

// Prints one bot's block from the bottom up: every line is placed 10 pixels above the one before,
// and the plan tree ends up on top. In the world the block hangs over the vehicle; otherwise it
// starts at the fixed point 0, 400.
void AIMain::drawBotStatus(kv::IFont* font, AiBot* bot, bool inWorld, rend::IRenderView* view)
{
    AiUnitEntry* vehicle = bot ? lookupAiHandle(bot->getVehicleHandle()) : nullptr;
    if (!vehicle) return;
    const u32 idx = bot->getIndex();
    // Queued before the projection test below, so the line from the vehicle to its spawn point is
    // drawn even when the block itself is off the screen.
    if (showBotSpawnCoord)
        drawDebugPath({vehicle->getPosition(), *bot->getSpawnPosition()}, 0x777700FFu, 0.25f);

    i32 x0 = 0, y0 = 400;
    if (inWorld)
    {
        // Over the object's top: its radius (at most 10 m) and half a metre.
        AiUnit* unit = vehicle->getUnit();
        world::IObject* object = unit ? unit->getWorldObject() : nullptr;
        Vec3 anchor = object && object->getAbsolutePosition() ? *object->getAbsolutePosition() : vehicle->getPosition();
        anchor.y += std::min(object ? object->getRadius() : 0.0f, 10.0f) + 0.5f;
        Vec3 screen;
        // Without a drawing target, or when the anchor does not project into the view, there is no
        // place for the block and it is left out whole.
        if (!debugDraw || !debugDraw->getTarget().project(anchor, screen, view)) return;
        // Floor and not a plain cast, which rounds towards zero: -0.5 becomes -1, so a block
        // sliding over the screen edge does not stick at 0 for two pixels.
        x0 = i32(std::floor(screen.x));
        y0 = i32(std::floor(screen.y));
    }
    // Offset of the next line from y0. It goes 0, -10, -20 and so on, and the plan tree below
    // starts from whatever value the printed lines have left.
    i32 o = 0;
    const auto draw = [&](const std::string& text)
    {
        font->drawText(x0, y0 + o, text);
        o -= 10;
    };
    std::ostringstream s;
    // Emits the collected line and empties the stream for the next one. Only text and error state
    // are cleared; number formats carry over, so a line that changes them must put them back.
    const auto next = [&]
    {
        draw(s.str());
        s.str({});
        s.clear();
    };

    if (!inWorld)
        if (auto* movement = entryComponent<AiMobileComponentBase>(vehicle, AiPlugInType::Mobile))
        {
            const io::PlayerInputSnapshot& inputs = bot->getInputs();
            s << "Sp: " << movement->getSpeed() << ' '
              << (inputs.isSet(io::c_PIThrottle) ? inputs.values[io::c_PIThrottle] : 0.0f);
            next();
        }
    s << "FTS: " << (clock - bot->getFtsTime());
    next();
    u32 stuck = 0;
    const bool isStuck = bot->getStuckTicks(&stuck);
    // The update time needs fixed notation with four decimals; defaultfloat and precision 6 then
    // restore the stream's defaults, without which all later lines would print in that format.
    s << "Pathf: " << (botManager->getBotPathfinding(idx) ? "Yes " : "No  ")
      << (botManager->getBotStalled(idx) ? "Stall " : "") << (botManager->getBotFullUpdate(idx) ? "F " : "S ")
      << std::fixed << std::setprecision(4) << botManager->getBotLastUpdateTime(idx) * 1000000.0 << "us "
      << std::defaultfloat << std::setprecision(6) << routeWord(bot->getRouteMode())
      << (isStuck ? " Stuck " : " ----- ") << stuck;
    next();
    // These are the figures of the last refresh, not of this frame; a bot that joined since shows
    // zeros.
    const BotStatistic& sensing = getSensingStatistic(idx);
    const BotStatistic& decision = getDecisionStatistic(idx);
    const BotStatistic& plan = getPlanExecStatistic(idx);
    s << "Sensing: " << sensing.ratePerSecond << " c/s " << sensing.microsecondsPerFrame << " us/f";
    next();
    s << "DecisionM: " << decision.ratePerSecond << " c/s " << getBehavioursPerCall(idx) << " b/c "
      << decision.microsecondsPerFrame << " us/f";
    next();
    s << "PlanExec: " << plan.ratePerSecond << " c/s " << plan.microsecondsPerFrame << " us/f";
    next();
    BehaviourBase* active = bot->getActiveBehaviour();
    BehaviourRegistry* behaviours = BehaviourRegistry::getInstance();
    s << "Behaviour: ";
    if (!active)
        s << "None";
    else if (behaviours)
        s << behaviours->getBehaviourName(active->getId());
    next();
    // F pairs the number of danger events with the danger to the vehicle, S gives known enemies
    // with known neutrals in brackets, and H counts the tracked contacts.
    s << "[F: " << bot->getDangerEvents().size() << '/' << bot->getDangerToVehicle()
      << ", S: " << bot->getEnemyKnown().size() << '(' << bot->getNeutralKnown().size() << ')'
      << ", H: " << bot->getTrackedContacts().size() << ']';
    next();
    AiUnit* own = vehicle->getUnit();
    s << "LodLevel: " << lodWord(bot->getControlMode());
    // The mask is tested first, so the instance is requested only from a unit that has the
    // physical plug-in; otherwise the line ends in N/A.
    auto* physical = own && (own->getPlugInMask() & (1u << u32(AiPlugInType::Physical)))
                         ? instanceAs<AiPhysicalInstance>(own->getInstance(AiPlugInType::Physical))
                         : nullptr;
    if (physical)
        s << (physical->isPhysicsAwake() ? "enabled" : "disabled");
    else
        s << "N/A";
    next();
    if (auto* control = own ? dynamic_cast<AiControlInfoInstance*>(own->getInstance(AiPlugInType::ControlInfo))
                             : nullptr)
    {
        Vec3 aim;
        control->getControlAngles(aim);
        const ControlInfoPlugIn* limits = control->getPlugIn();
        const Vec3 low = limits ? limits->minRotation : Vec3();
        const Vec3 high = limits ? limits->maxRotation : Vec3();
        // Each axis prints as lower limit, current angle, upper limit. Without a plug-in both
        // limits read 0.
        s << "Ctrl: " << low.x << '/' << aim.x << '/' << high.x << ' ' << low.y << '/' << aim.y << '/' << high.y;
        next();
    }
    const Vec3 p = vehicle->getPosition();
    const Mat4 transform = vehicle->getTransform();
    // Row 3 of the transform is printed beside the entry's own position, so a difference between
    // the two can be seen at once.
    s << "Pos: " << p.x << '/' << p.y << '/' << p.z << ' ' << transform.rows[3].x << '/'
      << transform.rows[3].y << '/' << transform.rows[3].z;
    // The object whose inside the bot is in (a vehicle's hold, a house).
    if (auto* movement = entryComponent<AiMobileComponentBase>(vehicle, AiPlugInType::Mobile))
        if (AiUnitEntry* sector = lookupAiHandle(movement->getPortalOwnerEntry()))
        {
            world::IObject* object = sector->getWorldObject();
            s << " Sector: " << (object ? object->getName() : sector->getObjectTemplateName());
        }
    next();
    auto* sai = dynamic_cast<SAI*>(getStrategicAI(i32(bot->getSide())));
    const i32 unit = i32(idx);
    // -22 and -44 are printed when the side has no SAI, which tells that case apart from the areas
    // an SAI reports.
    s << "C: " << (sai ? sai->getUnitArea(unit) : -22) << " O: " << (sai ? sai->getUnitTargetArea(unit) : -44)
      << (sai && sai->isMarkedA(unit) ? " F" : " -") << (sai && sai->isMarkedB(unit) ? " A" : " -");
    next();
    if (showBotUrgencies && behaviours)
    {
        IBehaviour** selector = bot->getSelectorBehaviours();
        for (u32 i = 0; i < AiBot::getBehaviourCount(); ++i)
        {
            // Weights may cover fewer behaviours than the registry counts; the rest show 0. The
            // utility is computed anew here by getUtility, so this list costs one evaluation per
            // selector behaviour and bot in each frame.
            const f32 weight = i < bot->getEffectiveWeightCount() ? bot->getEffectiveWeights()[i] : 0.0f;
            s << behaviours->getBehaviourName(i) << ": ";
            if (selector && selector[i])
                s << selector[i]->getUtility(bot) << " (" << weight << ')';
            else
                s << "- (" << weight << ')';
            next();
        }
    }
    if (!bot->isPlanRunning() || !bot->getCurrentPlan())
    {
        font->drawText(x0 + 8, y0 + o, "***NO PLAN***");
        return;
    }
    BAPPlanDebugTree tree(bot->getCurrentPlan(), bot);
    // Three parallel lists with one element per tree line. The texts set the length; a missing
    // depth counts as 0 and a missing flag as not active.
    std::vector<std::string> texts;
    std::vector<int> depths, flags;
    tree.collectTexts(texts);
    tree.collectDepths(depths);
    tree.collectActiveFlags(flags);
    const size_t n = texts.size();
    for (size_t k = 0; k < n; ++k)
    {
        // The tree reads downwards although the block grows upwards, so its last line sits at the
        // current offset. With three lines the offsets are -20, -10 and 0.
        const i32 y = y0 + o - 10 * i32(n - 1 - k);
        const int depth = k < depths.size() ? depths[k] : 0;
        font->drawText(x0 + 8, y, std::string(size_t(std::max(depth, 0)) * 2, ' ') + texts[k]);
        // The mark goes into the 8 pixels left free beside the text, so it does not shift an
        // active line.
        if (k < flags.size() && flags[k] == 1) font->drawText(x0, y, ">");
    }
}
} // namespace vesk::tyr3::ai
