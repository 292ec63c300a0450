/*
 * Translates the script words for devices, axes, buttons and keys into numbers, using two tables
 * and two numbered patterns. The known functions do the matching for two sides: the console
 * readers, which log an unknown word, substitute a default and raise a shared flag, and the
 * FromName functions, which return the default quietly. A console method must call
 * takeUnknownInputWords to learn that one of its words was replaced.
 */
#include "input/InputVocabulary.h"

#include "console/ConsoleTypes.h"
#include "foundation/Log.h"

#include <cstring>

namespace vesk::tyr3::io
{
namespace
{
struct InputWord
{
    const char* name;
    u32 value;
};

// Each device has one bit, so flags can be combined. Controller n has the value 4 shifted left by
// n, for example 4 << 7 = 512 for IDFGameController_7.
constexpr InputWord deviceFlagWords[] = {
    {"IDFNone", 0},
    {"IDFMouse", 1},
    {"IDFKeyboard", 2},
    {"IDFGameController_0", 4},
    {"IDFGameController_1", 8},
    {"IDFGameController_2", 16},
    {"IDFGameController_3", 32},
    {"IDFGameController_4", 64},
    {"IDFGameController_5", 128},
    {"IDFGameController_6", 256},
    {"IDFGameController_7", 512},
    {"IDFAll", 0xFFFFFFFFu},
};

// The keyboard's scan codes; the function keys have a second, lower-case name.
constexpr InputWord keyWords[] = {
    {"IDKey_Escape", 1},
    {"IDKey_1", 2},
    {"IDKey_2", 3},
    {"IDKey_3", 4},
    {"IDKey_4", 5},
    {"IDKey_5", 6},
    {"IDKey_6", 7},
    {"IDKey_7", 8},
    {"IDKey_8", 9},
    {"IDKey_9", 10},
    {"IDKey_0", 11},
    {"IDKey_Minus", 12},
    {"IDKey_Equals", 13},
    {"IDKey_Backspace", 14},
    {"IDKey_Tab", 15},
    {"IDKey_Q", 16},
    {"IDKey_W", 17},
    {"IDKey_E", 18},
    {"IDKey_R", 19},
    {"IDKey_T", 20},
    {"IDKey_Y", 21},
    {"IDKey_U", 22},
    {"IDKey_I", 23},
    {"IDKey_O", 24},
    {"IDKey_P", 25},
    {"IDKey_LeftBracket", 26},
    {"IDKey_RightBracket", 27},
    {"IDKey_Enter", 28},
    {"IDKey_LeftCtrl", 29},
    {"IDKey_A", 30},
    {"IDKey_S", 31},
    {"IDKey_D", 32},
    {"IDKey_F", 33},
    {"IDKey_G", 34},
    {"IDKey_H", 35},
    {"IDKey_J", 36},
    {"IDKey_K", 37},
    {"IDKey_L", 38},
    {"IDKey_Semicolon", 39},
    {"IDKey_Apostrophe", 40},
    {"IDKey_Grave", 41},
    {"IDKey_LeftShift", 42},
    {"IDKey_Backslash", 43},
    {"IDKey_Z", 44},
    {"IDKey_X", 45},
    {"IDKey_C", 46},
    {"IDKey_V", 47},
    {"IDKey_B", 48},
    {"IDKey_N", 49},
    {"IDKey_M", 50},
    {"IDKey_Comma", 51},
    {"IDKey_Period", 52},
    {"IDKey_Slash", 53},
    {"IDKey_RightShift", 54},
    {"IDKey_Multiply", 55},
    {"IDKey_LeftAlt", 56},
    {"IDKey_Space", 57},
    {"IDKey_Capital", 58},
    {"IDKey_F1", 59},
    {"IDKey_F2", 60},
    {"IDKey_F3", 61},
    {"IDKey_F4", 62},
    {"IDKey_F5", 63},
    {"IDKey_F6", 64},
    {"IDKey_F7", 65},
    {"IDKey_F8", 66},
    {"IDKey_F9", 67},
    {"IDKey_F10", 68},
    {"IDKey_f1", 59},
    {"IDKey_f2", 60},
    {"IDKey_f3", 61},
    {"IDKey_f4", 62},
    {"IDKey_f5", 63},
    {"IDKey_f6", 64},
    {"IDKey_f7", 65},
    {"IDKey_f8", 66},
    {"IDKey_f9", 67},
    {"IDKey_f10", 68},
    {"IDKey_Numlock", 69},
    {"IDKey_ScrollLock", 70},
    {"IDKey_Numpad7", 71},
    {"IDKey_Numpad8", 72},
    {"IDKey_Numpad9", 73},
    {"IDKey_Subtract", 74},
    {"IDKey_Numpad4", 75},
    {"IDKey_Numpad5", 76},
    {"IDKey_Numpad6", 77},
    {"IDKey_Add", 78},
    {"IDKey_Numpad1", 79},
    {"IDKey_Numpad2", 80},
    {"IDKey_Numpad3", 81},
    {"IDKey_Numpad0", 82},
    {"IDKey_Decimal", 83},
    {"IDKey_OEM_102", 86},
    {"IDKey_F11", 87},
    {"IDKey_F12", 88},
    {"IDKey_F13", 100},
    {"IDKey_F14", 101},
    {"IDKey_F15", 102},
    {"IDKey_f11", 87},
    {"IDKey_f12", 88},
    {"IDKey_f13", 100},
    {"IDKey_f14", 101},
    {"IDKey_f15", 102},
    {"IDKey_Kana", 112},
    {"IDKey_Convert", 121},
    {"IDKey_NoConvert", 123},
    {"IDKey_Yen", 125},
    {"IDKey_NumpadEquals", 141},
    {"IDKey_PrevTrack", 144},
    {"IDKey_At", 145},
    {"IDKey_Colon", 146},
    {"IDKey_Underline", 147},
    {"IDKey_Kanji", 148},
    {"IDKey_Stop", 149},
    {"IDKey_Ax", 150},
    {"IDKey_Unlabeled", 151},
    {"IDKey_NextTrack", 153},
    {"IDKey_NumpadEnter", 156},
    {"IDKey_RightCtrl", 157},
    {"IDKey_Mute", 160},
    {"IDKey_Calculator", 161},
    {"IDKey_PlayPause", 162},
    {"IDKey_MediaStop", 164},
    {"IDKey_VolumeDown", 174},
    {"IDKey_VolumeUp", 176},
    {"IDKey_WebHome", 178},
    {"IDKey_NumpadComma", 179},
    {"IDKey_Divide", 181},
    {"IDKey_PrintScreen", 183},
    {"IDKey_RightAlt", 184},
    {"IDKey_Home", 199},
    {"IDKey_ArrowUp", 200},
    {"IDKey_PageUp", 201},
    {"IDKey_ArrowLeft", 203},
    {"IDKey_ArrowRight", 205},
    {"IDKey_End", 207},
    {"IDKey_ArrowDown", 208},
    {"IDKey_PageDown", 209},
    {"IDKey_Insert", 210},
    {"IDKey_Delete", 211},
    {"IDKey_LeftWin", 219},
    {"IDKey_RightWin", 220},
    {"IDKey_AppMenu", 221},
    {"IDKey_Power", 222},
    {"IDKey_Sleep", 223},
    {"IDKey_Wake", 227},
    {"IDKey_WebSearch", 229},
    {"IDKey_WebFavorites", 230},
    {"IDKey_WebRefresh", 231},
    {"IDKey_WebStop", 232},
    {"IDKey_WebForward", 233},
    {"IDKey_WebBack", 234},
    {"IDKey_MyComputer", 235},
    {"IDKey_Mail", 236},
    {"IDKey_MediaSelect", 237},
    {"IDKey_Pause", 197},
    {"IDKey_Unknown", 255},
};
// Stops the build when a row is lost or added by accident; a deliberate change to the table must
// change this count.
static_assert(std::size(keyWords) == 158);

// Matches the whole word, case included, and stops at the first hit. On a miss value is left
// untouched, so callers supply the default.
template <std::size_t N> bool findInputWord(const InputWord (&table)[N], const std::string& word, u32& value)
{
    for (const InputWord& w : table)
    {
        if (word != w.name) continue;
        value = w.value;
        return true;
    }
    return false;
}

// "<prefix><n>" with n a decimal number of at most two digits below limit.
bool numberedWord(const std::string& word, const char* prefix, u32 limit, u32& value)
{
    const std::size_t length = std::strlen(prefix);
    // compare copes with a word shorter than the prefix, and only a word that begins with the
    // prefix reaches substr, whose start then lies within the word.
    if (word.compare(0, length, prefix) != 0) return false;
    const std::string digits = word.substr(length);
    // Refuses a leading zero, so each number has one spelling: IDAxis_7 is accepted and IDAxis_07
    // is not, while a lone 0 passes. Two digits at most keep n below 100, so the sum below cannot
    // overflow.
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return false;
    u32 n = 0;
    for (char c : digits)
    {
        if (c < '0' || c > '9') return false;
        n = n * 10 + u32(c - '0');
    }
    if (n >= limit) return false;
    value = n;
    return true;
}

// One flag serves all four readers. It stays set until takeUnknownInputWords clears it, so it
// covers every word read since the last such call.
bool unknownInputWordSeen = false;

// Console readers: a word that is no name gives the type's default; it is logged and
// remembered so that the member reading it can skip the line.
template <bool (*Known)(const std::string&, u32&), u32 Default>
bool readInputWord(const std::string& text, u32& value, const char* what)
{
    std::string word;
    readConsoleWord(text, word);
    if (Known(word, value)) return true;
    value = Default;
    unknownInputWordSeen = true;
    KV_LOG_AT(LogWarning) << "Unknown input " << what << " \"" << word << "\"";
    // Still true, so an unknown word does not count as a failed read; the member gets the default
    // and uses the flag to decide whether to skip.
    return true;
}
bool knownFlags(const std::string& word, u32& value)
{
    return findInputWord(deviceFlagWords, word, value);
}
// Axes run from 0 to 15; IDAxis_16 is unknown.
bool knownAxis(const std::string& word, u32& value)
{
    return numberedWord(word, "IDAxis_", 16, value);
}
bool knownButton(const std::string& word, u32& value)
{
    u32 bit = 0;
    if (!numberedWord(word, "IDButton_", 32, bit)) return false;
    // Turns the number into a mask: IDButton_3 gives 8 and IDButton_31 gives 0x80000000, which
    // needs the unsigned 1.
    value = u32(1) << bit;
    return true;
}
bool knownKey(const std::string& word, u32& value)
{
    return findInputWord(keyWords, word, value);
}
bool readDeviceFlags(const std::string& text, u32& value)
{
    return readInputWord<&knownFlags, IDFNone>(text, value, "device");
}
// The default 0 is also the value of IDAxis_0, so only the flag tells a misspelt axis apart.
bool readDeviceAxis(const std::string& text, u32& value)
{
    return readInputWord<&knownAxis, 0>(text, value, "axis");
}
// The default is an empty mask, which no IDButton_ word produces.
bool readDeviceButton(const std::string& text, u32& value)
{
    return readInputWord<&knownButton, 0>(text, value, "button");
}
// IDKey_Unknown is itself in the key table, so writing that word raises neither the flag nor a
// warning.
bool readDeviceKey(const std::string& text, u32& value)
{
    return readInputWord<&knownKey, IDKey_Unknown>(text, value, "key");
}
// All four types are written as a decimal number, not as a name.
void writeInputNumber(const u32& value, std::string& text)
{
    text = std::to_string(value);
}
} // namespace

// Neither logs nor raises the flag; IDFNone is the answer both for that word and for an unknown
// one.
u32 inputDeviceFlagsFromName(const std::string& word)
{
    u32 value = IDFNone;
    return knownFlags(word, value) ? value : IDFNone;
}

u32 inputDeviceAxisFromName(const std::string& word)
{
    u32 value = 0;
    return knownAxis(word, value) ? value : 0;
}

// Returns a mask, so zero can only mean an unknown word.
u32 inputDeviceButtonFromName(const std::string& word)
{
    u32 value = 0;
    return knownButton(word, value) ? value : 0;
}

u32 inputDeviceKeyFromName(const std::string& word)
{
    u32 value = IDKey_Unknown;
    return knownKey(word, value) ? value : IDKey_Unknown;
}

bool takeUnknownInputWords()
{
    const bool seen = unknownInputWordSeen;
    // Clearing on read limits a bad word to one call; asking twice gives false the second time.
    unknownInputWordSeen = false;
    return seen;
}

std::string inputDeviceKeyName(u32 key)
{
    // Searches in table order, so key 59 gives IDKey_F1 rather than the later IDKey_f1. A code
    // without a row, such as 84, gives an empty string.
    for (const InputWord& w : keyWords)
        if (w.value == key) return w.name;
    return {};
}

void registerInputConsoleTypes()
{
    // The first type stands for all four, which are registered together. Module shutdown removes
    // only the methods, so a second init finds the types in place and stops here.
    if (findConsoleType("InputDeviceFlags")) return;
    registerConsoleType<u32, &readDeviceFlags, &writeInputNumber>("InputDeviceFlags");
    registerConsoleType<u32, &readDeviceAxis, &writeInputNumber>("InputDeviceAxes");
    registerConsoleType<u32, &readDeviceButton, &writeInputNumber>("InputDeviceButtons");
    registerConsoleType<u32, &readDeviceKey, &writeInputNumber>("InputDeviceKeys");
}
} // namespace vesk::tyr3::io
