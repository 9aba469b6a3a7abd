/*
 * Reads 7z's PPMd coder properties and decodes a PPMd stream one byte per model symbol. The model
 * is allocated in Init, while the range decoder and the model are only started on the first Read,
 * so no input is touched before data is pulled. A stream counts as good only if it yields exactly
 * the declared size, the range coder finishes cleanly, and no input is left over.
 */
#include "PpmdDecoder.h"

#include <new>

namespace vx7z {

Status ParsePpmdProps(const uint8_t* data, size_t size, CPpmdProps& props) {
  if (size != 5) return Status::Corrupt("bad PPMd properties");
  props.order = data[0];
  props.memory = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 24;
  // The order is checked before the memory size, so bad properties report the order first.
  if (props.order < CPpmdModel::kMinOrder || props.order > CPpmdModel::kMaxOrder)
    return Status::Corrupt("PPMd model order out of range");
  if (props.memory < CPpmdModel::kMinMemory || props.memory > CPpmdModel::kMaxMemory)
    return Status::Corrupt("PPMd model size out of range");
  return Status::Ok();
}

Status CPpmdSource::Init() {
  if (!model_.Allocate(props_.memory)) return Status::MemoryLimit("cannot allocate the PPMd model");
  return Status::Ok();
}

Status CPpmdSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  // With nothing left to decode, the input is never read, so an empty stream needs no range coder
  // start.
  if (remaining_ == 0) return Status::Ok();
  if (!started_) {
    if (!rc_.Init()) {
      // An error from the underlying input is reported in preference to calling the stream
      // corrupt.
      VX7Z_TRY(rc_.InputStatus());
      return Status::Corrupt("PPMd stream has a bad range coder start");
    }
    model_.Init(props_.order);
    started_ = true;
  }
  // A read is clamped to the symbols still owed, so a large buffer never decodes past the declared
  // size.
  const size_t n = remaining_ < capacity ? size_t(remaining_) : capacity;
  for (; got < n; ++got) {
    const int symbol = model_.DecodeSymbol(rc_);
    if (symbol < 0) {
      VX7Z_TRY(rc_.InputStatus());
      if (rc_.Overrun()) return Status::Corrupt("PPMd stream truncated");
      return Status::Corrupt(symbol == CPpmdModel::kEndMark ? "PPMd stream ends before its data" : "PPMd data error");
    }
    buffer[got] = uint8_t(symbol);
  }
  remaining_ -= got;
  VX7Z_TRY(rc_.InputStatus());
  if (rc_.Overrun()) return Status::Corrupt("PPMd stream truncated");
  if (remaining_ == 0) {
    if (!rc_.FinishedCleanly()) return Status::Corrupt("PPMd stream does not end where its data does");
    // The input status is checked only after this call, so a read failure during the check is
    // reported as such and not as trailing data.
    const bool usedUp = rc_.InputUsedUp();
    VX7Z_TRY(rc_.InputStatus());
    if (!usedUp) return Status::Corrupt("data after the end of the PPMd stream");
  }
  return Status::Ok();
}

}  // namespace vx7z
