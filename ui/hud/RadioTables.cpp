/*
 * Holds the radio's message tables and the small state machines that turn menu keys into message
 * ids and limit how often messages are admitted. A key goes through pressRadioMenuKey, which
 * either moves through the menu or asks radioMessageForKey for an id; such an id can then look up
 * the team table, the local table and the mouth shapes of a voice. The tables are constant, so
 * returned entry pointers stay valid for the program's life, while menu state and rate limit live
 * in objects the caller supplies.
 */
#include "ui/hud/RadioTables.h"

#include <array>

namespace kv::ui::hud
{
namespace
{
constexpr i32 FirstLocal = 29;
constexpr i32 LastLocal = 54;
constexpr std::size_t LocalCount = LastLocal - FirstLocal + 1;

struct TeamRow
{
    i32 id;
    TeamRadioEntry entry;
};

// Searched by id, so gaps such as 3 to 7 and the order of the rows do not matter, but a repeated
// id would hide its later row.
constexpr TeamRow TeamRows[] = {
    {1, {"RADIO_ROGER", 0}},
    {2, {"RADIO_NEGATIVE", 1}},
    {8, {"RADIO_PICKUP", 6}},
    {9, {"RADIO_REINFORCEMENT", 7}},
    {10, {"RADIO_ANTITANK_SUPPORT", 8}},
    {11, {"RADIO_NAVAL_SUPPORT", 9}},
    {12, {"RADIO_AIR_SUPPORT", 10}},
    {13, {"RADIO_ARTILLERY_READY", 11}},
    {14, {"RADIO_APC_SUPPORT", 13}},
    {15, {"RADIO_ARMOR_SPOTTED", 14}},
    {16, {"RADIO_INFANTRY_SPOTTED", 15}},
    {17, {"RADIO_UNIT_SPOTTED", 16}},
    {18, {"RADIO_SHIP_SPOTTED", 17}},
    {19, {"RADIO_SUBMARINE_SPOTTED", 18}},
    {20, {"RADIO_AIRPLANE_SPOTTED", 19}},
    {21, {"RADIO_SCOUT_SPOTTED", 20}},
    {55, {"RADIO_LOCAL_GO_FOR_ENEMY_FLAG", 2}},
    {56, {"RADIO_LOCAL_PROTECT_FLAG", 3}},
    {57, {"RADIO_LOCAL_GET_FLAG_BACK", 5}},
    {58, {"RADIO_LOCAL_PROTECT_FLAGCARRIER", 4}},
    {59, {"RADIO_ARTILLERY_SUPPORT", 12}},
};

// Indexed by id - 29; a null key marks an id without an entry.
constexpr std::array<LocalRadioEntry, LocalCount> LocalRows = {{
    {"RADIO_LOCAL_DEFENDING", 0, -1},         // 29
    {"RADIO_LOCAL_ATTACKING", 1, -1},         // 30
    {"RADIO_LOCAL_ROGER", 3, 5},              // 31
    {"RADIO_LOCAL_NEGATIVE", 2, 6},           // 32
    {nullptr, 0, -1},                         // 33
    {nullptr, 0, -1},                         // 34
    {nullptr, 0, -1},                         // 35
    {"RADIO_LOCAL_WAIT", 4, 0},               // 36
    {"RADIO_LOCAL_FIRE", 19, -1},             // 37
    {"RADIO_LOCAL_HOLD_FIRE", 18, 0},         // 38
    {"RADIO_LOCAL_FIRE_IN_HOLE", 9, 3},       // 39
    {"RADIO_LOCAL_MEDIC", 20, 2},             // 40
    {"RADIO_LOCAL_TAKE_COVER", 10, -1},       // 41
    {"RADIO_LOCAL_BAIL_OUT", 12, -1},         // 42
    {"RADIO_LOCAL_COVER_ME", 14, -1},         // 43
    {"RADIO_LOCAL_HOLD_POSITION", 15, 4},     // 44
    {"RADIO_LOCAL_GO_FOR_ENEMY_FLAG", 16, -1}, // 45
    {"RADIO_LOCAL_FALL_BACK", 17, -1},        // 46
    {"RADIO_LOCAL_STICK_TOGETHER", 7, -1},    // 47
    {"RADIO_LOCAL_FOLLOW_ME", 6, 1},          // 48
    {"RADIO_LOCAL_GO", 5, -1},                // 49
    {nullptr, 0, -1},                         // 50
    {"RADIO_LOCAL_GET_IN", 8, -1},            // 51
    {"RADIO_LOCAL_CHECK_YOUR_SIX", 11, -1},   // 52
    {"RADIO_LOCAL_ABANDON_SHIP", 13, -1},     // 53
    {"RADIO_LOCAL_NEED_REPAIRS", 21, -1},     // 54
}};

using ShapeTable = std::array<const char*, LocalCount>;

// Rows by id 29 .. 54; 33, 34, 35 and 50 are empty.
constexpr ShapeTable Voice0 = {"i_eoimie", "iei", "eoie", "eie", "", "", "", "eie", "IEO",
                               "O;ieo", "IE-OEIOOOOO;-", "MIMI", "IOMOE", "IEIO", "IOE", "OE-I-OMIE",
                               "oeomIE", "OEI", "ieoi", "EOME", "EMO-EMO;EMO", "", "ieoi", "IOMOE",
                               "IEIO", "MIMI"};
constexpr ShapeTable Voice1 = {"ieoimie", "ie_ie_", "oie", "o", "", "", "", "ie", "IEO",
                               "O;ieo", "IEOEIOOOOO;-", "MIMI", "IMOE", "IEO", "oe", "oeiOMIE",
                               "oemie", "OEI", "ie_eoei", "EOME", "eo", "", "im_eoieoe", "IEOEO;-IMOE",
                               "IEO", "MIMI"};
constexpr ShapeTable Voice2 = {"ieo_oime", "ieo;io", "ei", "ie", "", "", "", "oeI", "iEO",
                               "EMIEO", "IEOEIO", "MIMI", "OEIEI", "EIMEIOEO", "IEOE", "oeieMIo",
                               "imeieoe", "ioE", "ieo;miE", "EIMO", "eiO", "", "ieoi", "IOMOE",
                               "IEIO", "MIMI"};
constexpr ShapeTable Voice3 = {"ieoi;mio-e", "iEI", "Oie", "ei", "", "", "", "EI__ieiooe;_", "IO--IO",
                               "OMEIE", "IEO;-OEIO", "Eim_;i_om_iioie_", "IEMIO", "IOEI", "IEOE",
                               "oeioMIE", "Omi_eimin", "IEOEE-", "IE-EOEIEII-", "EOME", "ei_EO", "",
                               "EOIOE", "IOE", "IOEI", "MIMI"};
constexpr ShapeTable Voice4 = {"ie;OOemi", "oeOOIEIEM-", "oe", "ei", "", "", "", "EI", "IMO",
                               "EI", "IEO;OI", "EMI", "IEO", "ieO", "imO", "IMOEI",
                               "IEO;OEI", "IEO", "IE-I", "IEOE", "EOI", "", "IE-I", "IEO-",
                               "ieO-", "EMI-"};

std::string shapesOf(const ShapeTable& table, i32 id)
{
    // The range test must come first: a lower id would wrap to a huge index in the cast. Ids
    // without shapes hold an empty string rather than null, because building a std::string from a
    // null pointer is undefined; a table with too few rows would end in nulls.
    if (id < FirstLocal || id > LastLocal) return {};
    return table[std::size_t(id - FirstLocal)];
}
} // namespace

const TeamRadioEntry* teamRadioEntry(i32 id)
{
    for (const TeamRow& row : TeamRows)
        if (row.id == id) return &row.entry;
    return nullptr;
}

const LocalRadioEntry* localRadioEntry(i32 id)
{
    if (id < FirstLocal || id > LastLocal) return nullptr;
    const LocalRadioEntry& e = LocalRows[std::size_t(id - FirstLocal)];
    // Id 33 lands on index 4, whose null key makes it as absent as an id outside the range.
    return e.key ? &e : nullptr;
}

std::string mouthShapesVoice0(i32 id)
{
    return shapesOf(Voice0, id);
}

std::string mouthShapesVoice1(i32 id)
{
    return shapesOf(Voice1, id);
}

std::string mouthShapesVoice2(i32 id)
{
    return shapesOf(Voice2, id);
}

std::string mouthShapesVoice3(i32 id)
{
    return shapesOf(Voice3, id);
}

std::string mouthShapesVoice4(i32 id)
{
    return shapesOf(Voice4, id);
}

std::string getRadioMouthShapes(i32 voice, i32 id)
{
    switch (voice)
    {
    case 0: return mouthShapesVoice0(id);
    case 1: return mouthShapesVoice1(id);
    case 2: return mouthShapesVoice2(id);
    case 3: return mouthShapesVoice3(id);
    case 4: return mouthShapesVoice4(id);
    default: return {};
    }
}

bool isTeamRadioMessage(i32 id)
{
    return id <= RMControlPoint7 || id == RMControlPointAuto || (id >= RMGoForEnemyFlag && id <= RMArtillerySupport);
}

// Returns 0 for no message. Pages 2, 3, 6 and 7 add a fixed offset without a check, so k has to be
// 1 to 7: key 8 on page 2 would give 15, the first id of page 3.
i32 radioMessageForKey(i32 page, i32 k, i32 gameMode, i32 numberOfControlPoints)
{
    switch (page)
    {
    case 1: return k == 1 ? RMRoger : k == 2 ? RMNegative : 0;
    case 2: return k + 7;
    case 3: return k + 14;
    case 4:
        if (gameMode == 1)
        {
            if (k == 4) return RMControlPointAuto;
            // Key 4 is taken by RMControlPointAuto, so the later keys shift down by one: key 3
            // gives 24 and key 5 gives 25. Ids past the given number of control points become 0.
            const i32 id = k < 4 ? k + 21 : k + 20;
            return id < RMControlPoint1 + numberOfControlPoints ? id : 0;
        }
        if (gameMode == 2) return k >= 4 ? k + 51 : 0;
        return 0;
    case 5:
    {
        // Key 3 gives 29, the first id of the local table; the bounds turn whatever lies outside
        // them into 0.
        const i32 id = k + 26;
        return id >= RMLocalDefending && id <= RMLocalNegative ? id : 0;
    }
    case 6: return k + 35;
    case 7: return k + 42;
    default: return 0;
    }
}

// Category 0 is a closed menu, 8 the level above the pages, any other value an open page. Keys 2
// and 3 open page 2, return 3 + 7 = 10 and close the menu, since directOpen is set; keys 8, 2 and
// 3 return the same 10 but go back to category 8. onPage tells a key used on a page from one that
// only moved through the menu, as both can return 0.
i32 pressRadioMenuKey(RadioMenuState& menu, i32 key, i32 gameMode, i32 numberOfControlPoints, bool& onPage)
{
    onPage = false;
    if (menu.category == 0)
    {
        menu.category = key;
        menu.directOpen = key != 8;
        return 0;
    }
    if (menu.category == 8)
    {
        menu.category = key == 8 ? 0 : key;
        menu.directOpen = key == 8;
        return 0;
    }
    onPage = true;
    const i32 chosen = key == 8 ? 0 : radioMessageForKey(menu.category, key, gameMode, numberOfControlPoints);
    menu.category = menu.directOpen ? 0 : 8;
    return chosen;
}

bool RadioRateLimit::admit()
{
    // Refuses only when the burst is used up and the last try is recent. A refusal restarts the
    // pause too, so trying again without waiting stays blocked.
    if (count > Burst - 1 && clock - lastTime < Pause)
    {
        lastTime = clock;
        return false;
    }
    ++count;
    lastTime = clock;
    return true;
}

void RadioRateLimit::advance(f32 frameTime)
{
    clock += frameTime;
    // Once the quiet has lasted longer than Pause, one admission is given back per call, not per
    // Pause, whatever the frame time.
    if (clock - lastTime > Pause) --count;
    if (count <= 0)
    {
        count = 0;
        // Restarting the idle clock keeps it from growing without end. lastTime may then lie ahead
        // of it until the next admit writes it anew.
        clock = 0.0f;
    }
}
} // namespace kv::ui::hud
