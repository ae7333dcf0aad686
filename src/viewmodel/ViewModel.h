#ifndef QKL_VIEWMODEL_VIEWMODEL_H_
#define QKL_VIEWMODEL_VIEWMODEL_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KeyedArchive.h"

class KeyValueStore;
class QKLStorageManager;

// Base of the client's view models, with a cache that lets a view model come back after a
// relaunch with its last state: its persisted properties are saved into the per-user store (or
// the common store) under "<class name>_<property name>" and put back into a new instance.
//
// A view model declares its persisted properties in its constructor, once each:
//
//   NoticeListViewModel::NoticeListViewModel() {
//     persistProperty("notices", &notices_);          // any archivable type
//     persistProperty("lastRefresh", &lastRefresh_);
//     declareUnarchivableProperty("refreshCommand");  // saved as removed, never restored
//   }
//
// Derived values (read-only, no storage of their own) are simply not declared. A name declared
// again by a subclass counts once and uses the subclass's storage. Keys take the name of the
// actual class, so two subclasses of one base keep separate copies of the base's properties.
//
// Main thread only, like the view models. Not copyable: declarations point into the object.
class ViewModel {
 public:
  // Tells whether an archived object is of the type a property expects (or a subtype of it).
  using ExpectedType = std::function<bool(const qkl::Archivable&)>;
  using ExpectDict = std::map<std::string, ExpectedType>;

  template <class T>
  static ExpectedType expectType() {
    return [](const qkl::Archivable& object) { return dynamic_cast<const T*>(&object) != nullptr; };
  }

  // One property declaration, as enumeratePropertiesUsingBlock() hands it out.
  struct PropertyDeclaration {
    std::string name;
    std::string declaringClass;
    bool archivable = true;
  };

  ViewModel() = default;
  virtual ~ViewModel() = default;
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;

  // The stores used; none: nothing is saved or restored.
  void setStorageManager(QKLStorageManager* storage) { storage_ = storage; }

  // The name of the actual class (the dynamic type's name, without namespaces), which begins
  // every key.
  virtual std::string viewModelClassName() const;
  // "<class name>_<property>".
  std::string storageKey(const std::string& property) const;

  // For each persisted property: a present, archivable value is put under its key in the user
  // store; otherwise (none, or a type without archiving) the key is removed. Does nothing without
  // a user store.
  void saveToUserDomain();
  // For each persisted property whose key holds a value of the property's type, sets the
  // property to it; other properties keep their values. Does nothing without a user store.
  void restoreFromUserDomain();
  // Like restoreFromUserDomain(), but a property listed in `expect` is set only when the stored
  // value is an object of the expected type, or a list all of whose elements are (an empty list
  // passes).
  void restoreFromUserDomainWithExpectDict(const ExpectDict& expect);
  // For each archivable persisted property: puts its value, none included (which reads back as
  // none), under its key in the common store.
  void saveToCommonDomain();
  void restoreFromCommonDomain();

  // The names of the persisted properties.
  std::set<std::string> propertyKeys() const;
  // Calls `block` with each declaration, the actual class's own first, then each ancestor's;
  // the block may set *stop to end the walk.
  void enumeratePropertiesUsingBlock(const std::function<void(const PropertyDeclaration&, bool* stop)>& block) const;

 protected:
  // Declares a persisted property kept in `*field` (a member of this object). T is any type the
  // keyed archive handles; a null pointer or empty optional counts as no value.
  template <class T>
  void persistProperty(const std::string& name, T* field) {
    Property property;
    property.declaration = {name, currentClassName(), true};
    property.read = [field] { return qkl::archiveEncode(*field); };
    property.write = [field](const qkl::ArchiveValue& value) {
      std::optional<T> decoded = qkl::archiveDecode<T>(value);
      if (!decoded) return false;
      *field = std::move(*decoded);
      return true;
    };
    property.writeBytes = [field](std::string_view bytes) {
      std::optional<T> decoded = qkl::unarchive<T>(bytes);
      if (!decoded) return false;
      *field = std::move(*decoded);
      return true;
    };
    properties_.push_back(std::move(property));
  }

  // Declares a persisted property whose value cannot be archived (signals, commands, subjects,
  // subscriptions): saving removes its key, restoring leaves it alone.
  void declareUnarchivableProperty(const std::string& name);

 private:
  struct Property {
    PropertyDeclaration declaration;
    std::function<qkl::ArchiveValue()> read;               // null when the property has no value
    std::function<bool(const qkl::ArchiveValue&)> write;   // false: not of the property's type
    // The same straight from archived bytes, without a value tree.
    std::function<bool(std::string_view)> writeBytes;
  };

  // The class whose constructor is running (declarations are made there).
  std::string currentClassName() const;
  // The declaration in effect for each name: the last one made, which is the most derived.
  std::vector<const Property*> effectiveProperties() const;
  std::shared_ptr<KeyValueStore> userStore() const;
  std::shared_ptr<KeyValueStore> commonStore() const;
  void restoreFrom(const std::shared_ptr<KeyValueStore>& store, const ExpectDict* expect);

  QKLStorageManager* storage_ = nullptr;
  std::vector<Property> properties_;  // in declaration order: base classes first
};

#endif  // QKL_VIEWMODEL_VIEWMODEL_H_
