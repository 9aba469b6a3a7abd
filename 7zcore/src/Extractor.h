// Extraction and testing of a whole archive: folders decoded in order (or from both ends at
// once on two lanes), files written as their bytes are decoded, every CRC checked.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveReader.h"
#include "ByteSource.h"
#include "FileSystem.h"
#include "Progress.h"
#include "Status.h"
#include "StopSignal.h"

namespace vx7z {

struct CExtractOptions {
  // The memory budget covers the header, the bookkeeping per entry and the decoders.
  CReadLimits limits;
  ProgressFn onProgress;  // may be empty; called from one thread at a time
  // May be empty; asked between blocks of work on every thread. Once it says yes, the
  // extraction stops within a block of each thread's work and returns "cancelled".
  CancelFn isCancelled;
  // CRC and writes on a thread of their own, and decoders that feed a filter on another.
  bool helperThreads = true;
  // Folders decoded at once (at most two): 0 decides by the machine's cores. With one, or
  // without helper threads, folders are decoded strictly in order.
  unsigned folderLanes = 0;
};

// What the archive's headers say, known as soon as they are read (also after a later failure).
struct CArchiveSummary {
  bool known = false;         // the headers were read
  uint64_t totalUnpacked = 0; // bytes of the entries with data
  uint64_t fileCount = 0;     // entries with data
  uint64_t folderCount = 0;   // entries that are folders
};

// With fs == nullptr the archive is only tested: decoded and checked, nothing written.
// Never throws: running out of memory and threads that fail to start are results.
Status ExtractArchive(IInFile& archive, IFileSystem* fs, const CExtractOptions& options,
                      CArchiveSummary* summary = nullptr);

// Reads the headers only, and checks that every folder uses methods we decode.
Status QueryArchive(IInFile& archive, const CReadLimits& limits, CArchiveSummary& summary);

// Sum of the sizes of the entries with data: the progress total.
uint64_t TotalUnpackedSize(const CArchiveDb& db);

}  // namespace vx7z
