/*
 * Holds the out-of-line parts of the memory codec: growing the writer's block, raising the
 * reader's two end-of-input errors and skipping a value. Inline writes reach grow() through room()
 * when space runs out. skip() walks nested values with the reader's own inline methods, so it
 * moves the same cursor and spends the same depth and text limits as ordinary reads.
 */
#include "protocol/common/WireCodec.h"

#include <algorithm>
#include <new>

namespace qkl {

using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;
using apache::thrift::transport::TTransportException;

void WireWriter::grow(size_t size) {
  const size_t used = static_cast<size_t>(cursor_ - begin_);
  // Subtracting from the limit keeps the test itself from wrapping.
  if (size > std::numeric_limits<uint32_t>::max() - used) {
    throw TTransportException(TTransportException::BAD_ARGS, "Internal buffer size overflow");
  }
  // With 1000 of 1024 bytes used and 3000 more wanted, 2048 leaves only 1048 free, so it doubles
  // again to 4096.
  size_t bytes = std::max<size_t>(capacity() * 2, 1024);
  while (bytes - used < size) bytes *= 2;
  auto* memory = static_cast<uint8_t*>(::operator new(bytes));
  if (used > 0) std::memcpy(memory, begin_, used);
  ::operator delete(begin_);
  begin_ = memory;
  cursor_ = memory + used;
  end_ = memory + bytes;
}

void WireReader::throwTruncated() {
  throw TTransportException(TTransportException::END_OF_FILE, "Not enough bytes remain in buffer");
}

// Shares the END_OF_FILE type with truncation, so ProtocolStruct::decode() replaces this text with
// its own.
void WireReader::throwMessageTooLarge() {
  throw TTransportException(TTransportException::END_OF_FILE, "MaxMessageSize reached");
}

uint32_t WireReader::skip(TType type) {
  // Scalars take a level too; Leave gives it back even when an inner read throws.
  incrementInputRecursionDepth();
  struct Leave {
    WireReader& r;
    ~Leave() { r.decrementInputRecursionDepth(); }
  } leave{*this};
  switch (type) {
    case apache::thrift::protocol::T_BOOL:
    case apache::thrift::protocol::T_BYTE:
      need(1);
      cursor_ += 1;
      return 1;
    case apache::thrift::protocol::T_I16:
      need(2);
      cursor_ += 2;
      return 2;
    case apache::thrift::protocol::T_I32:
      need(4);
      cursor_ += 4;
      return 4;
    case apache::thrift::protocol::T_I64:
    case apache::thrift::protocol::T_DOUBLE:
      need(8);
      cursor_ += 8;
      return 8;
    case apache::thrift::protocol::T_STRING:
      return 4 + static_cast<uint32_t>(readBytes().size());
    case apache::thrift::protocol::T_STRUCT: {
      std::string name;
      TType fieldType;
      int16_t id;
      uint32_t n = 0;
      while (true) {
        // The stop byte is counted before the loop ends: a struct with one i32 field gives 3 + 4 +
        // 1 = 8.
        n += readFieldBegin(name, fieldType, id);
        if (fieldType == apache::thrift::protocol::T_STOP) break;
        n += skip(fieldType);
      }
      return n;
    }
    case apache::thrift::protocol::T_MAP: {
      TType keyType;
      TType valueType;
      uint32_t size = 0;
      uint32_t n = readMapBegin(keyType, valueType, size);
      // An empty map never looks at its types, so an unknown type code passes there.
      for (uint32_t i = 0; i < size; ++i) {
        n += skip(keyType);
        n += skip(valueType);
      }
      return n;
    }
    case apache::thrift::protocol::T_SET:
    case apache::thrift::protocol::T_LIST: {
      TType elemType;
      uint32_t size = 0;
      uint32_t n = readContainerHeader(elemType, size);
      for (uint32_t i = 0; i < size; ++i) n += skip(elemType);
      return n;
    }
    default:
      break;
  }
  throw TProtocolException(TProtocolException::INVALID_DATA, "invalid TType");
}

}  // namespace qkl
