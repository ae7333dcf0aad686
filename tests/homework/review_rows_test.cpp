// The review state texts, what the note, result and voice rows hold for a homework, and the
// height of the service page's head.

#include <gtest/gtest.h>

#include "homework/ReviewRowModels.h"
#include "homework/ServicePageMetrics.h"
#include "homework/ZQHomeworkAddition.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl {
namespace {

// Checks the functions that turn a homework's fields into texts and rows, and the one that gives
// the height of a page head. Each case fills a plain homework and passes it straight in, with no
// requests or shared state, so the tests do not depend on order. Throughout, an empty text counts
// the same as an unset one, and a missing part gives no row or text instead of a blank one.
TEST(ReviewStateText, EveryCodeAndTheOnesOutside) {
  const std::vector<std::pair<int32_t, std::optional<std::string>>> cases = {
      {-1, std::nullopt}, {0, "分配老师中"}, {1, "批改中"}, {2, "批改完成"}, {3, "追问中"}, {4, "已采纳"},
      {5, "已拒绝"},      {6, "仲裁中"},     {7, "仲裁完毕"}, {8, "被举报"}, {9, "被删除"}, {10, std::nullopt}};
  for (const auto& [state, text] : cases) {
    ZQHomework homework;
    homework.setState(state);
    EXPECT_EQ(getStateString(homework), text) << state;
  }
}

// Level and comment stay unset when not given, so unset and "" can be tested apart. The ratio is
// always 75%, which means the cases with no rows also show that a ratio alone does not count as a
// result.
ZQHomework reviewed(int32_t right, int32_t wrong, std::optional<std::string> level, std::optional<std::string> comment) {
  ZQHomework homework;
  homework.setRightCount(right);
  homework.setWrongCount(wrong);
  homework.setRightRatio("75%");
  if (level) homework.setLevel(*level);
  if (comment) homework.setComment(*comment);
  return homework;
}

TEST(ReviewResultRows, MadeWhenAnyResultIsThere) {
  struct Case {
    ZQHomework homework;
    size_t rows;
  };
  // Past the two empty cases, each sets a single field. Any one of them brings all three rows,
  // never just its own.
  const std::vector<Case> cases = {
      {reviewed(0, 0, std::nullopt, std::nullopt), 0}, {reviewed(0, 0, "", ""), 0},
      {reviewed(3, 0, std::nullopt, std::nullopt), 3}, {reviewed(0, 1, std::nullopt, std::nullopt), 3},
      {reviewed(0, 0, "良好", std::nullopt), 3},     {reviewed(0, 0, std::nullopt, "认真"), 3},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(QKLHomeworkCheckingResultModel::resultsWithHomework(cases[i].homework).size(), cases[i].rows) << i;
  }
}

TEST(ReviewResultRows, CountsInTheirColoursThenLevelAndComment) {
  auto rows = QKLHomeworkCheckingResultModel::resultsWithHomework(reviewed(3, 1, "良好", "认真"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(plainText(rows[0].title), "检查结果：");
  EXPECT_EQ(plainText(rows[0].detail), "正确3题  错误1题  准确率75%");
  // The detail is a run of styled pieces: 0 is the right count and 2 the wrong count, with a piece
  // between them.
  EXPECT_EQ(rows[0].detail[0].style.color, kReviewGreen);
  EXPECT_EQ(rows[0].detail[2].style.color, kReviewRed);
  EXPECT_EQ(plainText(rows[1].title) + plainText(rows[1].detail), "掌握程度：良好");
  EXPECT_EQ(plainText(rows[2].title) + plainText(rows[2].detail), "老师点评：认真");
}

TEST(ReviewNoteAndVoiceRows, OnlyForTextAndVoice) {
  ZQHomework homework;
  EXPECT_FALSE(QKLHomeworkCheckingAdditionModel::modelWithHomework(homework));
  EXPECT_FALSE(QKLHomeworkCheckingAudioModel::modelWithHomework(homework));
  homework.setMemo("");
  homework.setAudioURL("");
  EXPECT_FALSE(QKLHomeworkCheckingAdditionModel::modelWithHomework(homework));
  EXPECT_FALSE(QKLHomeworkCheckingAudioModel::modelWithHomework(homework));
  homework.setMemo("第三题不会");
  homework.setAudioURL("http://127.0.0.1/voice.amr");
  // The result is dereferenced unchecked, so a missing row would break the test here and not
  // merely fail it.
  EXPECT_EQ(plainText(QKLHomeworkCheckingAdditionModel::modelWithHomework(homework)->content), "补充：第三题不会");
  EXPECT_EQ(QKLHomeworkCheckingAudioModel::modelWithHomework(homework)->audioURL, "http://127.0.0.1/voice.amr");
}

TEST(ReviewVoiceAddress, OnlyWebAddressesPlay) {
  for (const char* url : {"http://a/v.amr", "HTTPS://a/v.amr"}) EXPECT_TRUE(isReviewVoiceURL(url)) << url;
  // "httpx" shows that beginning with "http" is not enough, while the upper-case "HTTPS" above
  // shows that case is ignored.
  for (const char* url : {"file:///etc/passwd", "/tmp/v.amr", "", "httpx://a", "ftp://a/v.amr"}) {
    EXPECT_FALSE(isReviewVoiceURL(url)) << url;
  }
}

TEST(ServicePageHead, HeightWithAndWithoutCoupon) {
  // 0.64 * 320 + 8 + 20 + 8 + 48 = 288.8. A coupon adds 122, which gives 410.8. The tolerance is
  // there because 0.64 has no exact binary form.
  EXPECT_NEAR(headViewHeight(false, 320, 20), 288.8, 1e-9);
  EXPECT_NEAR(headViewHeight(true, 320, 20), 410.8, 1e-9);
  EXPECT_NEAR(headViewHeight(false, 375, 40), 0.64 * 375 + 8 + 40 + 8 + 48, 1e-9);
}

}  // namespace
}  // namespace qkl
