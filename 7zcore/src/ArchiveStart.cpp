#include "ArchiveStart.h"

#include <algorithm>
#include <cstring>

#include "Crc32.h"

namespace vx7z {
namespace {

const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kSignatureHeaderSize = 32;
constexpr unsigned kMaxPeSections = 96;            // the most the PE format allows
constexpr uint32_t kPeSectionHeaderSize = 40;
constexpr uint32_t kPeSymbolSize = 18;
constexpr uint64_t kMaxElfEntrySize = 256;         // entries are 32 to 64 bytes
constexpr size_t kElfReadSize = 4096;
constexpr uint32_t kElfSectionNoBits = 8;          // SHT_NOBITS: occupies no file space

Status NotAnArchive(const char* why) { return Status::Corrupt(std::string("not a 7z archive: ") + why); }

// Reads exactly n bytes at offset, or says the executable's headers point outside the file.
Status ReadInside(IInFile& file, uint64_t offset, void* buffer, size_t n) {
  if (offset > file.Size() || n > file.Size() - offset) return NotAnArchive("an executable whose headers point past its end");
  return file.ReadAt(offset, buffer, n);
}

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Fields of an ELF file in its own byte order.
struct CElfFields {
  bool bigEndian;
  uint64_t Get(const uint8_t* p, unsigned bytes) const {
    uint64_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v |= uint64_t(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
    return v;
  }
};

// The end of a PE file's image: its headers and every section's raw data. The COFF symbols and
// their strings, which unstripped builds keep after the sections, only widen the search
// (symbolsEnd): the loader ignores their pointer, so a stale one must not hide the archive.
Status PeImageEnd(IInFile& file, uint64_t& end, uint64_t& symbolsEnd) {
  uint8_t dos[64];
  VX7Z_TRY(ReadInside(file, 0, dos, sizeof dos));
  const uint64_t peOffset = Le32(dos + 0x3C);
  uint8_t pe[24];
  VX7Z_TRY(ReadInside(file, peOffset, pe, sizeof pe));
  if (std::memcmp(pe, "PE\0\0", 4) != 0) return NotAnArchive("an MZ file without a PE header");
  const unsigned sections = Le16(pe + 6);
  const uint64_t symbols = Le32(pe + 12), symbolCount = Le32(pe + 16);
  const unsigned optionalSize = Le16(pe + 20);
  if (sections > kMaxPeSections) return NotAnArchive("a PE file with too many sections");
  uint8_t optional[64];
  if (optionalSize < sizeof optional) return NotAnArchive("a PE file without an optional header");
  VX7Z_TRY(ReadInside(file, peOffset + sizeof pe, optional, sizeof optional));
  end = Le32(optional + 60);  // SizeOfHeaders
  const uint64_t table = peOffset + sizeof pe + optionalSize;
  uint8_t headers[kMaxPeSections * kPeSectionHeaderSize];
  if (sections) VX7Z_TRY(ReadInside(file, table, headers, sections * kPeSectionHeaderSize));
  for (unsigned s = 0; s < sections; ++s) {
    const uint8_t* h = headers + s * kPeSectionHeaderSize;
    const uint64_t rawSize = Le32(h + 16), rawOffset = Le32(h + 20);
    if (rawSize) end = std::max(end, rawOffset + rawSize);
  }
  symbolsEnd = end;
  const uint64_t strings = symbols + symbolCount * kPeSymbolSize;
  uint8_t length[4];
  if (symbols != 0 && strings <= file.Size() && sizeof length <= file.Size() - strings) {
    VX7Z_TRY(file.ReadAt(strings, length, sizeof length));
    if (Le32(length) <= file.Size() - strings) symbolsEnd = std::max(end, strings + Le32(length));
  }
  return Status::Ok();
}

// The end of an ELF file's image: its header, program and section header tables, and every
// segment and section that takes space in the file.
Status ElfImageEnd(IInFile& file, uint64_t& end) {
  uint8_t h[64];
  VX7Z_TRY(ReadInside(file, 0, h, 52));
  const bool wide = h[4] == 2;
  if ((h[4] != 1 && h[4] != 2) || (h[5] != 1 && h[5] != 2)) return NotAnArchive("an ELF file of unknown class");
  if (wide) VX7Z_TRY(ReadInside(file, 0, h, 64));
  const CElfFields e{h[5] == 2};
  const unsigned word = wide ? 8 : 4;
  const uint64_t phOffset = e.Get(h + (wide ? 0x20 : 0x1C), word);
  const uint64_t shOffset = e.Get(h + (wide ? 0x28 : 0x20), word);
  const uint8_t* counts = h + (wide ? 0x34 : 0x28);  // ehsize, phentsize, phnum, shentsize, shnum
  const uint64_t headerSize = e.Get(counts, 2), phSize = e.Get(counts + 2, 2), phCount = e.Get(counts + 4, 2);
  const uint64_t shSize = e.Get(counts + 6, 2), shCount = e.Get(counts + 8, 2);
  end = headerSize;
  // Where a segment's or section's offset and file size sit in its table entry.
  const unsigned phFields[2] = {wide ? 8u : 4u, wide ? 32u : 16u};
  const unsigned shFields[2] = {wide ? 24u : 16u, wide ? 32u : 20u};
  struct Table {
    uint64_t offset, entrySize, count;
    const unsigned* fields;
    bool sections;
  };
  for (const Table& t : {Table{phOffset, phSize, phCount, phFields, false}, Table{shOffset, shSize, shCount, shFields, true}}) {
    if (t.count == 0) continue;
    if (t.entrySize < t.fields[1] + word || t.entrySize > kMaxElfEntrySize)
      return NotAnArchive("an ELF file with odd header tables");
    // Read through a buffer on the stack, a few entries at a time: nothing here is allocated.
    uint8_t buffer[kElfReadSize];
    const uint64_t perRead = kElfReadSize / t.entrySize;
    for (uint64_t first = 0; first < t.count; first += perRead) {
      const uint64_t n = std::min(perRead, t.count - first);
      VX7Z_TRY(ReadInside(file, t.offset + first * t.entrySize, buffer, size_t(n * t.entrySize)));
      for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* entry = buffer + i * t.entrySize;
        if (t.sections && e.Get(entry + 4, 4) == kElfSectionNoBits) continue;
        const uint64_t offset = e.Get(entry + t.fields[0], word), size = e.Get(entry + t.fields[1], word);
        if (size && offset <= file.Size() && size <= file.Size() - offset) end = std::max(end, offset + size);
      }
    }
    end = std::max(end, t.offset + t.entrySize * t.count);
  }
  return Status::Ok();
}

// A signature header at `at` that is whole: its CRC holds and its header lies in the file.
bool SignatureHeaderHolds(const uint8_t* p, uint64_t at, uint64_t fileSize, bool checkCrc) {
  if (std::memcmp(p, kSignature, sizeof kSignature) != 0 || p[6] != 0) return false;
  if (checkCrc && Crc32(p + 12, 20) != Le32(p + 8)) return false;
  const uint64_t offset = uint64_t(Le32(p + 12)) | uint64_t(Le32(p + 16)) << 32;
  const uint64_t size = uint64_t(Le32(p + 20)) | uint64_t(Le32(p + 24)) << 32;
  const uint64_t avail = fileSize - at - kSignatureHeaderSize;
  return offset <= avail && size <= avail - offset;
}

}  // namespace

Status LocateArchive(IInFile& file, bool checkCrc, uint64_t& start) {
  start = 0;
  const uint64_t fileSize = file.Size();
  if (fileSize < kSignatureHeaderSize) return NotAnArchive("shorter than its signature header");
  uint8_t head[kSignatureHeaderSize];
  VX7Z_TRY(file.ReadAt(0, head, sizeof head));
  if (std::memcmp(head, kSignature, sizeof kSignature) == 0) return Status::Ok();

  uint64_t imageEnd = 0, searchFrom = 0;
  if (head[0] == 'M' && head[1] == 'Z') {
    VX7Z_TRY(PeImageEnd(file, searchFrom, imageEnd));
  } else if (std::memcmp(head, "\x7F" "ELF", 4) == 0) {
    VX7Z_TRY(ElfImageEnd(file, imageEnd));
    searchFrom = imageEnd;
  } else {
    return NotAnArchive("bad signature");
  }
  if (searchFrom > fileSize - kSignatureHeaderSize) return NotAnArchive("an executable with no archive after it");

  // Candidates from the end of the image to the bound, read in pieces that overlap by the
  // size of a signature header.
  const uint64_t last = std::min(fileSize - kSignatureHeaderSize, imageEnd + kSelfExtractorSearch);
  // On the stack: the search runs before the archive's memory budget exists.
  constexpr size_t kPiece = 1 << 12;
  uint8_t buffer[kPiece + kSignatureHeaderSize];
  for (uint64_t pos = searchFrom; pos <= last; pos += kPiece) {
    const size_t n = size_t(std::min<uint64_t>(kPiece + kSignatureHeaderSize, fileSize - pos));
    VX7Z_TRY(file.ReadAt(pos, buffer, n));
    for (size_t i = 0; i + kSignatureHeaderSize <= n && pos + i <= last; ++i) {
      if (buffer[i] != kSignature[0]) continue;
      if (SignatureHeaderHolds(buffer + i, pos + i, fileSize, checkCrc)) {
        start = pos + i;
        return Status::Ok();
      }
    }
  }
  return NotAnArchive("no archive within 1 MiB after the executable's image");
}

}  // namespace vx7z
