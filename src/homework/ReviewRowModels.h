#ifndef QKL_HOMEWORK_REVIEWROWMODELS_H_
#define QKL_HOMEWORK_REVIEWROWMODELS_H_

#include <optional>
#include <string>
#include <vector>

#include "homework/StyledText.h"

class ZQHomework;

namespace qkl {

// The content of the note, result and voice rows of a reviewed homework, and what each holds for
// one homework. The cells show them through QKLRefreshUIProtocol.

struct QKLHomeworkCheckingResultModel {
  StyledText title;
  StyledText detail;

  // The three result rows ("检查结果：" with the counts and ratio, "掌握程度：", "老师点评："),
  // made when a count is above 0 or the level or comment has text; otherwise none.
  static std::vector<QKLHomeworkCheckingResultModel> resultsWithHomework(const ZQHomework& homework);
};

struct QKLHomeworkCheckingAdditionModel {
  StyledText content;

  // "补充：" and the memo; none when the memo is empty.
  static std::optional<QKLHomeworkCheckingAdditionModel> modelWithHomework(const ZQHomework& homework);
};

struct QKLHomeworkCheckingAudioModel {
  static constexpr double kRowHeight = 56;

  std::optional<std::string> audioURL;

  // None when the homework has no voice comment.
  static std::optional<QKLHomeworkCheckingAudioModel> modelWithHomework(const ZQHomework& homework);
};

// Review records name their voices by address; only a web address is fetched and played, never a
// file of this computer that a record might name.
bool isReviewVoiceURL(const std::string& url);

// Styles of the review rows: captions, values and the counts' colours.
inline constexpr uint32_t kReviewGreen = 0x39b54a;
inline constexpr uint32_t kReviewRed = 0xff0000;
AttributedText reviewCaption(std::string text);
AttributedText reviewValue(std::string text, std::optional<uint32_t> color = std::nullopt);

}  // namespace qkl

#endif  // QKL_HOMEWORK_REVIEWROWMODELS_H_
