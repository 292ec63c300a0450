// ZIP archives: the handler "vesk.tyr3.io.ArchiveHandler.ZIP" opens archives in the ZIP
// format (stored and deflated entries, no encryption) as read-only file systems. The
// central directory is read at open; opening an entry inflates or copies it whole into a
// memory stream, checked against its sizes and CRC, so the stream handed out does not
// depend on the archive. Names are looked up with '/' or '\' and without regard to case.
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
} // namespace vesk::tyr3::io
