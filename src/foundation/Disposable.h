#ifndef QKL_FOUNDATION_DISPOSABLE_H_
#define QKL_FOUNDATION_DISPOSABLE_H_

#include <functional>
#include <memory>
#include <utility>

namespace qkl {

// A handle that ends something: a subscription, an observer, running work. Copies share one
// state, so disposing any copy disposes them all. The action runs at most once, on the thread
// that disposes first.
// Thread-safe.
class Disposable {
 public:
  // A disposable with nothing to do.
  Disposable();
  explicit Disposable(std::function<void()> action);

  void dispose() const;
  bool isDisposed() const;

 private:
  friend class CompositeDisposable;
  struct State;
  std::shared_ptr<State> state_;
};

// A disposable holding others, disposed all together. A disposable added after this one was
// disposed is disposed at once.
// Thread-safe.
class CompositeDisposable {
 public:
  CompositeDisposable();

  void add(Disposable disposable) const;
  // Forgets `disposable` (compared by identity) without disposing it.
  void remove(const Disposable& disposable) const;

  void dispose() const;
  bool isDisposed() const;

  // A disposable that disposes this composite.
  Disposable asDisposable() const;

 private:
  struct State;
  explicit CompositeDisposable(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Disposes what it holds when it goes out of scope: ties a subscription to an owner's lifetime.
class ScopedDisposable {
 public:
  ScopedDisposable() = default;
  explicit ScopedDisposable(Disposable disposable) { composite_.add(std::move(disposable)); }
  ~ScopedDisposable() { composite_.dispose(); }

  ScopedDisposable(const ScopedDisposable&) = delete;
  ScopedDisposable& operator=(const ScopedDisposable&) = delete;

  void add(Disposable disposable) const { composite_.add(std::move(disposable)); }
  ScopedDisposable& operator+=(Disposable disposable) {
    add(std::move(disposable));
    return *this;
  }

 private:
  CompositeDisposable composite_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_DISPOSABLE_H_
