#ifndef QKL_PROTOCOL_COMMON_WIRECODEC_H_
#define QKL_PROTOCOL_COMMON_WIRECODEC_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include <thrift/TConfiguration.h>
#include <thrift/protocol/TProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

namespace qkl {

// The binary protocol's bytes written straight into memory and read straight from it, for the
// structs' own encode() and decode(). The method names are the protocol's, so the generated
// readers and writers serve both these and any apache::thrift TProtocol; the bytes are the same.
// Every call is inline and checks its room once, where the transport-based protocol goes through
// a buffer object call per value.
// Not thread-safe; one reader or writer per thread at a time.
class WireWriter {
 public:
  WireWriter() = default;
  ~WireWriter() { ::operator delete(begin_); }
  WireWriter(const WireWriter&) = delete;
  WireWriter& operator=(const WireWriter&) = delete;

  // Forgets the bytes written; keeps the memory.
  void clear() { cursor_ = begin_; }
  // Forgets the bytes written and gives the memory back.
  void release() {
    ::operator delete(begin_);
    begin_ = cursor_ = end_ = nullptr;
  }
  std::string_view bytes() const {
    return {reinterpret_cast<const char*>(begin_), static_cast<size_t>(cursor_ - begin_)};
  }
  size_t capacity() const { return static_cast<size_t>(end_ - begin_); }

  uint32_t writeStructBegin(const char* /*name*/) { return 0; }
  uint32_t writeStructEnd() { return 0; }
  uint32_t writeFieldBegin(const char* /*name*/, apache::thrift::protocol::TType type, int16_t id) {
    uint8_t* p = room(3);
    p[0] = static_cast<uint8_t>(type);
    put16(p + 1, static_cast<uint16_t>(id));
    cursor_ = p + 3;
    return 3;
  }
  uint32_t writeFieldEnd() { return 0; }
  uint32_t writeFieldStop() { return writeByte(apache::thrift::protocol::T_STOP); }
  uint32_t writeMapBegin(apache::thrift::protocol::TType keyType, apache::thrift::protocol::TType valType,
                         uint32_t size) {
    uint8_t* p = room(6);
    p[0] = static_cast<uint8_t>(keyType);
    p[1] = static_cast<uint8_t>(valType);
    put32(p + 2, size);
    cursor_ = p + 6;
    return 6;
  }
  uint32_t writeMapEnd() { return 0; }
  uint32_t writeListBegin(apache::thrift::protocol::TType elemType, uint32_t size) {
    return writeContainerHeader(elemType, size);
  }
  uint32_t writeListEnd() { return 0; }
  uint32_t writeSetBegin(apache::thrift::protocol::TType elemType, uint32_t size) {
    return writeContainerHeader(elemType, size);
  }
  uint32_t writeSetEnd() { return 0; }
  uint32_t writeBool(bool value) { return writeByte(value ? 1 : 0); }
  uint32_t writeByte(int8_t value) {
    uint8_t* p = room(1);
    p[0] = static_cast<uint8_t>(value);
    cursor_ = p + 1;
    return 1;
  }
  uint32_t writeI16(int16_t value) {
    uint8_t* p = room(2);
    put16(p, static_cast<uint16_t>(value));
    cursor_ = p + 2;
    return 2;
  }
  uint32_t writeI32(int32_t value) {
    uint8_t* p = room(4);
    put32(p, static_cast<uint32_t>(value));
    cursor_ = p + 4;
    return 4;
  }
  uint32_t writeI64(int64_t value) {
    uint8_t* p = room(8);
    put64(p, static_cast<uint64_t>(value));
    cursor_ = p + 8;
    return 8;
  }
  uint32_t writeDouble(double value) {
    uint8_t* p = room(8);
    put64(p, std::bit_cast<uint64_t>(value));
    cursor_ = p + 8;
    return 8;
  }
  uint32_t writeString(const std::string& value) {
    if (value.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::SIZE_LIMIT);
    }
    const auto size = static_cast<uint32_t>(value.size());
    uint8_t* p = room(size_t{4} + size);
    put32(p, size);
    if (size > 0) std::memcpy(p + 4, value.data(), size);
    cursor_ = p + 4 + size;
    return 4 + size;
  }
  uint32_t writeBinary(const std::string& value) { return writeString(value); }

 private:
  uint32_t writeContainerHeader(apache::thrift::protocol::TType elemType, uint32_t size) {
    uint8_t* p = room(5);
    p[0] = static_cast<uint8_t>(elemType);
    put32(p + 1, size);
    cursor_ = p + 5;
    return 5;
  }
  static void put16(uint8_t* p, uint16_t v) {
    v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
  }
  static void put32(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
  }
  static void put64(uint8_t* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
  }
  // Where the next `size` bytes go; the cursor moves when they are written.
  uint8_t* room(size_t size) {
    if (static_cast<size_t>(end_ - cursor_) < size) [[unlikely]] grow(size);
    return cursor_;
  }
  void grow(size_t size);

  uint8_t* begin_ = nullptr;
  uint8_t* cursor_ = nullptr;
  uint8_t* end_ = nullptr;
};

// Reads the binary protocol from bytes it only observes. It refuses a string or binary length
// larger than the bytes that remain before anything is allocated (as truncated input), turns a
// type code that names no Thrift type into T_VOID (which nothing reads and skipping refuses),
// and keeps the protocol's limits: nesting depth, and the text bytes one message may hold.
class WireReader {
 public:
  WireReader(const uint8_t* data, size_t size) : cursor_(data), end_(data + size) {}

  uint32_t remaining() const { return static_cast<uint32_t>(end_ - cursor_); }
  const uint8_t* position() const { return cursor_; }

  [[noreturn]] static void throwTruncated();

  void incrementInputRecursionDepth() {
    if (++depth_ > kDepthLimit) {
      throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::DEPTH_LIMIT);
    }
  }
  void decrementInputRecursionDepth() { --depth_; }

  uint32_t readStructBegin(std::string& /*name*/) { return 0; }
  uint32_t readStructEnd() { return 0; }
  uint32_t readFieldBegin(std::string& /*name*/, apache::thrift::protocol::TType& fieldType, int16_t& fieldId) {
    need(1);
    fieldType = typeFromWire(static_cast<int8_t>(cursor_[0]));
    if (fieldType == apache::thrift::protocol::T_STOP) {
      ++cursor_;
      fieldId = 0;
      return 1;
    }
    need(3);
    fieldId = static_cast<int16_t>(get16(cursor_ + 1));
    cursor_ += 3;
    return 3;
  }
  uint32_t readFieldEnd() { return 0; }
  uint32_t readMapBegin(apache::thrift::protocol::TType& keyType, apache::thrift::protocol::TType& valType,
                        uint32_t& size) {
    int8_t code = 0;
    uint32_t result = readByte(code);
    keyType = typeFromWire(code);
    return result + readContainerHeader(valType, size);
  }
  uint32_t readMapEnd() { return 0; }
  uint32_t readListBegin(apache::thrift::protocol::TType& elemType, uint32_t& size) {
    return readContainerHeader(elemType, size);
  }
  uint32_t readListEnd() { return 0; }
  uint32_t readSetBegin(apache::thrift::protocol::TType& elemType, uint32_t& size) {
    return readContainerHeader(elemType, size);
  }
  uint32_t readSetEnd() { return 0; }
  uint32_t readBool(bool& value) {
    need(1);
    value = *cursor_++ != 0;
    return 1;
  }
  uint32_t readByte(int8_t& value) {
    need(1);
    value = static_cast<int8_t>(*cursor_++);
    return 1;
  }
  uint32_t readI16(int16_t& value) {
    need(2);
    value = static_cast<int16_t>(get16(cursor_));
    cursor_ += 2;
    return 2;
  }
  uint32_t readI32(int32_t& value) {
    need(4);
    value = static_cast<int32_t>(get32(cursor_));
    cursor_ += 4;
    return 4;
  }
  uint32_t readI64(int64_t& value) {
    need(8);
    value = static_cast<int64_t>(get64(cursor_));
    cursor_ += 8;
    return 8;
  }
  uint32_t readDouble(double& value) {
    need(8);
    value = std::bit_cast<double>(get64(cursor_));
    cursor_ += 8;
    return 8;
  }
  // The string is changed only once all of it is there.
  uint32_t readString(std::string& value) {
    std::string_view bytes = readBytes();
    value.assign(bytes.data(), bytes.size());
    return 4 + static_cast<uint32_t>(bytes.size());
  }
  uint32_t readBinary(std::string& value) { return readString(value); }

  // Skips one value of `type`, as apache::thrift::protocol::skip does (out of line: rare).
  uint32_t skip(apache::thrift::protocol::TType type);

 private:
  static constexpr int kDepthLimit = apache::thrift::TConfiguration::DEFAULT_RECURSION_DEPTH;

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
  static uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
  }
  static uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
  }
  static uint64_t get64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
  void need(size_t size) const {
    if (static_cast<size_t>(end_ - cursor_) < size) [[unlikely]] throwTruncated();
  }
  // A length-prefixed run of bytes, checked against what remains and the message's text budget.
  std::string_view readBytes() {
    int32_t size = 0;
    readI32(size);
    if (size > 0 && static_cast<uint32_t>(size) > remaining()) throwTruncated();
    if (size < 0) {
      throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::NEGATIVE_SIZE);
    }
    textBudget_ -= size;
    if (textBudget_ < 0) [[unlikely]] throwMessageTooLarge();
    std::string_view bytes(reinterpret_cast<const char*>(cursor_), static_cast<size_t>(size));
    cursor_ += size;
    return bytes;
  }
  [[noreturn]] static void throwMessageTooLarge();
  uint32_t readContainerHeader(apache::thrift::protocol::TType& elemType, uint32_t& size) {
    need(5);
    const auto code = static_cast<int8_t>(cursor_[0]);
    const auto count = static_cast<int32_t>(get32(cursor_ + 1));
    cursor_ += 5;
    if (count < 0) {
      throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::NEGATIVE_SIZE);
    }
    elemType = typeFromWire(code);
    size = static_cast<uint32_t>(count);
    return 5;
  }

  const uint8_t* cursor_;
  const uint8_t* end_;
  int depth_ = 0;
  // Text and binary bytes one message may still hold (the transport's largest message).
  int64_t textBudget_ = apache::thrift::TConfiguration::DEFAULT_MAX_MESSAGE_SIZE;
};

}  // namespace qkl

#endif  // QKL_PROTOCOL_COMMON_WIRECODEC_H_
