#ifndef QKL_COMMON_PHOTOPICKER_H_
#define QKL_COMMON_PHOTOPICKER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qkl {

// Where the user picks photos from the photo library: on Linux, files chosen from disk (a file
// dialog in the app); tests script it.
// Main thread only.
class PhotoPicker {
 public:
  using Completion = std::function<void(std::vector<std::filesystem::path>)>;

  virtual ~PhotoPicker() = default;

  // Lets the user choose up to `maxCount` photos; `completion` runs once with the chosen files
  // (empty when the user cancels). The picker may hand back more than `maxCount` (a file dialog
  // cannot refuse a pick): callers keep the first ones and say so (keepFirstPhotos).
  virtual void pickPhotos(int64_t maxCount, Completion completion) = 0;
};

// What a person is told when they chose more photos than a list takes: "最多可选N张图片", N the
// most the list holds.
inline std::string photoLimitMessage(int64_t maxCount) { return "最多可选" + std::to_string(maxCount) + "张图片"; }

// Keeps the first `room` photos of `picked` (none when `room` is not positive); true when some
// were left out, which the person must be told (photoLimitMessage).
inline bool keepFirstPhotos(std::vector<std::filesystem::path>& picked, int64_t room) {
  const size_t keep = room > 0 ? static_cast<size_t>(room) : 0;
  if (picked.size() <= keep) return false;
  picked.resize(keep);
  return true;
}

}  // namespace qkl

#endif  // QKL_COMMON_PHOTOPICKER_H_
