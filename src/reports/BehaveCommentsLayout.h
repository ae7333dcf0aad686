#ifndef QKL_REPORTS_BEHAVECOMMENTSLAYOUT_H_
#define QKL_REPORTS_BEHAVECOMMENTSLAYOUT_H_

#include <memory>
#include <string>
#include <vector>

#include "common/DateFormatter.h"
#include "platform/TextMeasurer.h"
#include "protocol/reports/ReportsTypes.h"

namespace qkl {

// Where the teacher comments under an expanded behaviour report go. The footer draws exactly
// these pieces and is exactly `height` high, so the drawing always fits.
struct BehaveCommentsLayout {
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };
  struct Comment {
    std::string author;  // nickName followed by tag
    Rect authorRect;
    Rect dotRect;
    std::string date;  // "yyyy/MM/dd HH:mm"
    Rect dateRect;
    std::string content;
    Rect contentRect;
    bool separator = false;  // a line under the comment (all but the last)
    Rect separatorRect;
  };

  static constexpr double kTop = 5;
  static constexpr double kInset = 15;
  static const Font kAuthorFont;   // 12 pt
  static const Font kContentFont;  // 14 pt
  static constexpr const char* kDot = "∙";

  std::vector<Comment> comments;
  double height = kTop;

  // `dates` formats each comment's timestamp (seconds since 1970).
  static BehaveCommentsLayout make(const std::vector<std::shared_ptr<QKLPerformanceReportComment>>* comments,
                                   double width, const TextMeasurer& measurer, const DateFormatter& dates);
  // The footer's date format, made once and shared by every footer.
  static const DateFormatter& sharedDateFormatter();
};

}  // namespace qkl

#endif  // QKL_REPORTS_BEHAVECOMMENTSLAYOUT_H_
