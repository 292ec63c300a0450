// The profiler's report files through the file manager: "Profile%02d.txt" and the named
// reports are looked for and written in the per-user folder (the install's copy when there is
// none), as everything the program writes. Installed by the io core module's start-up; before
// the file manager exists the profiler uses the local files.
//
//   installProfilerFiles();     // io start-up
//   uninstallProfilerFiles();   // io shutdown
#pragma once

namespace vesk::tyr3::io
{
void installProfilerFiles();
void uninstallProfilerFiles();
} // namespace vesk::tyr3::io
