// The plan interpreter: a table from (statement type, level of detail) to the interpreter
// entry that runs the type at that level, and per level a mask of the types that may run at
// all. A type allowed without an entry runs through the statement's own execute; a type not
// allowed at the bot's level fails (ok false, finished true). The AI settings hold one
// interpreter per vehicle type, filled from the AI scripts:
//
//   interpreter.addEntry(BLLFull, tankMoveTo);      // also serves medium and light
//   interpreter.addEntry(BLLMedium, moveToMedium);   // fails: medium holds tankMoveTo
//   interpreter.allowType(BAPSTSerial, BLLFull);     // flow nodes run themselves
//   interpreter.execute(root, bot, &ok, &finished);
//
// The interpreter does not own its entries (the AI registry does).
#pragma once

#include "AIInterfaces/AiEnumerations.h"
#include "AIInterfaces/IBAPInterpreter.h"
#include "foundation/Types.h"

#include <array>
#include <vector>

namespace vesk::tyr3::ai
{
class BAPInterpreterEntry;

class BAPInterpreter : public IBAPInterpreter
{
public:
    // rowCount statement types, from 0; nothing bound and nothing allowed.
    explicit BAPInterpreter(i32 rowCount);
    ~BAPInterpreter() override = default;

    bool execute(BAPStatement* statement, IBot* bot, bool* ok, bool* finished) override;

    // Binds the entry for its type at level and the levels below it up to the first that
    // holds an entry of its own; false when the type has no row, the level is not 0..2 or
    // the slot is taken.
    bool addEntry(i32 level, BAPInterpreterEntry* entry);
    bool addEntry(BAPInterpreterEntry* entry) { return addEntry(BLLFull, entry); }
    // Clears the entry from level and every lower level that holds this very entry.
    bool removeEntry(i32 level, BAPInterpreterEntry* entry);
    // Lets the type run without an entry at level and the lower levels up to the first that
    // holds an entry; false when the level's own slot holds one.
    bool allowType(BAPStatementType type, i32 level);

    i32 getRowCount() const { return rowCount; }
    // The allowed mask of a level; 0 for a level outside 0..2.
    u32 getAllowedTypes(i32 level) const;
    // The entry bound for the type at the level; null when none (or out of range).
    BAPInterpreterEntry* getEntry(BAPStatementType type, i32 level) const;

private:
    bool hasRow(i32 type) const { return type >= 0 && type < rowCount; }
    static bool isLevel(i32 level) { return level >= 0 && level < i32(BotLodLevelCount); }

    i32 rowCount;
    std::array<u32, BotLodLevelCount> allowedTypes{};
    std::vector<std::array<BAPInterpreterEntry*, BotLodLevelCount>> entries;
};
} // namespace vesk::tyr3::ai
