#ifndef QKL_FOUNDATION_RUNNINGINSTANCE_H_
#define QKL_FOUNDATION_RUNNINGINSTANCE_H_

#include <atomic>
#include <cstdio>
#include <cstdlib>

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

}  // namespace qkl

#endif  // QKL_FOUNDATION_RUNNINGINSTANCE_H_
