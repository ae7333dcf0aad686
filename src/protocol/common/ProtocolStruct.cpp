#include "protocol/common/ProtocolStruct.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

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
constexpr uint32_t kKeptBufferSize = 1 << 20;

struct ScratchBuffer {
  std::shared_ptr<TMemoryBuffer> buffer;
  bool busy = false;
};

}  // namespace

std::string ProtocolStruct::encode() const {
  validate();
  thread_local ScratchBuffer scratch;
  if (scratch.busy) {  // an encode inside an encode (hand-written code): a buffer of its own
    auto buffer = std::make_shared<TMemoryBuffer>();
    BinaryWriter writer(buffer);
    writeBinary(&writer);
    return buffer->getBufferAsString();
  }
  if (!scratch.buffer) scratch.buffer = std::make_shared<TMemoryBuffer>();
  scratch.busy = true;
  struct Release {
    ScratchBuffer& s;
    ~Release() {
      s.buffer->resetBuffer();
      if (s.buffer->getBufferSize() > kKeptBufferSize) s.buffer.reset();
      s.busy = false;
    }
  } release{scratch};
  BinaryWriter writer(scratch.buffer);
  writeBinary(&writer);
  return scratch.buffer->getBufferAsString();
}

void ProtocolStruct::decode(std::string_view bytes) {
  static uint8_t empty = 0;
  uint8_t* data = bytes.empty() ? &empty : reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
  // The buffer only observes the bytes and lives on the stack; the reader's pointer to it owns
  // nothing, and the configuration (read-only) is shared by every decode.
  static const auto configuration = std::make_shared<apache::thrift::TConfiguration>();
  TMemoryBuffer buffer(data, static_cast<uint32_t>(bytes.size()), TMemoryBuffer::OBSERVE, configuration);
  BinaryReader reader(std::shared_ptr<TMemoryBuffer>(std::shared_ptr<void>(), &buffer));
  DecodeSession session(bytes.size());
  try {
    readBinary(&reader);
  } catch (const TTransportException& e) {
    if (e.getType() == TTransportException::END_OF_FILE) {
      throw TTransportException(TTransportException::END_OF_FILE, "Not enough bytes remain in buffer");
    }
    throw;
  }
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
