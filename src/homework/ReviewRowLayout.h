#ifndef QKL_HOMEWORK_REVIEWROWLAYOUT_H_
#define QKL_HOMEWORK_REVIEWROWLAYOUT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/LayoutContainer.h"

class ZQHomework;

namespace qkl {

class DateFormatter;
class TextMeasurer;

// The photos, date, subject and state of a reviewed homework: its first row.
struct QKLHomeworkCheckingContentModel {
  std::string title;
  std::optional<std::string> state;
  std::vector<std::string> photoUrls;
  double defaultImageSize = 72;  // a square tile
  double imageSpacing = 10;
};

// The tutor under a reviewed homework; a tap on the avatar runs avatarDidTouched.
struct QKLHomeworkCheckingHeaderModel {
  std::string avatarUrl;
  std::string name;
  std::string detail;
  std::function<void()> avatarDidTouched;
};

// Row identifiers of a reviewed homework.
inline constexpr const char* kContentCellId = "QKLHomeworkCheckingContentCell";
inline constexpr const char* kAdditionCellId = "QKLHomeworkCheckingAdditionCell";
inline constexpr const char* kResultCellId = "QKLHomeworkCheckingResultCell";
inline constexpr const char* kAudioCellId = "QKLHomeworkCheckingAudioCell";
inline constexpr const char* kHeaderCellId = "QKLHomeworkCheckingHeaderCell";
inline constexpr const char* kTopIntroductionCellId = "QKLTopIntroductionCell";

// The columns of a photo grid of `count` photos: two for 2 and 4, else three.
int reviewPhotoColumns(size_t count);
// Height of the first row for `count` photos: 47 + rows × 72 + (rows − 1) × 10.
double reviewContentHeight(size_t count);

// Computes the rows of one reviewed homework at `width`, measuring its texts once: the content
// row, the note, the three results, the voice and the tutor (or a blank closing row after results
// without a tutor). `openTutor` is what a tap on the tutor's avatar does with his id.
// Main thread only.
std::vector<LayoutContainer> reviewRowsForHomework(const ZQHomework& homework, double width, const TextMeasurer& measurer,
                                                   const DateFormatter& dayFormatter,
                                                   std::function<void(int64_t teacherId)> openTutor);
// The one row of the service introduction.
std::vector<LayoutContainer> reviewIntroductionRows();

}  // namespace qkl

#endif  // QKL_HOMEWORK_REVIEWROWLAYOUT_H_
