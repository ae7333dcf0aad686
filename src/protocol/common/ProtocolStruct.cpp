#include "protocol/common/ProtocolStruct.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "foundation/PendingRegistrations.h"
#include "protocol/common/DecodeArena.h"

namespace qkl {
namespace {

using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransportException;

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::string, ProtocolStruct::Factory> factories;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: lookups may run during exit
  return *r;
}

// Each thread writes into one buffer that it keeps between encodes, so a large message does not
// grow a new buffer step by step every time; a buffer that grew past kKeptBufferSize is let go.
constexpr size_t kKeptBufferSize = 1 << 20;

struct ScratchWriter {
  WireWriter writer;
  bool busy = false;
};

}  // namespace

std::string ProtocolStruct::encode() const {
  validate();
  thread_local ScratchWriter scratch;
  if (scratch.busy) {  // an encode inside an encode (hand-written code): a writer of its own
    WireWriter writer;
    writeWire(&writer);
    return std::string(writer.bytes());
  }
  scratch.busy = true;
  struct Release {
    ScratchWriter& s;
    ~Release() {
      s.writer.clear();
      if (s.writer.capacity() > kKeptBufferSize) s.writer.release();
      s.busy = false;
    }
  } release{scratch};
  writeWire(&scratch.writer);
  return std::string(scratch.writer.bytes());
}

void ProtocolStruct::decode(std::string_view bytes) {
  WireReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  DecodeSession session(bytes.size());
  try {
    readWire(&reader);
  } catch (const TTransportException& e) {
    if (e.getType() == TTransportException::END_OF_FILE) {
      throw TTransportException(TTransportException::END_OF_FILE, "Not enough bytes remain in buffer");
    }
    throw;
  }
}

uint32_t ProtocolStruct::writeBinary(BinaryWriter* out) const {
  WireWriter writer;
  uint32_t n = writeWire(&writer);
  std::string_view bytes = writer.bytes();
  out->getTransport()->write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  return n;
}

uint32_t ProtocolStruct::readBinary(BinaryReader* in) {
  TMemoryBuffer* buffer = in->buffer();
  // Borrowing all that was written also brings the buffer's read window up to date.
  uint32_t available = buffer->available_read();
  const uint8_t* data = available > 0 ? buffer->borrow(nullptr, &available) : nullptr;
  WireReader reader(data, data ? available : 0);
  struct Consume {
    TMemoryBuffer* buffer;
    const uint8_t* start;
    WireReader& reader;
    ~Consume() {
      if (start == nullptr) return;
      try {
        buffer->consume(static_cast<uint32_t>(reader.position() - start));
      } catch (const TTransportException&) {  // over the buffer's message size: its next read fails
      }
    }
  } consume{buffer, data, reader};
  return readWire(&reader);
}

std::string ProtocolStruct::commandForClassName(std::string_view className) {
  size_t index = className.size();
  for (size_t i = 0; i < className.size(); ++i) {
    if (className[i] >= 'a' && className[i] <= 'z') {
      index = i;
      break;
    }
  }
  size_t start = index == 0 ? 0 : index - 1;
  return std::string(className.substr(start));
}

std::shared_ptr<ProtocolStruct> ProtocolStruct::newResponse() const {
  std::string name = className();
  if (name.size() < 3) return nullptr;
  name.replace(name.size() - 3, 3, "Rsp");
  return newInstance(name);
}

void ProtocolStruct::registerClass(const std::string& className, Factory factory) {
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  r.factories[className] = std::move(factory);
}

std::shared_ptr<ProtocolStruct> ProtocolStruct::newInstance(const std::string& className) {
  runPendingRegistrations();
  Factory factory;
  {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.factories.find(className);
    if (it == r.factories.end()) return nullptr;
    factory = it->second;
  }
  return factory();
}

}  // namespace qkl
