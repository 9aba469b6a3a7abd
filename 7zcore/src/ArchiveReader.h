// Reads and checks the 7z signature header and the (possibly encoded) archive header.
#pragma once

#include <cstdint>

#include "ArchiveDb.h"
#include "ByteSource.h"
#include "Status.h"
#include "StopSignal.h"

namespace vx7z {

// The default memory budget: what a 32-bit process can spare of its 2 GiB of address space
// beside the program using the library (and still find in one piece for a window).
constexpr uint64_t kDefaultMemoryLimit = sizeof(void*) >= 8 ? (1536ull << 20) : (384ull << 20);

struct CReadLimits {
  uint64_t maxHeaderSize = 64u << 20;  // raw or decoded header bytes we accept
  // Everything an archive may cost: header bytes and structures, bookkeeping, decoders.
  uint64_t memoryLimit = kDefaultMemoryLimit;
  size_t maxPiece = SIZE_MAX;          // largest single read from the archive (tests use small ones)
  uint64_t parallelMinUnpack = 8u << 20;  // smallest LZMA2 stream worth splitting over threads
};

// Reads the headers into db, charging every structure to the memory budget (db.memoryCost says
// how much stays charged). stop, when given, is asked while an encoded header is decoded.
Status ReadArchive(IInFile& file, const CReadLimits& limits, CArchiveDb& db, CStopSignal* stop = nullptr);

// Human-readable name of a coder method ("LZMA2", "BCJ2", ...).
std::string MethodName(uint64_t id);

}  // namespace vx7z
