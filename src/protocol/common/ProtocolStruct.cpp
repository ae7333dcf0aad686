#include "protocol/common/ProtocolStruct.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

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

}  // namespace

std::string ProtocolStruct::encode() const {
  validate();
  auto buffer = std::make_shared<TMemoryBuffer>();
  BinaryWriter writer(buffer);
  writeBinary(&writer);
  return buffer->getBufferAsString();
}

void ProtocolStruct::decode(std::string_view bytes) {
  static uint8_t empty = 0;
  uint8_t* data = bytes.empty() ? &empty : reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
  auto buffer = std::make_shared<TMemoryBuffer>(data, static_cast<uint32_t>(bytes.size()), TMemoryBuffer::OBSERVE);
  BinaryReader reader(buffer);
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
