// ZIP archives: the handler "vesk.tyr3.io.ArchiveHandler.ZIP" opens archives in the ZIP
// format (stored and deflated entries, no encryption) as read-only file systems. The
// central directory is read at open; opening an entry inflates or copies it whole into a
// memory stream, checked against its sizes and CRC, so the stream handed out does not
// depend on the archive. Names are looked up with '/' or '\' and without regard to case;
// entries whose names would leave the archive's folder ("..", a leading separator, ':') are
// left out with a log line. An entry that claims more than zipEntrySizeLimit() bytes, or
// another compression than stored or deflated, is refused before anything is allocated.
//
// The start-up adds only the flat handler to the file manager; code that wants ZIP files
// mounted adds this one:
//
//   ArchiveHandler* zip = classRegistry().create<ArchiveHandler>(ZipArchiveHandlerClassId);
//   fileManager()->addArchiveHandler(zip); zip->release();
#pragma once

#include "io/Archive.h"

namespace vesk::tyr3::io
{
constexpr u32 ZipArchiveHandlerClassId = 0xffb1a6fa;

// The ZIP handler constructed directly (tools and the fuzz targets).
ArchiveHandler* makeZipArchiveHandler();

// The largest size an entry may claim (the setting FileManager.maxZipEntrySize).
constexpr u32 DefaultZipEntrySizeLimit = 256u << 20;
u32 zipEntrySizeLimit();
void setZipEntrySizeLimit(u32 bytes);
} // namespace vesk::tyr3::io
