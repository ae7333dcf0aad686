#ifndef QKL_PROTOCOL_COMMON_DECODEARENA_H_
#define QKL_PROTOCOL_COMMON_DECODEARENA_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// The compiler's header marks memory for AddressSanitizer when it is on and compiles to nothing
// when it is off, so the same code is built with and without it.
#include <sanitizer/asan_interface.h>
#define QKL_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QKL_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))

namespace qkl {

// Memory for the shared objects one decode makes (nested structs and containers):
// they are carved one after the other out of a few large pieces instead of one heap allocation
// each. Every object keeps its own shared owner and is destroyed when its last owner goes, as
// before; the pieces go back to the heap when the last object made in them is gone. So an object
// kept after the rest of its reply is gone keeps that reply's pieces (a few kilobytes) alive.
//
// Only the thread that decodes allocates, and only while its DecodeSession is open; objects may be
// released from any thread.
class DecodeArena {
 public:
  DecodeArena(const DecodeArena&) = delete;
  DecodeArena& operator=(const DecodeArena&) = delete;

  // A new arena whose first piece holds `firstPiece` bytes, open until close().
  static DecodeArena* create(size_t firstPiece);

  void* allocate(size_t size) {
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size > static_cast<size_t>(end_ - cursor_)) grow(size);
    void* p = cursor_;
    cursor_ += size;
    QKL_ARENA_UNPOISON(p, size);
    ++made_;
    return p;
  }
  void deallocate(void* p, size_t size) noexcept {
    QKL_ARENA_POISON(p, (size + kAlign - 1) & ~(kAlign - 1));
    release();
  }
  // The end of the decode that made the arena: from here on the arena lives as long as its objects.
  void close() noexcept { drop(kOpen - made_); }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kMaxPiece = 64 * 1024;
  // While the decode runs, the count of live objects carries this bias instead of one atomic
  // increment per object made, and objects let go meanwhile cannot bring it to zero; close()
  // takes the bias off and adds the objects made.
  static constexpr uint64_t kOpen = uint64_t{1} << 62;
  struct Piece {
    Piece* next;
    size_t size;  // usable bytes after the header
  };

  void release() noexcept { drop(1); }
  void drop(uint64_t count) noexcept {
    if (refs_.fetch_sub(count, std::memory_order_acq_rel) == count) destroy(this);
  }

  DecodeArena(char* begin, char* end, size_t nextPiece) : cursor_(begin), end_(end), nextPiece_(nextPiece) {}
  void grow(size_t size);
  static void destroy(DecodeArena* arena) noexcept;

  std::atomic<uint64_t> refs_{kOpen};
  uint64_t made_ = 0;  // objects made; the decoding thread only
  char* cursor_;
  char* end_;
  size_t nextPiece_;
  Piece* pieces_ = nullptr;  // pieces after the first, which shares the arena's own allocation
  size_t firstSize_ = 0;
};

// An allocator over an arena for std::allocate_shared: each allocation holds the arena.
template <class T>
struct DecodeArenaAllocator {
  using value_type = T;
  DecodeArena* arena;
  explicit DecodeArenaAllocator(DecodeArena* a) noexcept : arena(a) {}
  template <class U>
  DecodeArenaAllocator(const DecodeArenaAllocator<U>& other) noexcept : arena(other.arena) {}
  T* allocate(size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { arena->deallocate(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const DecodeArenaAllocator<U>& other) const noexcept { return arena == other.arena; }
};

// Open while a decode runs on this thread: objects the decoder makes come from one arena, made on
// the first such object. Sessions nest; an inner one uses the outer one's arena.
class DecodeSession {
 public:
  // `inputSize`: the bytes to decode, which sizes the first piece.
  explicit DecodeSession(size_t inputSize) : outer_(current_) {
    if (outer_ == nullptr) {
      inputSize_ = inputSize;
      current_ = this;
    }
  }
  ~DecodeSession() {
    if (outer_ == nullptr) {
      current_ = nullptr;
      if (arena_ != nullptr) arena_->close();
    }
  }
  DecodeSession(const DecodeSession&) = delete;
  DecodeSession& operator=(const DecodeSession&) = delete;

  // A new T, from this thread's open session's arena, or from the heap when none is open.
  template <class T, class... Args>
  static std::shared_ptr<T> makeShared(Args&&... args) {
    if (DecodeSession* s = current_) {
      return std::allocate_shared<T>(DecodeArenaAllocator<T>(s->arena()), std::forward<Args>(args)...);
    }
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

 private:
  DecodeArena* arena();

  static inline thread_local DecodeSession* current_ = nullptr;
  DecodeSession* outer_;
  DecodeArena* arena_ = nullptr;
  size_t inputSize_ = 0;
};

}  // namespace qkl

#endif  // QKL_PROTOCOL_COMMON_DECODEARENA_H_
