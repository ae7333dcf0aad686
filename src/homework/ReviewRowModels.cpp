/*
 * Builds the styled texts of the result, note and voice rows from a homework's fields. Each
 * factory returns nothing when its fields are blank, and the row layout leaves out those rows.
 * reviewCaption() and reviewValue() give all runs one font size and wrapping, which the layout
 * relies on when it measures by the first run.
 */
#include "homework/ReviewRowModels.h"

#include <string_view>

#include "protocol/zq/ZqTypes.h"

namespace qkl {
namespace {

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Only `text` is folded to lower case, and only its ASCII letters, so `prefix` must be given in
// lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

AttributedText reviewCaption(std::string text) {
  return AttributedText{std::move(text), TextStyle{0x666666, 14, 0, LineBreak::kCharWrap, false, false}};
}

AttributedText reviewValue(std::string text, std::optional<uint32_t> color) {
  // Tests whether a colour was given, not its value, so an explicit 0 (black) is kept.
  return AttributedText{std::move(text), TextStyle{color ? color : 0x333333, 14, 0, LineBreak::kCharWrap, false, false}};
}

std::vector<QKLHomeworkCheckingResultModel> QKLHomeworkCheckingResultModel::resultsWithHomework(const ZQHomework& homework) {
  // One filled field is enough for all three rows, so a homework with only a comment also shows
  // zero counts and a blank level. The layout counts on three rows or none.
  if (homework.rightCount() <= 0 && homework.wrongCount() <= 0 && !hasText(homework.level()) &&
      !hasText(homework.comment())) {
    return {};
  }
  std::vector<QKLHomeworkCheckingResultModel> rows;
  rows.push_back({{reviewCaption("检查结果：")},
                  {reviewValue("正确" + std::to_string(homework.rightCount()) + "题", kReviewGreen), reviewValue("  "),
                   reviewValue("错误" + std::to_string(homework.wrongCount()) + "题", kReviewRed), reviewValue("  "),
                   reviewValue("准确率" + homework.rightRatio().value_or(""))}});
  rows.push_back({{reviewCaption("掌握程度：")}, {reviewValue(homework.level().value_or(""))}});
  rows.push_back({{reviewCaption("老师点评：")}, {reviewValue(homework.comment().value_or(""))}});
  return rows;
}

std::optional<QKLHomeworkCheckingAdditionModel> QKLHomeworkCheckingAdditionModel::modelWithHomework(
    const ZQHomework& homework) {
  if (!hasText(homework.memo())) return std::nullopt;
  return QKLHomeworkCheckingAdditionModel{{reviewCaption("补充："), reviewValue(*homework.memo())}};
}

std::optional<QKLHomeworkCheckingAudioModel> QKLHomeworkCheckingAudioModel::modelWithHomework(const ZQHomework& homework) {
  // The layout tests audioURL the same way to space the last result; change both together.
  if (!hasText(homework.audioURL())) return std::nullopt;
  return QKLHomeworkCheckingAudioModel{homework.audioURL()};
}

bool isReviewVoiceURL(const std::string& url) {
  return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

}  // namespace qkl
