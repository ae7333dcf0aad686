#ifndef QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_
#define QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_

#include <cstdint>
#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace qkl {

// The binary protocol over a memory buffer, as the structs' own encode and decode use it. Calls
// through these concrete types are not virtual, which keeps the per-field cost low.
// Not thread-safe; one reader or writer per buffer.
using BinaryWriter = apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer>;

// The reader also refuses a string length larger than the bytes that remain, before anything is
// allocated, so a corrupt length fails as truncated input instead of reserving gigabytes.
class BinaryReader : public apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer> {
 public:
  explicit BinaryReader(std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer)
      : TBinaryProtocolT(buffer), buffer_(buffer.get()) {}

  uint32_t remaining() const { return buffer_->available_read(); }

  uint32_t readString(std::string& str) {
    int32_t size = 0;
    uint32_t result = readI32(size);
    if (size > 0 && static_cast<uint32_t>(size) > remaining()) {
      throw apache::thrift::transport::TTransportException(apache::thrift::transport::TTransportException::END_OF_FILE,
                                                           "Not enough bytes remain in buffer");
    }
    return result + readStringBody(str, size);
  }
  uint32_t readBinary(std::string& str) { return readString(str); }

 private:
  apache::thrift::transport::TMemoryBuffer* buffer_;
};

}  // namespace qkl

#endif  // QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_
