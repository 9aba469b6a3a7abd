/*
 * Validates one folder's coder graph and builds it as a chain of pull streams, from the folder's
 * main output back through bind pairs to packed streams read from the archive. Init numbers each
 * coder's streams, estimates every coder's sequential memory, and checks that each stream is bound
 * once. It then calls Build, which recurses from the main output and has MakeCoder create each
 * stage while charging its memory against the budget. Every stage is owned by sources_ in creation
 * order, so readers come after what they read. With prefetch, a filter's decoder input gets a
 * thread of its own, and a long LZMA2 stream taken straight from a packed stream may be split over
 * parallel threads.
 */
#include "FolderDecoder.h"

#include <algorithm>
#include <thread>

#include "ArchiveReader.h"
#include "BranchFilters.h"
#include "Bcj2Decoder.h"
#include "Bzip2Decoder.h"
#include "DeflateDecoder.h"
#include "Filters.h"
#include "Lzma2Decoder.h"
#include "Lzma2Parallel.h"
#include "LzmaDecoder.h"
#include "PpmdDecoder.h"
#include "PrefetchSource.h"

namespace vx7z {
namespace {

constexpr uint64_t kFixedDecoderCost = 128 << 10;  // probabilities and buffers of one coder

// A coder never needs a window larger than its output, and gets at least 4096 bytes: dictionary 64
// MiB with 1000 unpacked bytes gives 4096; dictionary 1 MiB with 10 MiB unpacked gives 1 MiB.
uint64_t WindowFor(uint64_t dict, uint64_t unpack) { return std::max<uint64_t>(4096, std::min(dict, unpack)); }

// The start offset some branch filters take as a property: none, or a UINT32 the positions
// count from, which must keep instructions aligned.
Status StartOffset(const CCoder& c, uint32_t alignment, uint32_t& start) {
  // Reset first, so every early return leaves a start of 0.
  start = 0;
  if (c.props.empty()) return Status::Ok();
  if (c.props.size() != 4) return Status::Corrupt("bad " + MethodName(c.methodId) + " properties");
  // Little-endian: property bytes 00 10 00 00 give 0x1000, which passes both the 4-byte ARM64 and
  // the 2-byte RISC-V alignment mask.
  start = uint32_t(c.props[0]) | uint32_t(c.props[1]) << 8 | uint32_t(c.props[2]) << 16 | uint32_t(c.props[3]) << 24;
  if (start & (alignment - 1)) return Status::Corrupt(MethodName(c.methodId) + " start offset not aligned");
  return Status::Ok();
}

// The converter of a filter method; filters without properties refuse any.
Status MakeFilter(const CCoder& c, std::unique_ptr<IFilter>& filter) {
  uint32_t start = 0;
  // Only Delta, ARM64 and RISC-V take property bytes; on any other filter they would be a start
  // offset, which those converters do not accept.
  if (c.methodId != kMethodDelta && c.methodId != kMethodArm64 && c.methodId != kMethodRiscV && !c.props.empty())
    return Status::Unsupported(MethodName(c.methodId) + " with a start offset");
  switch (c.methodId) {
    case kMethodBcj: filter.reset(new CX86Filter); break;
    case kMethodArm: filter.reset(new CArmFilter); break;
    case kMethodArmThumb: filter.reset(new CArmThumbFilter); break;
    case kMethodPpc: filter.reset(new CPowerPcFilter); break;
    case kMethodSparc: filter.reset(new CSparcFilter); break;
    case kMethodIa64: filter.reset(new CIa64Filter); break;
    case kMethodArm64:
      VX7Z_TRY(StartOffset(c, 4, start));
      filter.reset(new CArm64Filter(start));
      break;
    case kMethodRiscV:
      VX7Z_TRY(StartOffset(c, 2, start));
      filter.reset(new CRiscVFilter(start));
      break;
    case kMethodDelta:
      if (c.props.size() != 1) return Status::Corrupt("bad Delta properties");
      // The distance is stored minus one: byte 0 means 1 and byte 255 means 256, the size of the
      // Delta history ring.
      filter.reset(new CDeltaFilter(unsigned(c.props[0]) + 1));
      break;
    default:
      // Reached only when IsFilterMethod admits a method this switch does not build.
      return Status::Internal("not a filter: " + MethodName(c.methodId));
  }
  return Status::Ok();
}

// What MakeCoder charges for one coder when its LZMA2 is not split; false when its properties
// are malformed.
bool SequentialCoderMemory(const CCoder& c, uint64_t unpack, bool prefetch, uint64_t& cost) {
  // Copy costs nothing. Every other coder pays the fixed cost, which is also what charge() adds,
  // so a filter or BCJ2 without prefetch costs exactly kFixedDecoderCost.
  cost = c.methodId != kMethodCopy ? kFixedDecoderCost : 0;
  if (c.methodId == kMethodLzma) {
    CLzmaProps props;
    if (!ParseLzmaProps(c.props.data(), c.props.size(), props).ok()) return false;
    cost += WindowFor(props.dictSize, unpack);
  } else if (c.methodId == kMethodLzma2) {
    uint64_t dict = 0;
    if (c.props.size() != 1 || !Lzma2DictSize(c.props[0], dict)) return false;
    cost += WindowFor(dict, unpack);
  } else if (c.methodId == kMethodPpmd) {
    CPpmdProps props;
    if (!ParsePpmdProps(c.props.data(), c.props.size(), props).ok()) return false;
    cost += CPpmdSource::MemoryFor(props.memory);
  } else if (c.methodId == kMethodBzip2) {
    cost += CBzip2Source::kMemory;
  } else if (c.methodId == kMethodDeflate || c.methodId == kMethodDeflate64) {
    cost += CDeflateSource::kMemory;
  } else if (prefetch && (IsFilterMethod(c.methodId) || c.methodId == kMethodBcj2)) {
    cost += CPrefetchSource::kBlocks * CPrefetchSource::kBlockSize;
  }
  return true;
}

}  // namespace

CFolderDecoder::~CFolderDecoder() {
  // Readers go first: a prefetch thread must stop before the decoder it runs is freed.
  while (!sources_.empty()) sources_.pop_back();
}

// The out index advances by each coder's numOut, so each coder is priced with the unpack size of
// its first output. Too few sizes or malformed properties make the whole result 0.
uint64_t CFolderDecoder::SequentialMemory(const CFolder& f, bool prefetch) {
  uint64_t total = 0;
  size_t out = 0;
  for (const CCoder& c : f.coders) {
    if (out >= f.unpackSizes.size()) return 0;
    uint64_t cost = 0;
    if (!SequentialCoderMemory(c, f.unpackSizes[out], prefetch, cost)) return 0;
    total += cost;
    out += c.numOut;
  }
  return total;
}

// Looks only at method ids, not properties. AES is reported as encrypted rather than unsupported.
Status CFolderDecoder::CheckMethods(const CFolder& folder) {
  for (const CCoder& c : folder.coders) {
    switch (c.methodId) {
      case kMethodCopy:
      case kMethodLzma:
      case kMethodLzma2:
      case kMethodPpmd:
      case kMethodBzip2:
      case kMethodDeflate:
      case kMethodDeflate64:
      case kMethodBcj2:
        break;
      case kMethodAes:
        return Status::Encrypted("encrypted archive (AES)");
      default:
        if (IsFilterMethod(c.methodId)) break;
        return Status::Unsupported("compression method " + MethodName(c.methodId));
    }
  }
  return Status::Ok();
}

Status CFolderDecoder::FilterInput(IByteSource* input, IByteSource*& result) {
  result = input;
  // Only stages listed in decoders_ get a prefetch thread; packed streams and the parallel LZMA2
  // source are read directly.
  if (!prefetch_ || std::find(decoders_.begin(), decoders_.end(), input) == decoders_.end()) return Status::Ok();
  auto* prefetch = new CPrefetchSource(*input, stop_);
  // Owned before Start, so a failed start is still destroyed; it sits after its input in sources_,
  // so the destructor stops it first.
  sources_.emplace_back(prefetch);
  VX7Z_TRY(prefetch->Start());
  result = prefetch;
  return Status::Ok();
}

Status CFolderDecoder::Init(IInFile& file, const CArchiveDb& db, size_t folderIndex, const CReadLimits& limits,
                            bool prefetch, CStopSignal* stop) {
  prefetch_ = prefetch;
  stop_ = stop;
  parallelMin_ = limits.parallelMinUnpack;
  const uint64_t memoryLimit = limits.memoryLimit;
  const size_t maxPiece = limits.maxPiece;
  file_ = &file;
  db_ = &db;
  folder_ = &db.folders[folderIndex];
  maxPiece_ = maxPiece;
  // The budget starts full for each folder; MakeCoder subtracts from it as stages are made.
  memoryLeft_ = memoryLimit;
  const CFolder& f = *folder_;
  uint32_t in = 0, out = 0;
  // Prefix sums over the coders: for (numIn, numOut) of (4,1), (1,1), (1,1), firstIn_ is 0, 4, 5,
  // firstOut_ is 0, 1, 2, and in = 6, out = 3.
  for (const CCoder& c : f.coders) {
    firstIn_.push_back(in);
    firstOut_.push_back(out);
    in += c.numIn;
    out += c.numOut;
  }
  // Must hold before unpackSizes is indexed through firstOut_ below.
  if (f.unpackSizes.size() != out) return Status::Corrupt("folder unpack sizes do not match its coders");
  // What the coders will take at least, so that splitting LZMA2 over threads leaves room for
  // the coders charged after it. A malformed coder fails when it is made.
  coderMemory_.assign(f.coders.size(), 0);
  memoryPending_ = 0;
  for (size_t c = 0; c < f.coders.size(); ++c) {
    // The result is ignored: a malformed coder keeps a partial cost here, and MakeCoder reports
    // the error when it parses the same properties.
    SequentialCoderMemory(f.coders[c], f.unpackSizes[firstOut_[c]], prefetch_, coderMemory_[c]);
    memoryPending_ += coderMemory_[c];
  }
  if (f.firstPackStream + f.packedStreams.size() > db.packSizes.size())
    return Status::Corrupt("folder refers to pack streams that do not exist");
  // Every in-stream is fed exactly once: by a bind pair or by a packed stream.
  std::vector<uint8_t> inFed(in, 0), outUsed(out, 0);
  // inFed counts feeds per in-stream, and each must end at exactly 1. outUsed allows each
  // out-stream to be consumed by at most one bind pair.
  for (const CBindPair& bp : f.bindPairs) {
    if (bp.in >= in || bp.out >= out) return Status::Corrupt("bind pair index out of range");
    if (inFed[bp.in]++ || outUsed[bp.out]++) return Status::Corrupt("stream bound twice");
  }
  for (uint32_t s : f.packedStreams) {
    if (s >= in || inFed[s]++) return Status::Corrupt("packed stream bound twice or out of range");
  }
  for (uint8_t v : inFed)
    if (v != 1) return Status::Corrupt("folder has an unbound input stream");
  // The main output must be one that no bind pair consumes.
  if (f.mainOut >= out || outUsed[f.mainOut]) return Status::Corrupt("folder has no output stream");
  coderUsed_.assign(f.coders.size(), false);
  // Build marks each coder it reaches, so any coder left unmarked is part of no path to the main
  // output.
  VX7Z_TRY(Build(f.mainOut, 0, out_));
  for (bool used : coderUsed_)
    if (!used) return Status::Corrupt("folder has a coder that feeds nothing");
  return Status::Ok();
}

// Decoders whose streams carry their own end are held to the size the folder declares.
IByteSource* CFolderDecoder::Sized(IByteSource* decoder, uint64_t size, const char* method) {
  auto* s = new CDeclaredSizeSource(*decoder, size, method);
  sources_.emplace_back(s);
  decoders_.push_back(s);
  return s;
}

Status CFolderDecoder::Build(uint32_t outIndex, unsigned depth, IByteSource*& result) {
  const CFolder& f = *folder_;
  // Each recursion goes one coder deeper, so a depth beyond the coder count can only come from a
  // cycle.
  if (depth > f.coders.size()) return Status::Corrupt("bind pairs form a cycle");
  size_t c = 0;
  while (c + 1 < f.coders.size() && firstOut_[c + 1] <= outIndex) ++c;
  if (f.coders[c].numOut != 1) return Status::Unsupported("coders with several outputs");
  // Also rejects a coder reached a second time, so each coder's stage is built once.
  if (coderUsed_[c]) return Status::Corrupt("bind pairs form a cycle");
  coderUsed_[c] = true;
  std::vector<IByteSource*> inputs;
  for (uint32_t j = 0; j < f.coders[c].numIn; ++j) {
    uint32_t inIndex = firstIn_[c] + j;
    IByteSource* src = nullptr;
    auto bp = std::find_if(f.bindPairs.begin(), f.bindPairs.end(), [&](const CBindPair& b) { return b.in == inIndex; });
    if (bp != f.bindPairs.end()) {
      VX7Z_TRY(Build(bp->out, depth + 1, src));
    } else {
      auto it = std::find(f.packedStreams.begin(), f.packedStreams.end(), inIndex);
      if (it == f.packedStreams.end()) return Status::Corrupt("folder has an unbound input stream");
      // Packed streams are numbered from the folder's firstPackStream by their position in
      // packedStreams.
      size_t pack = static_cast<size_t>(f.firstPackStream) + size_t(it - f.packedStreams.begin());
      sources_.emplace_back(new CPackSource(*file_, db_->packOffsets[pack], db_->packSizes[pack], maxPiece_));
      src = sources_.back().get();
      // Recorded so that an LZMA2 coder reading this stream directly can scan the archive range
      // for segments.
      packs_.push_back(PackRange{src, db_->packOffsets[pack], db_->packSizes[pack]});
    }
    inputs.push_back(src);
  }
  return MakeCoder(c, inputs, result);
}

Status CFolderDecoder::MakeCoder(size_t ci, std::vector<IByteSource*>& inputs, IByteSource*& result) {
  const CCoder& c = folder_->coders[ci];
  const uint64_t unpack = folder_->unpackSizes[firstOut_[ci]];
  // Removed before charging, so memoryPending_ covers only the coders still to come when the LZMA2
  // split measures its room.
  memoryPending_ -= coderMemory_[ci];
  auto simple = [&]() -> Status {
    if (c.numIn != 1) return Status::Corrupt(MethodName(c.methodId) + " coder with several inputs");
    return Status::Ok();
  };
  // Adds the fixed cost and deducts only on success; a refusal leaves memoryLeft_ unchanged.
  auto charge = [&](uint64_t bytes) -> Status {
    bytes += kFixedDecoderCost;
    if (bytes > memoryLeft_) return Status::MemoryLimit(MethodName(c.methodId) + " decoder needs more memory than the budget allows");
    memoryLeft_ -= bytes;
    return Status::Ok();
  };
  switch (c.methodId) {
    case kMethodCopy:
      VX7Z_TRY(simple());
      // Copy adds no stage and passes its input through as its output.
      result = inputs[0];
      return Status::Ok();
    case kMethodLzma: {
      VX7Z_TRY(simple());
      CLzmaProps props;
      VX7Z_TRY(ParseLzmaProps(c.props.data(), c.props.size(), props));
      VX7Z_TRY(charge(WindowFor(props.dictSize, unpack)));
      auto* s = new CLzmaSource(*inputs[0], props, unpack);
      sources_.emplace_back(s);
      VX7Z_TRY(s->Init());
      decoders_.push_back(s);
      result = s;
      return Status::Ok();
    }
    case kMethodLzma2: {
      VX7Z_TRY(simple());
      uint64_t dict = 0;
      if (c.props.size() != 1 || !Lzma2DictSize(c.props[0], dict)) return Status::Corrupt("bad LZMA2 properties");
      // A long stream read straight from the archive with dictionary resets in it is split
      // into segments decoded in parallel, when the budget holds a window per thread.
      auto pack = std::find_if(packs_.begin(), packs_.end(), [&](const PackRange& p) { return p.source == inputs[0]; });
      std::vector<CLzma2Segment> segments;
      // Splitting requires prefetch, an input that is a packed stream rather than another coder,
      // at least parallelMin_ unpacked bytes, and a successful segment scan.
      if (prefetch_ && pack != packs_.end() && unpack >= parallelMin_ &&
          ScanLzma2Segments(*file_, pack->offset, pack->size, unpack, segments)) {
        // Two to four threads by core count, then no more than the segments: 8 cores give 4, and 3
        // segments cut that to 3.
        unsigned threads = std::min(4u, std::max(2u, std::thread::hardware_concurrency()));
        threads = std::min<unsigned>(threads, unsigned(segments.size()));
        uint64_t largest = 0;
        for (const auto& seg : segments) largest = std::max(largest, seg.unpackSize);
        // Fewer threads when the budget cannot also hold the coders still to come; one
        // thread is the sequential decoder below.
        const uint64_t room = memoryLeft_ > memoryPending_ ? memoryLeft_ - memoryPending_ : 0;
        while (threads >= 2 && CLzma2ParallelSource::MemoryNeed(threads, WindowFor(dict, largest)) > room) --threads;
        if (threads >= 2) {
          // The parallel source reads the archive through its segments rather than through
          // inputs[0]. It is not added to decoders_, so a filter above it gets no prefetch thread.
          memoryLeft_ -= CLzma2ParallelSource::MemoryNeed(threads, WindowFor(dict, largest));
          auto* p = new CLzma2ParallelSource(*file_, std::move(segments), dict, threads, maxPiece_, stop_);
          sources_.emplace_back(p);
          VX7Z_TRY(p->Start());
          result = p;
          return Status::Ok();
        }
      }
      // Sequential fallback, whose window is sized by the whole unpacked size.
      VX7Z_TRY(charge(WindowFor(dict, unpack)));
      auto* s = new CLzma2Source(*inputs[0], dict, unpack);
      sources_.emplace_back(s);
      VX7Z_TRY(s->Init());
      decoders_.push_back(s);
      result = s;
      return Status::Ok();
    }
    case kMethodPpmd: {
      VX7Z_TRY(simple());
      CPpmdProps props;
      VX7Z_TRY(ParsePpmdProps(c.props.data(), c.props.size(), props));
      VX7Z_TRY(charge(CPpmdSource::MemoryFor(props.memory)));
      auto* s = new CPpmdSource(*inputs[0], props, unpack);
      sources_.emplace_back(s);
      VX7Z_TRY(s->Init());
      decoders_.push_back(s);
      result = s;
      return Status::Ok();
    }
    case kMethodBzip2: {
      VX7Z_TRY(simple());
      VX7Z_TRY(charge(CBzip2Source::kMemory));
      auto* s = new CBzip2Source(*inputs[0], stop_);
      sources_.emplace_back(s);
      // BZip2 and Deflate streams carry their own end, so Sized holds them to the declared size.
      // It also lists them in decoders_, so a filter above them gets prefetch.
      result = Sized(s, unpack, "BZip2");
      return Status::Ok();
    }
    case kMethodDeflate:
    case kMethodDeflate64: {
      VX7Z_TRY(simple());
      VX7Z_TRY(charge(CDeflateSource::kMemory));
      auto* s = new CDeflateSource(*inputs[0], c.methodId == kMethodDeflate64 ? EDeflateVariant::deflate64
                                                                              : EDeflateVariant::deflate);
      sources_.emplace_back(s);
      VX7Z_TRY(s->Init());
      result = Sized(s, unpack, s->Name());
      return Status::Ok();
    }
    case kMethodBcj2: {
      if (c.numIn != 4) return Status::Corrupt("BCJ2 coder needs four input streams");
      // Only the main stream, inputs[0], may get a prefetch thread; the other three BCJ2 inputs
      // are read as they are.
      VX7Z_TRY(charge(prefetch_ ? CPrefetchSource::kBlocks * CPrefetchSource::kBlockSize : 0));
      IByteSource* main = nullptr;
      VX7Z_TRY(FilterInput(inputs[0], main));
      auto* s = new CBcj2Source(*main, *inputs[1], *inputs[2], *inputs[3], unpack);
      sources_.emplace_back(s);
      result = s;
      return Status::Ok();
    }
    case kMethodAes:
      return Status::Encrypted("encrypted archive (AES)");
    default:
      break;
  }
  // Anything past the switch must be a branch or Delta filter with a single input.
  if (!IsFilterMethod(c.methodId)) return Status::Unsupported("compression method " + MethodName(c.methodId));
  VX7Z_TRY(simple());
  std::unique_ptr<IFilter> filter;
  VX7Z_TRY(MakeFilter(c, filter));
  // Charges the prefetch buffers up front, even when FilterInput adds no thread because the input
  // is not a decoder.
  VX7Z_TRY(charge(prefetch_ ? CPrefetchSource::kBlocks * CPrefetchSource::kBlockSize : 0));
  IByteSource* input = nullptr;
  VX7Z_TRY(FilterInput(inputs[0], input));
  auto* s = new CFilterSource(*input, std::move(filter));
  sources_.emplace_back(s);
  result = s;
  return Status::Ok();
}

}  // namespace vx7z
