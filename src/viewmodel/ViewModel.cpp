/*
 * Saves the declared properties of a view model into a key-value store and reads them back, under
 * keys built from the class name and the property name. Constructors append declarations to
 * properties_, and effectiveProperties() reduces them to one per name before saving or restoring.
 * Both restore domains go through restoreFrom(), which tries the raw bytes first and takes the
 * value tree when an expected type is given or the bytes do not decode.
 */
#include "viewmodel/ViewModel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace {

// The class's own name, without the namespaces around it: keys carry bare class names.
std::string demangled(const std::type_info& type) {
  int status = 0;
  // The returned buffer is allocated with malloc, hence the free() below. On failure it is null
  // and the mangled name is used instead.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : type.name();
  std::free(name);
  int depth = 0;
  size_t start = 0;
  // Remembers the position after the last "::" outside angle brackets and parentheses. For
  // "app::Box<ns::Item>" start becomes 5, giving "Box<ns::Item>"; the "::" inside the brackets is
  // passed over at depth 1.
  for (size_t i = 0; i + 1 < result.size(); ++i) {
    if (result[i] == '<' || result[i] == '(') ++depth;
    if (result[i] == '>' || result[i] == ')') --depth;
    if (depth == 0 && result[i] == ':' && result[i + 1] == ':') start = i + 2;
  }
  return result.substr(start);
}

// An item that does not decode to an object fails, and one failing item rejects the whole list or
// set. Values of other kinds are rejected outright.
bool isOfExpectedType(const qkl::ArchiveValue& value, const ViewModel::ExpectedType& expected) {
  auto objectMatches = [&expected](const qkl::ArchiveValue& item) {
    const std::shared_ptr<qkl::Archivable> object = qkl::ArchiveRegistry::decode(item);
    return object && expected(*object);
  };
  switch (value.kind()) {
    case qkl::ArchiveValue::Kind::kObject:
      return objectMatches(value);
    case qkl::ArchiveValue::Kind::kList:
    case qkl::ArchiveValue::Kind::kSet:
      for (const qkl::ArchiveValue& item : value.items()) {
        if (!objectMatches(item)) return false;
      }
      return true;
    default:
      return false;
  }
}

// A null stored under a key counts as no value.
bool isStoredNull(std::string_view bytes) {
  qkl::ArchiveReader reader(bytes);
  // All three must hold: a readable frame, a null in it, and nothing after the null.
  return reader.readFrame() && reader.takeNull() && reader.atEnd();
}

}  // namespace

std::string ViewModel::viewModelClassName() const { return demangled(typeid(*this)); }

// During construction the dynamic type is the class whose constructor is running.
std::string ViewModel::currentClassName() const { return demangled(typeid(*this)); }

std::string ViewModel::storageKey(const std::string& property) const {
  // The virtual call lets an override of viewModelClassName() change the prefix of every key.
  return viewModelClassName() + "_" + property;
}

void ViewModel::declareUnarchivableProperty(const std::string& name) {
  Property property;
  // read, write and writeBytes stay empty here, and calling an empty std::function throws, so
  // callers check archivable first.
  property.declaration = {name, currentClassName(), false};
  properties_.push_back(std::move(property));
}

std::vector<const ViewModel::Property*> ViewModel::effectiveProperties() const {
  std::map<std::string, const Property*> byName;
  // Later declarations overwrite earlier ones, so a subclass's wins. The map also sorts the result
  // by name, and the pointers hold only until properties_ grows.
  for (const Property& property : properties_) byName[property.declaration.name] = &property;
  std::vector<const Property*> result;
  result.reserve(byName.size());
  for (const auto& [name, property] : byName) result.push_back(property);
  return result;
}

std::set<std::string> ViewModel::propertyKeys() const {
  std::set<std::string> keys;
  for (const Property& property : properties_) keys.insert(property.declaration.name);
  return keys;
}

void ViewModel::enumeratePropertiesUsingBlock(
    const std::function<void(const PropertyDeclaration&, bool* stop)>& block) const {
  // Declarations are grouped by class, base classes first; walk the groups from the most
  // derived, each group in its own order.
  size_t end = properties_.size();
  bool stop = false;
  // For Base a, Base b, Sub c the block gets c, a, b. A name declared in both classes is handed
  // out twice, unlike in effectiveProperties().
  while (end > 0 && !stop) {
    size_t begin = end;
    const std::string& owner = properties_[end - 1].declaration.declaringClass;
    while (begin > 0 && properties_[begin - 1].declaration.declaringClass == owner) --begin;
    for (size_t i = begin; i < end && !stop; ++i) block(properties_[i].declaration, &stop);
    end = begin;
  }
}

std::shared_ptr<KeyValueStore> ViewModel::userStore() const {
  return storage_ ? storage_->userDB() : nullptr;
}

std::shared_ptr<KeyValueStore> ViewModel::commonStore() const {
  return storage_ ? storage_->commonDB() : nullptr;
}

void ViewModel::saveToUserDomain() {
  const auto store = userStore();
  if (!store) return;
  for (const Property* property : effectiveProperties()) {
    const std::string key = storageKey(property->declaration.name);
    qkl::ArchiveValue value;
    // An unarchivable property leaves value null, so its key is removed below, just as for a
    // property without a value.
    if (property->declaration.archivable) value = property->read();
    if (value.isNull()) {
      store->remove(key);
    } else {
      store->putValue(key, value);
    }
  }
}

void ViewModel::saveToCommonDomain() {
  const auto store = commonStore();
  if (!store) return;
  for (const Property* property : effectiveProperties()) {
    // Unlike the user domain, this leaves the key of an unarchivable property untouched and stores
    // a null rather than removing the key.
    if (!property->declaration.archivable) continue;
    store->putValue(storageKey(property->declaration.name), property->read());
  }
}

void ViewModel::restoreFromUserDomain() { restoreFrom(userStore(), nullptr); }

void ViewModel::restoreFromUserDomainWithExpectDict(const ExpectDict& expect) { restoreFrom(userStore(), &expect); }

void ViewModel::restoreFromCommonDomain() { restoreFrom(commonStore(), nullptr); }

void ViewModel::restoreFrom(const std::shared_ptr<KeyValueStore>& store, const ExpectDict* expect) {
  if (!store) return;
  for (const Property* property : effectiveProperties()) {
    if (!property->declaration.archivable) continue;
    const std::string key = storageKey(property->declaration.name);
    // A property listed in expect skips the direct path, because its type can only be checked on
    // the value tree.
    if (!expect || !expect->count(property->declaration.name)) {
      // A property taken as it is decodes straight from the bytes; only bytes that do not decode
      // so go through the value tree below (which logs what it finds wrong with them).
      const std::optional<std::string> bytes = store->getData(key);
      // A missing key or a stored null leaves the property's current value in place.
      if (!bytes || isStoredNull(*bytes)) continue;
      if (property->writeBytes(*bytes)) continue;
    }
    const std::optional<qkl::ArchiveValue> value = store->getValue(key);
    if (!value) continue;
    if (expect) {
      const auto expected = expect->find(property->declaration.name);
      if (expected != expect->end() && !isOfExpectedType(*value, expected->second)) continue;
    }
    // The field is assigned only after a successful decode, so a value of the wrong type changes
    // nothing and the loop goes on.
    property->write(*value);
  }
}
