#ifndef QKL_COMMON_PHOTOPICKER_H_
#define QKL_COMMON_PHOTOPICKER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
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
  // (empty when the user cancels). The picker may hand back more than `maxCount`: callers keep
  // the first ones.
  virtual void pickPhotos(int64_t maxCount, Completion completion) = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_PHOTOPICKER_H_
