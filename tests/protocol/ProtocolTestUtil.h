/*
 * Helpers for writing protocol tests in terms of readable bytes. Expected wire data goes from hex
 * text to raw bytes, actual output goes back to hex so that a mismatch prints legibly, and an
 * encoded struct can be reduced to its field ids. Two more wrap vectors in the shared pointers
 * that container fields take.
 */
#ifndef QKL_TESTS_PROTOCOL_PROTOCOLTESTUTIL_H_
#define QKL_TESTS_PROTOCOL_PROTOCOLTESTUTIL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace qkl::test {

// A list field's value from its items.
template <class T>
std::shared_ptr<std::vector<T>> listOf(std::vector<T> items) {
  return std::make_shared<std::vector<T>>(std::move(items));
}

// "0c 0001 00" -> bytes; spaces are ignored.
inline std::string bytesFromHex(std::string_view hex) {
  std::string out;
  // The first digit of a pair waits here, and -1 means none is waiting. "0c" stores 0, then
  // appends 0 * 16 + 12 = 12. A digit left without a partner is dropped.
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

inline std::string hexOf(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give an index of 8 to 15 and not a negative one.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The ids of the top-level fields in an encoded struct, in wire order.
inline std::vector<int16_t> fieldIds(const std::string& bytes) {
  using namespace apache::thrift;
  // The buffer reads the caller's string in place, so `bytes` has to outlive the loop.
  auto buffer = std::make_shared<transport::TMemoryBuffer>(
      reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())), static_cast<uint32_t>(bytes.size()));
  protocol::TBinaryProtocol in(buffer);
  std::vector<int16_t> ids;
  std::string name;
  protocol::TType type;
  int16_t id;
  in.readStructBegin(name);
  while (true) {
    in.readFieldBegin(name, type, id);
    if (type == protocol::T_STOP) break;
    ids.push_back(id);
    // Consumes the value, nested ones included, so the next read starts at a field header.
    protocol::skip(in, type);
  }
  return ids;
}

template <class T>
std::shared_ptr<T> sharedList(std::vector<typename T::value_type> items) {
  return std::make_shared<T>(std::move(items));
}

}  // namespace qkl::test

#endif  // QKL_TESTS_PROTOCOL_PROTOCOLTESTUTIL_H_
