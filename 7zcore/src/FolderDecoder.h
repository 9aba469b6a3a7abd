// Turns one folder's coder graph into a chain of pull streams ending in the folder's output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ArchiveDb.h"
#include "ArchiveReader.h"
#include "ByteSource.h"
#include "Status.h"
#include "StopSignal.h"

namespace vx7z {

class CFolderDecoder {
 public:
  // Checks the graph (every stream bound once, no cycles, known methods, memory budget) and
  // builds the decoders. Dictionaries are min(declared, the coder's unpacked size).
  // With prefetch, an LZMA or LZMA2 decoder that feeds a filter runs on a thread of its own,
  // and long LZMA2 streams are split over as many threads as the budget holds beside the
  // folder's other coders (none: decoded on one); those threads ask `stop` between blocks.
  Status Init(IInFile& file, const CArchiveDb& db, size_t folderIndex, const CReadLimits& limits,
              bool prefetch = false, CStopSignal* stop = nullptr);
  ~CFolderDecoder();
  // What Init charges for the folder's windows and buffers when its LZMA2 is not split; 0 when
  // the coders are malformed (Init reports why).
  static uint64_t SequentialMemory(const CFolder& folder, bool prefetch);
  // Whether every coder of the folder uses a method we decode (encrypted folders say so).
  static Status CheckMethods(const CFolder& folder);
  IByteSource& Output() { return *out_; }

 private:
  Status Build(uint32_t outIndex, unsigned depth, IByteSource*& result);
  Status MakeCoder(size_t coderIndex, std::vector<IByteSource*>& inputs, IByteSource*& result);
  // The filter's input, behind a prefetch thread when it comes from a decoder.
  Status FilterInput(IByteSource* input, IByteSource*& result);
  IByteSource* Sized(IByteSource* decoder, uint64_t size, const char* method);

  IInFile* file_ = nullptr;
  const CArchiveDb* db_ = nullptr;
  const CFolder* folder_ = nullptr;
  size_t maxPiece_ = SIZE_MAX;
  uint64_t parallelMin_ = 0;
  uint64_t memoryLeft_ = 0;
  uint64_t memoryPending_ = 0;         // sequential cost of the coders not made yet
  std::vector<uint64_t> coderMemory_;  // sequential cost of each coder
  std::vector<uint32_t> firstIn_;   // first folder in-stream of each coder
  std::vector<uint32_t> firstOut_;  // first folder out-stream of each coder
  std::vector<bool> coderUsed_;
  bool prefetch_ = false;
  CStopSignal* stop_ = nullptr;
  std::vector<IByteSource*> decoders_;  // the LZMA and LZMA2 stages
  struct PackRange {
    IByteSource* source;
    uint64_t offset, size;
  };
  std::vector<PackRange> packs_;       // the packed-stream stages and where they read
  std::vector<std::unique_ptr<IByteSource>> sources_;  // owns every stage, readers after what they read
  IByteSource* out_ = nullptr;
};

}  // namespace vx7z
