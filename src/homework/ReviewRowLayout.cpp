/*
 * Turns one reviewed homework into an ordered list of rows, each with its cell identifier, height
 * and content. Texts are measured here with the same margins for every row of a kind, and the
 * models of ReviewRowModels decide whether the note, result and voice rows exist. Some heights
 * depend on neighbours: the last result and the closing row change with what follows or precedes
 * them.
 */
#include "homework/ReviewRowLayout.h"

#include <cmath>

#include "common/DateFormatter.h"
#include "homework/ReviewRowModels.h"
#include "homework/ZQHomeworkAddition.h"
#include "platform/TextMeasurer.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl {
namespace {

bool isFilled(const std::optional<std::string>& text) { return text && !text->empty(); }

// Measures all runs joined as one text in the font of the first run, so runs of differing size or
// wrapping would be measured wrongly. The result is not rounded; callers round as they need.
double textHeight(const StyledText& text, double width, const TextMeasurer& measurer) {
  if (text.empty()) return 0;
  Font font;
  font.pointSize = text.front().style.fontSize;
  font.charWrap = text.front().style.lineBreak == LineBreak::kCharWrap;
  return measurer.sizeOfText(plainText(text), font, width).height;
}

double resultHeight(const QKLHomeworkCheckingResultModel& row, double width, const TextMeasurer& measurer) {
  const double measureWidth = std::floor(width - 90 - 20);
  // A result row has a detail run even when its value is blank, so the joined text is tested, not
  // the vector. The caption then gives the height, and past this line detail.front() exists.
  if (plainText(row.detail).empty()) return textHeight(row.title, measureWidth, measurer);
  double height = std::ceil(textHeight(row.detail, measureWidth, measurer));
  // A one-line text does not keep the spacing below its line.
  const double spacing = row.detail.front().style.lineSpacing;
  const double oneLine = std::ceil(textHeight({AttributedText{"字", row.detail.front().style}}, 0, measurer));
  // The tolerance of 1 absorbs rounding. With a line of 17 and a spacing of 4, a height of 21
  // becomes 17, while 42 stays.
  if (std::abs(height - (oneLine + spacing)) < 1) height -= spacing;
  return height;
}

}  // namespace

int reviewPhotoColumns(size_t count) { return count == 2 || count == 4 ? 2 : 3; }

double reviewContentHeight(size_t count) {
  const size_t columns = static_cast<size_t>(reviewPhotoColumns(count));
  // Rounds up: five photos in three columns give (5 + 2) / 3 = 2 rows. Held as a double because no
  // photos give 0 rows, and rows - 1 must then be -1 instead of wrapping round.
  const double rows = static_cast<double>((count + columns - 1) / columns);
  return 10 + 10 + 17 + 10 + (rows * 72 + (rows - 1) * 10) + 10;
}

std::vector<LayoutContainer> reviewRowsForHomework(const ZQHomework& homework, double width, const TextMeasurer& measurer,
                                                   const DateFormatter& dayFormatter,
                                                   std::function<void(int64_t)> openTutor) {
  std::vector<LayoutContainer> rows;
  QKLHomeworkCheckingContentModel content;
  content.title = dayFormatter.stringFromDate(Clock::TimePoint(std::chrono::seconds(homework.createTime())));
  if (homework.subject() && homework.subject()->name()) content.title += *homework.subject()->name();
  content.state = getStateString(homework);
  if (homework.photoList()) content.photoUrls = *homework.photoList();
  const double contentHeight = reviewContentHeight(content.photoUrls.size());
  rows.push_back(LayoutContainer{kContentCellId, contentHeight, content, 0});

  if (auto note = QKLHomeworkCheckingAdditionModel::modelWithHomework(homework)) {
    const double height = std::floor(textHeight(note->content, std::floor(width - 20), measurer)) + 2 + 10;
    rows.push_back(LayoutContainer{kAdditionCellId, height, *note, 0});
  }

  const auto results = QKLHomeworkCheckingResultModel::resultsWithHomework(homework);
  const bool hasVoice = isFilled(homework.audioURL());
  for (size_t i = 0; i < results.size(); ++i) {
    double height = 10 + resultHeight(results[i], width, measurer);
    // Results come as three or none, so index 2 is the last one; it gets 10 more below it when no
    // voice row follows.
    if (i == 2 && !hasVoice) height += 10;
    rows.push_back(LayoutContainer{kResultCellId, height, results[i], 0});
  }

  if (auto voice = QKLHomeworkCheckingAudioModel::modelWithHomework(homework)) {
    rows.push_back(LayoutContainer{kAudioCellId, QKLHomeworkCheckingAudioModel::kRowHeight, *voice, 0});
  }

  const auto& teacher = homework.teacher();
  if (teacher && teacher->teacherId() >= 1) {
    QKLHomeworkCheckingHeaderModel header;
    header.avatarUrl = teacher->avatarURL().value_or("");
    header.name = teacher->name().value_or("");
    header.detail = isFilled(homework.progress()) ? *homework.progress() : "";
    // The id is copied into the callback, which may run after the homework is gone. Without
    // openTutor the callback stays empty.
    const int64_t teacherId = teacher->teacherId();
    if (openTutor) header.avatarDidTouched = [openTutor, teacherId] { openTutor(teacherId); };
    rows.push_back(LayoutContainer{kHeaderCellId, 42, header, 0});
  } else if (!results.empty()) {
    // Reuses the tutor's cell identifier with empty content, so that cell must cope with having no
    // model.
    rows.push_back(LayoutContainer{kHeaderCellId, 12, {}, 0});
  }
  return rows;
}

std::vector<LayoutContainer> reviewIntroductionRows() { return {LayoutContainer{kTopIntroductionCellId, 150, {}, 0}}; }

}  // namespace qkl
