#ifndef QKL_PROTOCOL_COMMON_PROTOCOLSTRUCT_H_
#define QKL_PROTOCOL_COMMON_PROTOCOLSTRUCT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <thrift/Thrift.h>
#include <thrift/TBase.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "foundation/KeyedArchive.h"
#include "protocol/common/BinaryProtocol.h"
#include "protocol/common/WireCodec.h"

namespace qkl {

// Tag for the constructor that applies no field defaults (restoring from an archive).
struct NoDefaults {};
inline constexpr NoDefaults kNoDefaults{};

// Base of every generated protocol struct: the wire form (binary Thrift), validation, equality,
// hash, description and keyed archiving under the field names. See tools/thriftgen/README.md.
//
// Structs have no locks: build and fill one on one thread, then hand it over whole.
// Only the structs throw: validate() and encode() throw TProtocolException for a missing required
// field; read and decode() throw TTransportException / TProtocolException for malformed input.
class ProtocolStruct : public apache::thrift::TBase, public Archivable {
 public:
  ~ProtocolStruct() override = default;

  // "QKLResult"; the wire name is the class name less the prefix ("Result").
  virtual const char* className() const = 0;
  virtual const char* wireName() const = 0;
  const char* archiveClassName() const override { return className(); }

  uint32_t read(apache::thrift::protocol::TProtocol* in) override = 0;
  uint32_t write(apache::thrift::protocol::TProtocol* out) const override = 0;
  // The generated readers and writers over memory, which encode() and decode() use.
  virtual uint32_t readWire(WireReader* in) = 0;
  virtual uint32_t writeWire(WireWriter* out) const = 0;
  // Through the binary protocol over a memory buffer: the same bytes as readWire and writeWire.
  // A read consumes what it read from the buffer, also when it throws.
  uint32_t readBinary(BinaryReader* in);
  uint32_t writeBinary(BinaryWriter* out) const;

  // Throws TProtocolException "Required field 'x' is not set." for the first clear required field.
  virtual void validate() const = 0;
  // Same class (or a subclass of this one's) and the same set fields with equal values.
  virtual bool isEqual(const ProtocolStruct& other) const = 0;
  virtual uint64_t hash() const = 0;
  // "QKLResult(retCode:1002,msg:\"(null)\")"; for logs only.
  virtual std::string description() const = 0;
  // Fills the fields whose keys `coder` holds (no defaults applied); false when a key holds a value
  // of the wrong kind. The generated static initWithCoder() builds a struct this way.
  virtual bool decodeWithCoder(const ArchiveValue& coder) = 0;

  // Validates, then writes the struct into a new buffer and returns its bytes.
  std::string encode() const;
  // Reads this struct's fields from `bytes`. Throws on malformed or truncated input ("Not enough
  // bytes remain in buffer"); fields read before the fault stay set.
  void decode(std::string_view bytes);

  // Request name: the class name from one character before its first lower-case letter
  // (QKLGetAddressBookReq -> "GetAddressBookReq").
  std::string command() const { return commandForClassName(className()); }
  static std::string commandForClassName(std::string_view className);

  // A new response struct for this request (class name with its last three characters replaced
  // by "Rsp"), or nullptr when no such class is registered.
  std::shared_ptr<ProtocolStruct> newResponse() const;

  // Registry of generated classes (filled by the generated code; hand-written subclasses may add
  // themselves). newInstance answers a struct made with its default constructor, or nullptr.
  using Factory = std::function<std::shared_ptr<ProtocolStruct>()>;
  static void registerClass(const std::string& className, Factory factory);
  static std::shared_ptr<ProtocolStruct> newInstance(const std::string& className);
};

inline bool operator==(const ProtocolStruct& a, const ProtocolStruct& b) { return a.isEqual(b); }

// Decodes a new T (made with its default constructor, so defaults apply) from `bytes`.
template <class T>
std::shared_ptr<T> decodeStruct(std::string_view bytes) {
  auto s = std::make_shared<T>();
  s->decode(bytes);
  return s;
}

}  // namespace qkl

#endif  // QKL_PROTOCOL_COMMON_PROTOCOLSTRUCT_H_
