#ifndef QKL_FOUNDATION_RUNNINGINSTANCE_H_
#define QKL_FOUNDATION_RUNNINGINSTANCE_H_

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace qkl {

// The object of class T that the running client core made, behind the class's documented shared
// accessor (sharedManager(), sharedSession(), ...). The accessor only reads it: it never makes
// the object, so the order in which objects come to life is the core's, and a use before the core
// runs (or after it stopped) is a programming error that aborts with a clear message.
//
// Thread-safe. The core registers its objects after building them and clears them before
// destroying them.
template <class T>
class RunningInstance {
 public:
  // REQUIRES: a running core registered its T. `accessor` names the accessor in the message.
  static T& get(const char* accessor) {
    T* instance = slot().load(std::memory_order_acquire);
    if (instance == nullptr) {
      std::fprintf(stderr, "%s: no client core is running (build a ClientCore first)\n", accessor);
      std::abort();
    }
    return *instance;
  }

  // The registered object, or nullptr.
  static T* find() { return slot().load(std::memory_order_acquire); }

  // Registers `instance` (nullptr clears) and returns the one registered before.
  static T* exchange(T* instance) { return slot().exchange(instance, std::memory_order_acq_rel); }

  // Registers an object for one scope (tests of one object that reaches another through its
  // shared accessor), putting back what was registered before.
  class Scoped {
   public:
    explicit Scoped(T& instance) : previous_(exchange(&instance)) {}
    ~Scoped() { exchange(previous_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    T* const previous_;
  };

 private:
  static std::atomic<T*>& slot() {
    static std::atomic<T*> instance{nullptr};
    return instance;
  }
};

// RunningInstance for the objects whose shared accessor hands out shared ownership
// (sharedSDK(), sharedClient(), ...): the core registers its object, the accessor reads it.
// Thread-safe.
template <class T>
class RunningShared {
 public:
  // REQUIRES: a running core registered its T. `accessor` names the accessor in the message.
  static std::shared_ptr<T> get(const char* accessor) {
    std::shared_ptr<T> instance = find();
    if (instance == nullptr) {
      std::fprintf(stderr, "%s: no client core is running (build a ClientCore first)\n", accessor);
      std::abort();
    }
    return instance;
  }

  // The registered object, or nullptr.
  static std::shared_ptr<T> find() {
    std::lock_guard lock(mutex());
    return slot();
  }

  // Registers `instance` (nullptr clears) and returns the one registered before.
  static std::shared_ptr<T> exchange(std::shared_ptr<T> instance) {
    std::lock_guard lock(mutex());
    return std::exchange(slot(), std::move(instance));
  }

  // Registers an object for one scope (tests), putting back what was registered before.
  class Scoped {
   public:
    explicit Scoped(std::shared_ptr<T> instance) : previous_(exchange(std::move(instance))) {}
    ~Scoped() { exchange(std::move(previous_)); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    std::shared_ptr<T> previous_;
  };

 private:
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::shared_ptr<T>& slot() {
    static std::shared_ptr<T>* instance = new std::shared_ptr<T>();  // guarded by mutex(); never destroyed
    return *instance;
  }
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_RUNNINGINSTANCE_H_
