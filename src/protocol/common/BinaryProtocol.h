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

// The binary protocol over a memory buffer, as the structs' own encode and decode use it. Calls
// through these concrete types are not virtual, which keeps the per-field cost low.
// Not thread-safe; one reader or writer per buffer.
using BinaryWriter = apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer>;

// The reader also refuses a string length larger than the bytes that remain, before anything is
// allocated, so a corrupt length fails as truncated input instead of reserving gigabytes; and it
// turns a type code that names no Thrift type into T_VOID (which nothing reads and skipping
// refuses) instead of holding an out-of-range enumeration value.
class BinaryReader : public apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer> {
 public:
  explicit BinaryReader(std::shared_ptr<apache::thrift::transport::TMemoryBuffer> buffer)
      : TBinaryProtocolT(buffer), buffer_(buffer.get()) {}

  uint32_t remaining() const { return buffer_->available_read(); }
  apache::thrift::transport::TMemoryBuffer* buffer() const { return buffer_; }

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

  uint32_t readFieldBegin(std::string& /*name*/, apache::thrift::protocol::TType& fieldType, int16_t& fieldId) {
    int8_t code = 0;
    uint32_t result = readByte(code);
    fieldType = typeFromWire(code);
    if (fieldType == apache::thrift::protocol::T_STOP) {
      fieldId = 0;
      return result;
    }
    return result + readI16(fieldId);
  }
  uint32_t readListBegin(apache::thrift::protocol::TType& elemType, uint32_t& size) {
    return readContainerHeader(elemType, size);
  }
  uint32_t readSetBegin(apache::thrift::protocol::TType& elemType, uint32_t& size) {
    return readContainerHeader(elemType, size);
  }
  uint32_t readMapBegin(apache::thrift::protocol::TType& keyType, apache::thrift::protocol::TType& valType,
                        uint32_t& size) {
    int8_t code = 0;
    uint32_t result = readByte(code);
    keyType = typeFromWire(code);
    return result + readContainerHeader(valType, size);
  }

 private:
  static apache::thrift::protocol::TType typeFromWire(int8_t code) {
    using namespace apache::thrift::protocol;
    switch (code) {
      case T_STOP: case T_BOOL: case T_BYTE: case T_DOUBLE: case T_I16: case T_I32: case T_I64:
      case T_STRING: case T_STRUCT: case T_MAP: case T_SET: case T_LIST:
        return static_cast<TType>(code);
      default:
        return T_VOID;
    }
  }
  uint32_t readContainerHeader(apache::thrift::protocol::TType& elemType, uint32_t& size) {
    int8_t code = 0;
    int32_t count = 0;
    uint32_t result = readByte(code);
    result += readI32(count);
    if (count < 0) {
      throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::NEGATIVE_SIZE);
    }
    elemType = typeFromWire(code);
    size = static_cast<uint32_t>(count);
    return result;
  }

  apache::thrift::transport::TMemoryBuffer* buffer_;
};

}  // namespace qkl

#endif  // QKL_PROTOCOL_COMMON_BINARYPROTOCOL_H_
