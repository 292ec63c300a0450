// Loading progress: the one process-wide counter of what the file layer does while a level
// loads (bytes read, files opened, existence checks, the file being opened), turned into a
// percentage against the bytes the same load needed last time.
//
// The file systems feed it (addBytesRead, addOpen, addExistenceCheck, setCurrentFile); the
// level loader sets the expected bytes and the redraw callback, then calls finish and reset.
//
//   LoadCounter& c = LoadCounter::instance();
//   c.expectedBytes = previousBytes; c.redrawCallback = &drawLoadingScreen;
//   ... load ...; LoadCounter::finish(); save(c.byteCount); LoadCounter::reset();
#pragma once

#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3
{
class LoadCounter
{
public:
    using RedrawCallback = void (*)();

    RedrawCallback redrawCallback = nullptr; // set only while a loading screen shows
    std::string currentFile;
    f32 loadStartTime = 0.0f;
    u32 byteCount = 0;
    u32 expectedBytes = 0; // 0: no figure for this load
    u32 openCount = 0;
    u32 existenceCheckCount = 0;
    bool outputFlag = false;

    // The instance, made at static initialisation.
    static LoadCounter& instance();

    // Counts and percentage back to zero; callback, file name and start time stay.
    static void reset();
    // 0 to 100; creeps in steps of 4 when no expected bytes are known.
    static f32 getPercent();
    // Stores the name, only while a redraw callback is set.
    static void setCurrentFile(const std::string& fileName);
    // Shows the progress full: with a callback, five redraws with a pause after each.
    // The callback is cleared in any case.
    static void finish();

    // Fed by the file layer.
    static void addBytesRead(u32 bytes);
    static void addOpen();
    static void addExistenceCheck();

    // Pause after each of finish's redraws, in milliseconds (100).
    static void setFinishPause(u32 milliseconds);
    static bool isFinished();
};
} // namespace vesk::tyr3
