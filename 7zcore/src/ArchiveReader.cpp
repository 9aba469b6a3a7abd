/*
 * Parses a 7z archive's headers into a CArchiveDb. ReadArchive locates the archive (possibly after
 * an executable), checks the 32-byte signature header, reads the header bytes and hands them to
 * CHeaderParser. The parser reads through CByteReader, which bounds every read by its buffer. It
 * parses streams info (pack sizes, folders, substreams) before files info, which then gives each
 * entry with data the next substream's size and CRC. An encoded header is described by its own
 * streams info, decoded from folder 0 with CFolderDecoder, and parsed again as a plain header once
 * the structures that described it are discarded. Every structure kept in the database is first
 * charged to a CMemoryBudget, and the running total in memoryCost is what the encoded-header path
 * releases.
 */
#include "ArchiveReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ArchiveStart.h"
#include "Crc32.h"
#include "FolderDecoder.h"
#include "MemoryBudget.h"
#include "PathClean.h"
#include "Utf16.h"

namespace vx7z {
namespace {

// Property ids of the header.
enum : uint64_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
  kDummy = 0x19,
};

// Fuzzing builds skip the container's own CRCs (signature header, header, encoded header), so
// that mutated headers reach the parser. The CRCs of the files' data are still checked.
#if defined(VX7Z_FUZZING)
constexpr bool kCheckHeaderCrcs = false;
#else
constexpr bool kCheckHeaderCrcs = true;
#endif

// Bits of the empty-stream, empty-file and anti vectors of an entry, rounded up to bytes.
constexpr uint64_t kFlagVectorsCost = 3;

// Caps on coders per folder and on streams per coder. They keep the uint32_t casts in ParseFolder
// exact and hold a folder to at most 64 * 64 = 4096 inputs or outputs.
constexpr uint32_t kMaxCoders = 64;
constexpr uint32_t kMaxCoderStreams = 64;
const uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

// Bounds-checked reading of header bytes; failures name the offset.
class CByteReader {
 public:
  // base is where data[0] sits within the whole header, so error messages name header offsets even
  // for the sub-reader of one file property.
  CByteReader(const uint8_t* data, size_t size, uint64_t base) : p_(data), size_(size), base_(base) {}

  size_t Remaining() const { return size_ - pos_; }
  Status Truncated() const { return Status::Corrupt("header truncated at offset " + std::to_string(base_ + pos_)); }
  Status Bad(const char* what) const {
    return Status::Corrupt(std::string(what) + " at header offset " + std::to_string(base_ + pos_));
  }

  Status Byte(uint8_t& v) {
    if (pos_ >= size_) return Truncated();
    v = p_[pos_++];
    return Status::Ok();
  }
  // A first byte with k leading one bits (counted from bit 7) is followed by k little-endian
  // bytes, and the first byte's remaining low bits become the top bits. For example, 0x85 then
  // 0x10 gives 0x10 | (0x85 & 0x3F) << 8 = 0x510. A first byte of 0xFF takes eight whole bytes and
  // contributes no bits itself.
  Status Number(uint64_t& v) {
    uint8_t first = 0;
    VX7Z_TRY(Byte(first));
    v = 0;
    uint8_t mask = 0x80;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        v |= uint64_t(first & (mask - 1)) << (8 * i);
        return Status::Ok();
      }
      uint8_t b = 0;
      VX7Z_TRY(Byte(b));
      v |= uint64_t(b) << (8 * i);
      mask >>= 1;
    }
    return Status::Ok();
  }
  // A number that counts items, each needing at least `minBytes` of the remaining header.
  Status Count(uint64_t& v, uint64_t minBytesEach, const char* what) {
    VX7Z_TRY(Number(v));
    // Dividing instead of multiplying cannot overflow. With 10 bytes left and at least 2 bytes per
    // item, any count above 5 is refused before anything is allocated for it.
    if (minBytesEach && v > Remaining() / minBytesEach) return Bad(what);
    return Status::Ok();
  }
  Status UInt32(uint32_t& v) {
    if (Remaining() < 4) return Truncated();
    const uint8_t* q = p_ + pos_;
    // Little-endian.
    v = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
    pos_ += 4;
    return Status::Ok();
  }
  Status UInt64(uint64_t& v) {
    uint32_t lo = 0, hi = 0;
    VX7Z_TRY(UInt32(lo));
    VX7Z_TRY(UInt32(hi));
    v = uint64_t(hi) << 32 | lo;
    return Status::Ok();
  }
  Status Bytes(const uint8_t*& data, uint64_t n) {
    if (n > Remaining()) return Truncated();
    data = p_ + pos_;
    // n is at most Remaining(), so the cast to size_t loses nothing.
    pos_ += static_cast<size_t>(n);
    return Status::Ok();
  }
  Status Skip(uint64_t n) {
    const uint8_t* unused = nullptr;
    return Bytes(unused, n);
  }
  // Skips a property: its size, then that many bytes.
  Status SkipData() {
    uint64_t n = 0;
    VX7Z_TRY(Number(n));
    return Skip(n);
  }
  // Bits are packed most significant first: item i is bit 7 - i % 8 of byte i / 8. For example, n
  // = 3 over byte 0xA0 gives 1, 0, 1. The whole rounded-up byte count is consumed.
  Status BitVector(uint64_t n, std::vector<bool>& bits) {
    const uint8_t* data = nullptr;
    VX7Z_TRY(Bytes(data, (n + 7) / 8));
    bits.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < n; ++i) bits[i] = (data[i / 8] >> (7 - i % 8)) & 1;
    return Status::Ok();
  }
  // An "all defined" byte, else a bit vector.
  Status DefinedVector(uint64_t n, std::vector<bool>& bits) {
    uint8_t all = 0;
    VX7Z_TRY(Byte(all));
    // A nonzero byte means every item is defined, and no bit vector follows it.
    if (all) {
      bits.assign(static_cast<size_t>(n), true);
      return Status::Ok();
    }
    return BitVector(n, bits);
  }
  Status Digests(uint64_t n, std::vector<bool>& defined, std::vector<uint32_t>& crcs) {
    VX7Z_TRY(DefinedVector(n, defined));
    // Only defined items carry four bytes each. Comparing their total with what is left reports
    // truncation before any CRC is read.
    uint64_t count = std::count(defined.begin(), defined.end(), true);
    if (count > Remaining() / 4) return Truncated();
    crcs.assign(static_cast<size_t>(n), 0);
    for (size_t i = 0; i < n; ++i)
      if (defined[i]) VX7Z_TRY(UInt32(crcs[i]));
    return Status::Ok();
  }
  // The reader's position in the whole header, used as the base of a sub-reader over bytes just
  // taken.
  uint64_t Offset() const { return base_ + pos_; }

 private:
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  uint64_t base_;  // offset of p_[0] in the header, for messages
};

// One parser serves one ReadArchive call. It writes into db_ as it goes and charges db_'s
// structures to the shared budget before they grow.
class CHeaderParser {
 public:
  CHeaderParser(IInFile& file, const CReadLimits& limits, CArchiveDb& db, CMemoryBudget& budget, CStopSignal* stop)
      : file_(file), limits_(limits), db_(db), budget_(budget), stop_(stop) {}

  Status Parse(const uint8_t* data, size_t size, uint64_t packBase, bool encodedAllowed);
  // Entries stored without a name (standard input packed, for one) are named after the
  // archive, as 7z names them, so that they are listed and extracted like any other.
  Status NameNamelessEntries(const std::string& archiveFileName) {
    const std::string name = NameForNamelessEntry(archiveFileName);
    for (CFileItem& f : db_.files) {
      if (!f.name.empty()) continue;
      // Each entry holds its own copy of the name, so each copy is charged separately.
      VX7Z_TRY(Charge(StringHeapCost(name.size()), "the archive's entry names"));
      f.name = name;
    }
    return Status::Ok();
  }

 private:
  Status ParseStreamsInfo(CByteReader& r, uint64_t packBase);
  Status ParsePackInfo(CByteReader& r, uint64_t packBase);
  Status ParseUnpackInfo(CByteReader& r);
  Status ParseFolder(CByteReader& r, CFolder& f);
  Status PlacePackStreams();
  Status ParseSubStreamsInfo(CByteReader& r);
  Status DefaultSubStreams();
  Status ParseFilesInfo(CByteReader& r);
  Status DecodeEncodedHeader(std::vector<uint8_t>& out);
  // Charges structures that stay in db_ for as long as it lives.
  Status Charge(uint64_t bytes, const char* what) {
    // The budget is charged first; memoryCost grows only for what it allowed, so releasing
    // memoryCost returns exactly what was taken.
    VX7Z_TRY(budget_.Charge(bytes, what));
    db_.memoryCost += bytes;
    return Status::Ok();
  }
  // A vector of n items of `size` bytes: its block, when it has one.
  static uint64_t VectorCost(uint64_t n, uint64_t size) { return n ? n * size + kHeapBlockOverhead : 0; }
  // The sizes, CRCs and CRC flags of n substreams.
  static uint64_t SubstreamsCost(uint64_t n) {
    // Eight bytes per size, four per CRC and one per flag, each vector with its block overhead.
    // For n = 10: 80 + 40 + 10 bytes plus three overheads.
    return VectorCost(n, sizeof(uint64_t)) + VectorCost(n, sizeof(uint32_t)) + VectorCost(n, 1);
  }

  IInFile& file_;
  const CReadLimits& limits_;
  CArchiveDb& db_;
  CMemoryBudget& budget_;
  CStopSignal* stop_;
  bool haveSubStreams_ = false;
  // Written by ParsePackInfo and read by PlacePackStreams.
  uint64_t packStart_ = 0;  // offset of the first pack stream in the file
};

// packPos counts from packBase, which is the first byte after the signature header.
Status CHeaderParser::ParsePackInfo(CByteReader& r, uint64_t packBase) {
  uint64_t packPos = 0, count = 0;
  VX7Z_TRY(r.Number(packPos));
  // Each size takes at least one byte, so the count cannot exceed the bytes left.
  VX7Z_TRY(r.Count(count, 1, "pack stream count beyond the header"));
  // The sizes only: the offsets come once the folders have shown that they use every stream.
  VX7Z_TRY(Charge(VectorCost(count, sizeof(uint64_t)), "the archive's pack streams"));
  db_.packSizes.assign(static_cast<size_t>(count), 0);
  bool haveSizes = false;
  for (;;) {
    uint64_t type = 0;
    VX7Z_TRY(r.Number(type));
    if (type == kEnd) break;
    if (type == kSize) {
      if (haveSizes) return r.Bad("duplicate pack sizes");
      haveSizes = true;
      for (auto& s : db_.packSizes) VX7Z_TRY(r.Number(s));
    } else if (type == kCrc) {
      std::vector<bool> defined;
      std::vector<uint32_t> crcs;
      // Pack stream CRCs are read only to move past them; nothing keeps them.
      VX7Z_TRY(r.Digests(count, defined, crcs));
    } else {
      VX7Z_TRY(r.SkipData());
    }
  }
  // A count of zero needs no sizes.
  if (!haveSizes && count) return r.Bad("pack sizes missing");
  // Every packed stream lies inside the archive.
  const uint64_t fileSize = file_.Size();
  uint64_t offset = packBase;
  // Comparisons are kept in subtraction form so no sum can overflow. With fileSize 1000, packBase
  // 32 and packPos 900, offset becomes 932; a stream of 100 then exceeds the 68 bytes left and is
  // refused.
  if (packPos > fileSize || offset > fileSize - packPos) return Status::Corrupt("pack position past the end of the archive");
  offset += packPos;
  for (uint64_t s : db_.packSizes) {
    if (s > fileSize - offset) return Status::Corrupt("pack stream past the end of the archive");
    offset += s;
  }
  packStart_ = packBase + packPos;
  return Status::Ok();
}

// Folders take the pack streams in order. Streams after the last one a folder takes are read
// by nothing (7-Zip reads such archives): they are dropped before any offset is kept, so that
// a header listing millions of them costs what their sizes took and no more.
Status CHeaderParser::PlacePackStreams() {
  // ParseUnpackInfo has already refused folders that take more streams than exist, so used never
  // exceeds packSizes.size().
  uint64_t used = 0;
  for (const CFolder& f : db_.folders) used += f.packedStreams.size();
  if (used < db_.packSizes.size()) {
    // The smaller copy is charged before the old block's charge is released, because both exist at
    // once during the copy. Swapping in a fresh vector leaves its capacity at used entries.
    VX7Z_TRY(Charge(VectorCost(used, sizeof(uint64_t)), "the archive's pack streams"));
    const uint64_t dropped = VectorCost(db_.packSizes.size(), sizeof(uint64_t));
    std::vector<uint64_t>(db_.packSizes.begin(), db_.packSizes.begin() + static_cast<std::ptrdiff_t>(used)).swap(db_.packSizes);
    budget_.Release(dropped);
    db_.memoryCost -= dropped;
  }
  VX7Z_TRY(Charge(VectorCost(used, sizeof(uint64_t)), "the archive's pack streams"));
  db_.packOffsets.reserve(static_cast<size_t>(used));
  // Pack streams lie back to back from packStart_. For example, sizes 100 and 50 from packStart_
  // 32 give offsets 32 and 132.
  uint64_t offset = packStart_;
  for (uint64_t s : db_.packSizes) {
    db_.packOffsets.push_back(offset);
    offset += s;
  }
  return Status::Ok();
}

// Reads the coders, then the bind pairs that join outputs to inputs, then the folder's packed
// input streams, and finally picks the main output.
Status CHeaderParser::ParseFolder(CByteReader& r, CFolder& f) {
  uint64_t numCoders = 0;
  VX7Z_TRY(r.Number(numCoders));
  if (numCoders == 0) return r.Bad("folder without coders");
  if (numCoders > kMaxCoders) return Status::Unsupported("folder with more than 64 coders");
  uint64_t totalIn = 0, totalOut = 0;
  VX7Z_TRY(Charge(VectorCost(numCoders, sizeof(CCoder)), "the archive's folders"));
  f.coders.resize(static_cast<size_t>(numCoders));
  for (CCoder& c : f.coders) {
    uint8_t flags = 0;
    VX7Z_TRY(r.Byte(flags));
    // In the flags byte, the low four bits are the id size, 0x10 announces explicit stream counts
    // and 0x20 announces properties. Either bit of 0xC0 is refused.
    if (flags & 0xC0) return Status::Unsupported("coder with alternative methods");
    unsigned idSize = flags & 0x0F;
    if (idSize > 8) return Status::Unsupported("coder id longer than 8 bytes");
    const uint8_t* id = nullptr;
    VX7Z_TRY(r.Bytes(id, idSize));
    c.methodId = 0;
    // Id bytes are read big-endian: 03 01 01 becomes 0x030101, kMethodLzma.
    for (unsigned i = 0; i < idSize; ++i) c.methodId = (c.methodId << 8) | id[i];
    if (flags & 0x10) {
      uint64_t ni = 0, no = 0;
      VX7Z_TRY(r.Number(ni));
      VX7Z_TRY(r.Number(no));
      // Keeps numIn and numOut within 1 to 64.
      if (ni == 0 || no == 0 || ni > kMaxCoderStreams || no > kMaxCoderStreams)
        return r.Bad("coder stream count out of range");
      c.numIn = uint32_t(ni);
      c.numOut = uint32_t(no);
    }
    if (flags & 0x20) {
      uint64_t n = 0;
      VX7Z_TRY(r.Number(n));
      const uint8_t* props = nullptr;
      VX7Z_TRY(r.Bytes(props, n));
      VX7Z_TRY(Charge(VectorCost(n, 1), "the archive's folders"));
      c.props.assign(props, props + n);
    }
    totalIn += c.numIn;
    totalOut += c.numOut;
  }
  // Every output except one feeds a bind pair. totalOut is at least 1 here, because there is at
  // least one coder and each has at least one output.
  uint64_t numBind = totalOut - 1;
  // One LZMA coder (1 in, 1 out) gives 0 bind pairs and 1 packed stream. BCJ2 (4 in, 1 out) with
  // three 1-in, 1-out coders gives totalIn 7 and totalOut 4, hence 3 bind pairs and 4 packed
  // streams.
  if (totalIn < numBind + 1) return r.Bad("folder has fewer inputs than bind pairs");
  const uint64_t numPacked = totalIn - numBind;
  VX7Z_TRY(Charge(VectorCost(numBind, sizeof(CBindPair)) + VectorCost(numPacked, sizeof(uint32_t)) +
                      VectorCost(totalOut, sizeof(uint64_t)),
                  "the archive's folders"));
  f.bindPairs.resize(static_cast<size_t>(numBind));
  for (CBindPair& bp : f.bindPairs) {
    uint64_t in = 0, out = 0;
    VX7Z_TRY(r.Number(in));
    VX7Z_TRY(r.Number(out));
    if (in >= totalIn || out >= totalOut) return r.Bad("bind pair index out of range");
    bp.in = uint32_t(in);
    bp.out = uint32_t(out);
  }
  // A single packed stream is not listed in the header; it is the first input that no bind pair
  // consumes.
  if (numPacked == 1) {
    for (uint32_t i = 0; i < totalIn; ++i) {
      if (std::none_of(f.bindPairs.begin(), f.bindPairs.end(), [&](const CBindPair& b) { return b.in == i; })) {
        f.packedStreams.push_back(i);
        break;
      }
    }
    if (f.packedStreams.empty()) return r.Bad("folder has no packed stream");
  } else {
    f.packedStreams.reserve(static_cast<size_t>(numPacked));
    for (uint64_t i = 0; i < numPacked; ++i) {
      uint64_t idx = 0;
      VX7Z_TRY(r.Number(idx));
      if (idx >= totalIn) return r.Bad("packed stream index out of range");
      f.packedStreams.push_back(uint32_t(idx));
    }
  }
  // totalOut serves as a "none found" value for the search below.
  f.mainOut = uint32_t(totalOut);
  // The main output is the first output that no bind pair consumes; UnpackSize reads its entry.
  for (uint32_t o = 0; o < totalOut; ++o) {
    if (std::none_of(f.bindPairs.begin(), f.bindPairs.end(), [&](const CBindPair& b) { return b.out == o; })) {
      f.mainOut = o;
      break;
    }
  }
  if (f.mainOut == totalOut) return r.Bad("folder has no output stream");
  return Status::Ok();
}

Status CHeaderParser::ParseUnpackInfo(CByteReader& r) {
  uint64_t type = 0;
  VX7Z_TRY(r.Number(type));
  if (type != kFolder) return r.Bad("folder list expected");
  uint64_t numFolders = 0;
  // Each folder needs at least two bytes: its coder count and one coder's flags byte.
  VX7Z_TRY(r.Count(numFolders, 2, "folder count beyond the header"));
  uint8_t external = 0;
  VX7Z_TRY(r.Byte(external));
  if (external) return Status::Unsupported("folders stored outside the header");
  VX7Z_TRY(Charge(VectorCost(numFolders, sizeof(CFolder)), "the archive's folders"));
  db_.folders.clear();
  db_.folders.reserve(static_cast<size_t>(numFolders));
  uint64_t nextPack = 0;
  for (uint64_t i = 0; i < numFolders; ++i) {
    db_.folders.emplace_back();
    CFolder& f = db_.folders.back();
    VX7Z_TRY(ParseFolder(r, f));
    // Folders take pack streams in order. Folders using 1, 4 and 1 streams start at 0, 1 and 5.
    f.firstPackStream = nextPack;
    nextPack += f.packedStreams.size();
    if (nextPack > db_.packSizes.size()) return r.Bad("folders use more pack streams than exist");
  }
  VX7Z_TRY(r.Number(type));
  if (type != kCodersUnpackSize) return r.Bad("coder unpack sizes expected");
  for (CFolder& f : db_.folders) {
    uint64_t outs = 0;
    // One unpack size per output of every coder, in coder order, matching the indices used by bind
    // pairs and mainOut.
    for (const CCoder& c : f.coders) outs += c.numOut;
    f.unpackSizes.resize(static_cast<size_t>(outs));
    for (auto& s : f.unpackSizes) VX7Z_TRY(r.Number(s));
  }
  for (;;) {
    VX7Z_TRY(r.Number(type));
    if (type == kEnd) break;
    if (type == kCrc) {
      std::vector<bool> defined;
      std::vector<uint32_t> crcs;
      // Digests yields numFolders entries, which equals folders.size(), so indexing by folder is
      // in range.
      VX7Z_TRY(r.Digests(numFolders, defined, crcs));
      for (size_t i = 0; i < db_.folders.size(); ++i) {
        db_.folders[i].crcDefined = defined[i];
        db_.folders[i].crc = crcs[i];
      }
    } else {
      VX7Z_TRY(r.SkipData());
    }
  }
  return Status::Ok();
}

// Without substreams info, each folder holds one file that takes its whole unpacked size and the
// folder's CRC.
Status CHeaderParser::DefaultSubStreams() {
  VX7Z_TRY(Charge(SubstreamsCost(db_.folders.size()), "the archive's substreams"));
  db_.substreamSizes.clear();
  db_.substreamCrcDefined.clear();
  db_.substreamCrcs.clear();
  db_.substreamSizes.reserve(db_.folders.size());
  db_.substreamCrcDefined.reserve(db_.folders.size());
  db_.substreamCrcs.reserve(db_.folders.size());
  for (CFolder& f : db_.folders) {
    f.numSubstreams = 1;
    db_.substreamSizes.push_back(f.UnpackSize());
    db_.substreamCrcDefined.push_back(f.crcDefined);
    db_.substreamCrcs.push_back(f.crc);
  }
  return Status::Ok();
}

// The sections come in order: counts, sizes, digests. Each one is optional, and type always holds
// the id read last.
Status CHeaderParser::ParseSubStreamsInfo(CByteReader& r) {
  haveSubStreams_ = true;
  uint64_t type = 0;
  VX7Z_TRY(r.Number(type));
  uint64_t total = db_.folders.size();
  for (CFolder& f : db_.folders) f.numSubstreams = 1;
  if (type == kNumUnpackStream) {
    total = 0;
    for (CFolder& f : db_.folders) {
      VX7Z_TRY(r.Number(f.numSubstreams));
      // Each substream beyond the first of a folder needs at least a size byte.
      if (f.numSubstreams > r.Remaining() + 1) return r.Bad("substream count beyond the header");
      total += f.numSubstreams;
      if (total > r.Remaining() + db_.folders.size()) return r.Bad("substream count beyond the header");
    }
    VX7Z_TRY(r.Number(type));
  }
  VX7Z_TRY(Charge(SubstreamsCost(total), "the archive's substreams"));
  db_.substreamSizes.clear();
  db_.substreamSizes.reserve(static_cast<size_t>(total));
  bool haveSizes = type == kSize;
  for (CFolder& f : db_.folders) {
    // A folder with zero substreams adds no entries, so its data belongs to no file.
    if (f.numSubstreams == 0) continue;
    uint64_t folderSize = f.UnpackSize(), sum = 0;
    if (haveSizes) {
      for (uint64_t j = 1; j < f.numSubstreams; ++j) {
        uint64_t s = 0;
        VX7Z_TRY(r.Number(s));
        // The last substream gets the remainder. For example, folder size 100 with sizes 30 and 50
        // listed gives 30, 50 and 20; a listed size past what remains is refused.
        if (s > folderSize - sum) return r.Bad("substream sizes add up to more than their folder");
        sum += s;
        db_.substreamSizes.push_back(s);
      }
    } else if (f.numSubstreams > 1) {
      return r.Bad("substream sizes missing");
    }
    db_.substreamSizes.push_back(folderSize - sum);
  }
  // The sizes section has no end marker, so the next id is read here.
  if (haveSizes) VX7Z_TRY(r.Number(type));

  // The digest section lists CRCs only for substreams not already covered by a one-file folder
  // with a folder CRC. unknown is that count.
  uint64_t unknown = 0;
  for (const CFolder& f : db_.folders)
    if (!(f.numSubstreams == 1 && f.crcDefined)) unknown += f.numSubstreams;
  db_.substreamCrcDefined.assign(static_cast<size_t>(total), false);
  db_.substreamCrcs.assign(static_cast<size_t>(total), 0);
  bool haveDigests = false;
  for (;;) {
    if (type == kEnd) break;
    if (type == kCrc) {
      if (haveDigests) return r.Bad("duplicate substream digests");
      haveDigests = true;
      std::vector<bool> defined;
      std::vector<uint32_t> crcs;
      VX7Z_TRY(r.Digests(unknown, defined, crcs));
      size_t k = 0, out = 0;
      for (const CFolder& f : db_.folders) {
        if (f.numSubstreams == 1 && f.crcDefined) {
          // out walks every substream in order, while k walks only the listed digests.
          db_.substreamCrcDefined[out] = true;
          db_.substreamCrcs[out++] = f.crc;
        } else {
          for (uint64_t j = 0; j < f.numSubstreams; ++j, ++k, ++out) {
            db_.substreamCrcDefined[out] = defined[k];
            db_.substreamCrcs[out] = crcs[k];
          }
        }
      }
    } else {
      VX7Z_TRY(r.SkipData());
    }
    VX7Z_TRY(r.Number(type));
  }
  // Without a digest section, only one-file folders with a folder CRC get a CRC; out still
  // advances past every folder's substreams.
  if (!haveDigests) {
    size_t out = 0;
    for (const CFolder& f : db_.folders) {
      if (f.numSubstreams == 1 && f.crcDefined) {
        db_.substreamCrcDefined[out] = true;
        db_.substreamCrcs[out] = f.crc;
      }
      out += static_cast<size_t>(f.numSubstreams);
    }
  }
  return Status::Ok();
}

Status CHeaderParser::ParseStreamsInfo(CByteReader& r, uint64_t packBase) {
  uint64_t type = 0;
  VX7Z_TRY(r.Number(type));
  if (type == kPackInfo) {
    VX7Z_TRY(ParsePackInfo(r, packBase));
    VX7Z_TRY(r.Number(type));
  }
  if (type == kUnpackInfo) {
    VX7Z_TRY(ParseUnpackInfo(r));
    VX7Z_TRY(r.Number(type));
  }
  // Runs even without unpack info; with no folders, used is 0 and every pack size is dropped.
  VX7Z_TRY(PlacePackStreams());
  // Reset for each streams info, since the encoded-header path parses two of them.
  haveSubStreams_ = false;
  if (type == kSubStreamsInfo) {
    VX7Z_TRY(ParseSubStreamsInfo(r));
    VX7Z_TRY(r.Number(type));
  } else {
    VX7Z_TRY(DefaultSubStreams());
  }
  // Whatever id is left after the optional sections must be the end marker.
  if (type != kEnd) return r.Bad("unexpected property in streams info");
  return Status::Ok();
}

// UTF-16LE to UTF-8; unpaired surrogates become U+FFFD.
void AppendUtf8(std::string& out, const uint8_t* p, size_t units) {
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = p[2 * i] | uint32_t(p[2 * i + 1]) << 8;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      uint32_t d = p[2 * i + 2] | uint32_t(p[2 * i + 3]) << 8;
      if (d >= 0xDC00 && d < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8CodePoint(out, c);
  }
}

Status CHeaderParser::ParseFilesInfo(CByteReader& r) {
  uint64_t numFiles = 0;
  VX7Z_TRY(r.Count(numFiles, 1, "file count beyond the header"));
  // Each entry is charged for its CFileItem plus its share of the three flag vectors.
  VX7Z_TRY(Charge(VectorCost(numFiles, sizeof(CFileItem) + kFlagVectorsCost), "the archive's entries"));
  db_.files.assign(static_cast<size_t>(numFiles), CFileItem());
  std::vector<bool> emptyStream, emptyFile, anti;
  uint64_t numEmpty = 0;
  // kDummy (padding) may repeat; ids of 32 and above are not tracked.
  uint32_t seen = 0;  // bit per property id below 32: duplicates are refused
  for (;;) {
    uint64_t type = 0;
    VX7Z_TRY(r.Number(type));
    if (type == kEnd) break;
    uint64_t size = 0;
    VX7Z_TRY(r.Number(size));
    const uint8_t* body = nullptr;
    VX7Z_TRY(r.Bytes(body, size));
    // Each property is read through its own reader bounded to its size, so it cannot consume the
    // next property's bytes.
    CByteReader p(body, static_cast<size_t>(size), r.Offset() - size);
    if (type < 32 && type != kDummy) {
      if (seen & (1u << type)) return p.Bad("duplicate file property");
      seen |= 1u << type;
    }
    switch (type) {
      case kEmptyStream:
        VX7Z_TRY(p.BitVector(numFiles, emptyStream));
        numEmpty = std::count(emptyStream.begin(), emptyStream.end(), true);
        break;
      case kEmptyFile:
        // The emptyFile and anti vectors have one bit per empty-stream entry, using the count
        // kEmptyStream produced before this point.
        VX7Z_TRY(p.BitVector(numEmpty, emptyFile));
        break;
      case kAnti:
        VX7Z_TRY(p.BitVector(numEmpty, anti));
        break;
      case kName: {
        uint8_t external = 0;
        VX7Z_TRY(p.Byte(external));
        if (external) return Status::Unsupported("file names stored outside the header");
        const uint8_t* names = nullptr;
        size_t bytes = p.Remaining();
        VX7Z_TRY(p.Bytes(names, bytes));
        if (bytes % 2) return p.Bad("file names of odd length");
        size_t units = bytes / 2, start = 0;
        for (CFileItem& f : db_.files) {
          size_t end = start;
          while (end < units && (names[2 * end] | names[2 * end + 1])) ++end;
          // The name has no terminator before the buffer ends.
          if (end >= units) return p.Bad("file names truncated");
          AppendUtf8(f.name, names + 2 * start, end - start);
          VX7Z_TRY(Charge(StringHeapCost(f.name.size()), "the archive's entry names"));
          start = end + 1;
        }
        break;
      }
      case kMTime: {
        std::vector<bool> defined;
        VX7Z_TRY(p.DefinedVector(numFiles, defined));
        uint8_t external = 0;
        VX7Z_TRY(p.Byte(external));
        if (external) return Status::Unsupported("file times stored outside the header");
        for (size_t i = 0; i < numFiles; ++i) {
          if (!defined[i]) continue;
          VX7Z_TRY(p.UInt64(db_.files[i].mtime));
          db_.files[i].mtimeDefined = true;
        }
        break;
      }
      case kWinAttributes: {
        std::vector<bool> defined;
        VX7Z_TRY(p.DefinedVector(numFiles, defined));
        uint8_t external = 0;
        VX7Z_TRY(p.Byte(external));
        if (external) return Status::Unsupported("file attributes stored outside the header");
        for (size_t i = 0; i < numFiles; ++i) {
          if (!defined[i]) continue;
          VX7Z_TRY(p.UInt32(db_.files[i].attrib));
          db_.files[i].attribDefined = true;
        }
        break;
      }
      default:
        break;  // creation and access times, start positions, padding: not needed
    }
  }
  // Second pass. Entries without a stream take the next bits of emptyFile and anti; the others
  // take the next substream. For flags 0, 1, 0, entry 1 uses empty index 0, and entries 0 and 2
  // take substreams 0 and 1.
  size_t emptyIndex = 0, streamIndex = 0;
  for (size_t i = 0; i < db_.files.size(); ++i) {
    CFileItem& f = db_.files[i];
    bool empty = !emptyStream.empty() && emptyStream[i];
    f.hasStream = !empty;
    if (empty) {
      bool isEmptyFile = emptyIndex < emptyFile.size() && emptyFile[emptyIndex];
      // An empty-stream entry is a folder unless its empty-file bit is set.
      f.isDir = !isEmptyFile;
      f.isAnti = emptyIndex < anti.size() && anti[emptyIndex];
      ++emptyIndex;
      continue;
    }
    if (streamIndex >= db_.substreamSizes.size()) return Status::Corrupt("more files with data than substreams");
    f.size = db_.substreamSizes[streamIndex];
    f.crcDefined = db_.substreamCrcDefined[streamIndex];
    f.crc = db_.substreamCrcs[streamIndex];
    ++streamIndex;
  }
  // Files with data and substreams must pair up exactly, in both directions.
  if (streamIndex != db_.substreamSizes.size()) return Status::Corrupt("substreams without files");
  return Status::Ok();
}

Status CHeaderParser::DecodeEncodedHeader(std::vector<uint8_t>& out) {
  if (db_.folders.empty()) return Status::Corrupt("encoded header without a folder");
  const CFolder& f = db_.folders[0];
  uint64_t size = f.UnpackSize();
  // The limit is checked before anything is charged or allocated for the decoded bytes.
  if (size > limits_.maxHeaderSize) return Status::MemoryLimit("decoded header larger than the header limit");
  // The decoded header lives until it is parsed: the caller releases its charge.
  VX7Z_TRY(budget_.Charge(size, "the decoded header"));
  CReadLimits decoderLimits = limits_;
  // The decoder may use only what is left after the decoded header's own charge.
  decoderLimits.memoryLimit = budget_.Left();
  CFolderDecoder decoder;
  VX7Z_TRY(decoder.Init(file_, db_, 0, decoderLimits));
  out.clear();
  out.reserve(static_cast<size_t>(size));
  uint8_t buf[1 << 14];
  while (out.size() < size) {
    // The stop request is checked before each 16 KiB read.
    if (stop_ && stop_->Requested()) return Status::Cancelled();
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - out.size()));
    size_t got = 0;
    VX7Z_TRY(decoder.Output().Read(buf, want, got));
    // The folder's output ended before its declared unpack size.
    if (got == 0) return Status::Corrupt("encoded header data ends early");
    out.insert(out.end(), buf, buf + got);
  }
  if (kCheckHeaderCrcs && f.crcDefined && Crc32(out.data(), out.size()) != f.crc)
    return Status::Corrupt("CRC mismatch in the encoded header");
  return Status::Ok();
}

Status CHeaderParser::Parse(const uint8_t* data, size_t size, uint64_t packBase, bool encodedAllowed) {
  CByteReader r(data, size, 0);
  uint64_t type = 0;
  VX7Z_TRY(r.Number(type));
  if (type == kEncodedHeader) {
    // Only one level of encoding is accepted; the nested parse below passes false.
    if (!encodedAllowed) return Status::Corrupt("encoded header inside an encoded header");
    VX7Z_TRY(ParseStreamsInfo(r, packBase));
    std::vector<uint8_t> header;
    Status st = DecodeEncodedHeader(header);
    // The structures that described the encoded header are dropped, and so are their charges.
    budget_.Release(db_.memoryCost);
    const uint64_t start = db_.archiveStart;
    db_ = CArchiveDb();
    db_.archiveStart = start;
    // The decoded header is parsed as a plain header; pack positions still count from the same
    // packBase.
    if (st.ok()) st = Parse(header.data(), header.size(), packBase, false);
    // Released after the nested parse, whether decoding succeeded or failed.
    budget_.Release(header.capacity());
    return st;
  }
  if (type != kHeader) return r.Bad("header expected");
  VX7Z_TRY(r.Number(type));
  // Archive properties are skipped whole.
  if (type == kArchiveProperties) {
    for (;;) {
      uint64_t t = 0;
      VX7Z_TRY(r.Number(t));
      if (t == kEnd) break;
      VX7Z_TRY(r.SkipData());
    }
    VX7Z_TRY(r.Number(type));
  }
  if (type == kAdditionalStreamsInfo) return Status::Unsupported("additional streams in the header");
  if (type == kMainStreamsInfo) {
    VX7Z_TRY(ParseStreamsInfo(r, packBase));
    VX7Z_TRY(r.Number(type));
  }
  if (type == kFilesInfo) {
    VX7Z_TRY(ParseFilesInfo(r));
    VX7Z_TRY(r.Number(type));
  } else if (!db_.substreamSizes.empty()) {
    return Status::Corrupt("archive has data but no file list");
  }
  if (type != kEnd) return r.Bad("unexpected property in the header");
  return Status::Ok();
}

}  // namespace

// Unknown ids are shown as hexadecimal, e.g. "0x4F71101".
std::string MethodName(uint64_t id) {
  switch (id) {
    case kMethodCopy: return "Copy";
    case kMethodDelta: return "Delta";
    case kMethodArm64: return "ARM64";
    case kMethodRiscV: return "RISCV";
    case kMethodPpc: return "PPC";
    case kMethodIa64: return "IA64";
    case kMethodArm: return "ARM";
    case kMethodArmThumb: return "ARMT";
    case kMethodSparc: return "SPARC";
    case kMethodLzma2: return "LZMA2";
    case kMethodLzma: return "LZMA";
    case kMethodPpmd: return "PPMd";
    case kMethodBcj: return "BCJ";
    case kMethodBcj2: return "BCJ2";
    case kMethodDeflate: return "Deflate";
    case kMethodDeflate64: return "Deflate64";
    case kMethodBzip2: return "BZip2";
    case kMethodAes: return "AES";
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(id));
      return buf;
    }
  }
}

Status ReadArchive(IInFile& file, const CReadLimits& limits, CArchiveDb& db, CStopSignal* stop) {
  db = CArchiveDb();
  // A self-extractor's archive starts after its executable; offsets count from there.
  uint64_t base = 0;
  VX7Z_TRY(LocateArchive(file, kCheckHeaderCrcs, base));
  db.archiveStart = base;
  uint8_t sig[32];
  // The signature header is 32 bytes: 6 signature bytes, the major version at byte 6, the CRC of
  // bytes 12 to 31 at byte 8, the header offset at 12, its size at 20 and its CRC at 28, all
  // little-endian.
  VX7Z_TRY(file.ReadAt(base, sig, 32));
  if (std::memcmp(sig, kSignature, 6) != 0) return Status::Corrupt("not a 7z archive: bad signature");
  // Only major version 0 is read; byte 7 is not checked.
  if (sig[6] != 0) return Status::Unsupported("7z format major version " + std::to_string(sig[6]));
  auto le32 = [&](int o) { return uint32_t(sig[o]) | uint32_t(sig[o + 1]) << 8 | uint32_t(sig[o + 2]) << 16 | uint32_t(sig[o + 3]) << 24; };
  auto le64 = [&](int o) { return uint64_t(le32(o)) | uint64_t(le32(o + 4)) << 32; };
  if (kCheckHeaderCrcs && Crc32(sig + 12, 20) != le32(8)) return Status::Corrupt("signature header CRC mismatch");
  uint64_t offset = le64(12), size = le64(20);
  uint32_t crc = le32(28);
  // Bytes after the signature header; the header's offset and size are measured against these.
  uint64_t avail = file.Size() - base - 32;
  // Subtraction form again, so offset + size cannot overflow.
  if (offset > avail || size > avail - offset) return Status::Corrupt("header lies past the end of the archive");
  // An empty archive leaves the database holding only archiveStart.
  if (size == 0) return Status::Ok();  // an empty archive
  if (size > limits.maxHeaderSize) return Status::MemoryLimit("header larger than the header limit");
  CMemoryBudget budget(limits.memoryLimit);
  VX7Z_TRY(budget.Charge(size, "the header"));
  std::vector<uint8_t> header(static_cast<size_t>(size));
  VX7Z_TRY(file.ReadAt(base + 32 + offset, header.data(), header.size()));
  if (kCheckHeaderCrcs && Crc32(header.data(), header.size()) != crc) return Status::Corrupt("header CRC mismatch");
  CHeaderParser parser(file, limits, db, budget, stop);
  // The header is parsed with packBase set to the first byte after the signature header, the point
  // pack positions count from.
  VX7Z_TRY(parser.Parse(header.data(), header.size(), base + 32, true));
  return parser.NameNamelessEntries(file.Name());
}

}  // namespace vx7z
