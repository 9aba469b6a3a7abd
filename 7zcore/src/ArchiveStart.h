// Where the 7z archive begins in its file: at the start, or, for a self-extractor, after the
// image of the executable it was appended to (a PE or ELF file). The signature is looked for
// from the end of the image on, within kSelfExtractorSearch bytes, and only a signature header
// whose CRC holds and whose header lies inside the file is taken.
#pragma once

#include <cstdint>

#include "ByteSource.h"
#include "Status.h"

namespace vx7z {

// How far after the executable's image the archive may start. What lies between the two in
// practice is padding to the file alignment (at most 64 KiB) and an Authenticode signature
// (a few KiB to some tens): 1 MiB covers both with room to spare, and bounds what is read of
// an executable that carries no archive at all.
constexpr uint64_t kSelfExtractorSearch = 1u << 20;

// The offset of the archive's signature header. Files that start with the signature give 0;
// a PE or ELF file gives where the appended archive begins; anything else is "not a 7z
// archive". checkCrc is false only when fuzzing (the container's CRCs are skipped there).
Status LocateArchive(IInFile& file, bool checkCrc, uint64_t& start);

}  // namespace vx7z
