/*
 * Runs one byte string through the decoders of three structs in turn and, when a decode succeeds,
 * sends the value on through writing, reading back, description, hash and archive. A Thrift
 * exception from the first decode is an ordinary rejection. The later steps stand outside the try
 * block, so an exception there escapes to the caller. The decodes share nothing but the input
 * bytes.
 */
#include "fuzz/DecodeFuzzEntry.h"

#include <memory>
#include <string_view>

#include <thrift/Thrift.h>

#include "protocol/common/CommonTypes.h"
#include "protocol/shapes/ShapesTypes.h"

namespace qkl::fuzz {
namespace {

template <class T>
bool exercise(std::string_view bytes) {
  auto value = std::make_shared<T>();
  try {
    value->decode(bytes);
  } catch (const apache::thrift::TException&) {
    return false;
  }
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  BinaryWriter writer(buffer);
  value->writeBinary(&writer);
  auto again = std::make_shared<T>();
  // Output of our own writer has to be readable again, so a Thrift exception is deliberately not
  // caught here.
  again->decode(buffer->getBufferAsString());
  (void)value->description();
  (void)value->hash();
  std::string archived = archivedDataOf(std::shared_ptr<T>(value));
  auto restored = unarchive<std::shared_ptr<T>>(archived);
  // Covers both a failed restore and a restored nil pointer, and aborts at once so that the fuzzer
  // records the input.
  if (!restored || !*restored) __builtin_trap();
  return true;
}

}  // namespace

int decodeAll(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  int decoded = 0;
  decoded += exercise<QKLResponse>(bytes);
  decoded += exercise<QKLHeader>(bytes);
  decoded += exercise<PTShapes>(bytes);
  return decoded;
}

}  // namespace qkl::fuzz
