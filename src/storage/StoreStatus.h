#ifndef QKL_STORAGE_STORESTATUS_H_
#define QKL_STORAGE_STORESTATUS_H_

#include <string>
#include <utility>

// The outcome of a store read, after leveldb's Status: the value was read, the key is absent (not
// an error), the store could not be read (closed, or the disk failed), or the stored bytes do not
// decode. A caller that writes back what it read tells the last two from an absent key, so that a
// passing fault never overwrites what it could not read.
class StoreStatus {
 public:
  StoreStatus() = default;

  static StoreStatus OK() { return StoreStatus(); }
  static StoreStatus NotFound(std::string message) { return StoreStatus(Code::kNotFound, std::move(message)); }
  static StoreStatus IOError(std::string message) { return StoreStatus(Code::kIOError, std::move(message)); }
  static StoreStatus Corruption(std::string message) { return StoreStatus(Code::kCorruption, std::move(message)); }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }

  // "OK", or the kind and the message ("IO error: ...").
  std::string ToString() const;

 private:
  enum class Code { kOk, kNotFound, kIOError, kCorruption };
  StoreStatus(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

#endif  // QKL_STORAGE_STORESTATUS_H_
