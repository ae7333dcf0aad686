#ifndef QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_
#define QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_

#include <cstdint>
#include <memory>
#include <string>

#include <thrift/Thrift.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

namespace qkl {

// The binary protocol over a memory buffer, for callers that hold such a buffer: a struct's
// writeBinary() and readBinary() write and read the same bytes as its encode() and decode().
// Not thread-safe; one reader or writer per buffer.
using BinaryWriter = apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer>;

// A reader that knows its buffer, so that a struct reads the buffer's bytes with its own decoder
// (see WireCodec.h) instead of one protocol call per value.
class BinaryReader : public apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer> {
 public:
  explicit BinaryReader(std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer)
      : TBinaryProtocolT(buffer), buffer_(buffer.get()) {}

  uint32_t remaining() const { return buffer_->available_read(); }
  apache::thrift::transport::TMemoryBuffer* buffer() const { return buffer_; }

 private:
  apache::thrift::transport::TMemoryBuffer* buffer_;
};

}  // namespace qkl

#endif  // QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_
