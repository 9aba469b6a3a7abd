#include "DeflateDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vx7z {

struct CDeflateSource::Stream {
  z_stream z{};
};

CDeflateSource::CDeflateSource(IByteSource& input) : in_(input, 1 << 16), stream_(new Stream) {}

CDeflateSource::~CDeflateSource() {
  if (started_) inflateEnd(&stream_->z);
}

Status CDeflateSource::Init() {
  // Negative window bits: raw Deflate, 32 KiB window (what 7z's Deflate coder writes).
  const int rc = inflateInit2(&stream_->z, -15);
  if (rc == Z_MEM_ERROR) return Status::MemoryLimit("cannot allocate the Deflate decoder");
  if (rc != Z_OK) return Status::Internal("zlib refused to start a Deflate decoder");
  started_ = true;
  return Status::Ok();
}

Status CDeflateSource::Read(uint8_t* buffer, size_t capacity, size_t& got) {
  got = 0;
  z_stream& z = stream_->z;
  // The stream says where it ends; the caller checks that this is where the folder ends.
  while (got == 0 && capacity > 0 && !ended_) {
    // zlib keeps what it has taken, so it is given whatever the buffer holds.
    if (in_.Avail() == 0) VX7Z_TRY(in_.Fill(in_.Capacity()));
    const uInt given = static_cast<uInt>(std::min<size_t>(in_.Avail(), UINT_MAX));
    const uInt room = static_cast<uInt>(std::min<size_t>(capacity, UINT_MAX));
    z.next_in = const_cast<Bytef*>(in_.Data());
    z.avail_in = given;
    z.next_out = buffer;
    z.avail_out = room;
    const int rc = inflate(&z, Z_NO_FLUSH);
    in_.Skip(given - z.avail_in);
    got = room - z.avail_out;
    switch (rc) {
      case Z_OK:
        break;
      case Z_STREAM_END:
        ended_ = true;
        // The packed stream ends with the final block.
        if (in_.Avail() == 0) VX7Z_TRY(in_.Fill(1));
        if (in_.Avail() != 0) return Status::Corrupt("data after the end of the Deflate stream");
        break;
      case Z_BUF_ERROR:
        // No progress possible: the input is used up.
        if (in_.SourceEnded() && in_.Avail() == 0) return Status::Corrupt("Deflate stream ends early");
        break;
      case Z_MEM_ERROR:
        return Status::MemoryLimit("out of memory in the Deflate decoder");
      default:
        return Status::Corrupt(std::string("Deflate data error") + (z.msg ? std::string(": ") + z.msg : std::string()));
    }
    if (got == 0 && !ended_ && in_.SourceEnded() && in_.Avail() == 0)
      return Status::Corrupt("Deflate stream ends early");
  }
  return Status::Ok();
}

}  // namespace vx7z
