#ifndef QKL_CIRCLE_CLASSCIRCLEWRITEVIEWMODEL_H_
#define QKL_CIRCLE_CLASSCIRCLEWRITEVIEWMODEL_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "circle/CircleServices.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

// Publishing a post: the photos are staged at once and queued as uploads, then the post request;
// a placeholder feed shows the post in every list while the task queue sends it.
// Main thread only.
class ClassCircleWriteViewModel {
 public:
  static constexpr size_t kMaxPhotos = 9;
  static constexpr size_t kMaxTextLength = 2000;  // UTF-16 code units

  explicit ClassCircleWriteViewModel(CircleServices services);

  struct Outcome {
    std::shared_ptr<QKLFeed> placeholder;  // none when nothing was queued
    std::vector<std::filesystem::path> unreadable;  // photos that could not be staged, left out
  };
  // Queues the post of `text` with `photos` (files, at most kMaxPhotos are taken) for the
  // activity `actID` (0: the class circle). Photos that cannot be staged are left out; when
  // nothing is left (no text, no photo) nothing is queued.
  Outcome sendFeedContent(const std::string& text, const std::vector<std::filesystem::path>& photos, int64_t actID);

 private:
  const CircleServices services_;
};

// True when `text` has something besides white space and line breaks.
bool hasPostText(const std::string& text);
// The length of UTF-8 `text` in UTF-16 code units.
size_t utf16Length(const std::string& text);

}  // namespace qkl

#endif  // QKL_CIRCLE_CLASSCIRCLEWRITEVIEWMODEL_H_
