// The rows of a reviewed homework: which rows, in which order, their heights by photo count and
// text, and the tutor row's tap.

#include "homework/ReviewRowLayout.h"

#include <gtest/gtest.h>

#include "common/DateFormatters.h"
#include "homework/ReviewRowModels.h"
#include "platform/FixedTextMeasurer.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl {
namespace {

// Lays out a reviewed homework 375 points wide and checks the resulting rows. homework() gives one
// still under review, reviewedBy() adds the results and the tutor, and rows() runs the layout with
// a measurer of 10 points a character and 20 a line, so text heights can be worked out by hand.
// Taps on the tutor row are collected in opened_ through a callback that holds the fixture, so
// laid out rows must not be used after it.
class ReviewRowLayoutTest : public ::testing::Test {
 protected:
  std::vector<LayoutContainer> rows(const ZQHomework& homework) {
    return reviewRowsForHomework(homework, 375, measurer_, dates_.chineseDateWithWeedDayFormatter(),
                                 [this](int64_t id) { opened_.push_back(id); });
  }
  static std::vector<std::string> identifiers(const std::vector<LayoutContainer>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row.identifer);
    return ids;
  }
  static ZQHomework homework(size_t photos) {
    ZQHomework h;
    h.setCreateTime(1765771200);  // 2025-12-15 12:00 in Shanghai, a Monday
    auto subject = std::make_shared<ZQSubjectInfo>();
    subject->setSubjectId(1);
    subject->setName("数学");
    h.setSubject(subject);
    h.setState(1);
    std::vector<std::string> urls;
    for (size_t i = 0; i < photos; ++i) urls.push_back("http://a/" + std::to_string(i) + ".jpg");
    h.setPhotoList(std::make_shared<std::vector<std::string>>(urls));
    return h;
  }
  // The name is set whatever the id, so with teacherId 0 it is the id alone that makes the layout
  // treat the homework as having no tutor.
  static void reviewedBy(ZQHomework& h, int64_t teacherId) {
    h.setRightCount(3);
    h.setWrongCount(0);
    h.setRightRatio("100%");
    h.setComment("很好");
    auto teacher = std::make_shared<ZQTeacherInfo>();
    teacher->setTeacherId(teacherId);
    teacher->setName("张老师");
    h.setTeacher(teacher);
  }

  FixedTextMeasurer measurer_{10, 20};
  DateFormatters dates_{"zh_CN", "Asia/Shanghai"};
  std::vector<int64_t> opened_;
};

TEST_F(ReviewRowLayoutTest, ContentRowHeightByPhotoCount) {
  // 47 points without photos and 82 more for each started line of three: 4 photos take two lines,
  // 47 + 2 * 82 = 211, and 7 take three, 293.
  const std::vector<std::pair<size_t, double>> cases = {{0, 47}, {1, 129}, {2, 129}, {3, 129}, {4, 211},
                                                        {5, 211}, {6, 211}, {7, 293}, {9, 293}};
  for (const auto& [count, height] : cases) {
    EXPECT_EQ(reviewContentHeight(count), height) << count;
    EXPECT_EQ(rows(homework(count)).front().itemHeight, height) << count;
  }
}

TEST_F(ReviewRowLayoutTest, UnderReviewShowsOnlyTheContentRow) {
  auto only = rows(homework(2));
  ASSERT_EQ(identifiers(only), std::vector<std::string>{kContentCellId});
  // The cast must name the exact type stored in the row; another one throws.
  const auto& content = std::any_cast<const QKLHomeworkCheckingContentModel&>(only[0].content);
  EXPECT_EQ(content.title, "12月15日（星期一）数学");
  EXPECT_EQ(content.state, "批改中");
  EXPECT_EQ(content.photoUrls.size(), 2u);
}

TEST_F(ReviewRowLayoutTest, ResultsWithoutTutorCloseWithABlankRowAndTheCommentIsTallerWithoutVoice) {
  ZQHomework h = homework(3);
  reviewedBy(h, 0);
  auto noVoice = rows(h);
  EXPECT_EQ(identifiers(noVoice), (std::vector<std::string>{kContentCellId, kResultCellId, kResultCellId, kResultCellId,
                                                            kHeaderCellId}));
  EXPECT_EQ(noVoice[3].itemHeight, 10 + 20 + 10);  // one line, and 10 more without a voice
  EXPECT_EQ(noVoice[4].itemHeight, 12);
  // The blank closing row shares its identifier with the tutor row, so only the missing content
  // and the height, 12 against 42, tell them apart.
  EXPECT_FALSE(noVoice[4].content.has_value());

  // Goes on with the same homework, now with voice, note and tutor 7, so the added rows can be
  // compared with the first layout.
  h.setAudioURL("http://a/v.amr");
  h.setMemo("第5题不会");
  reviewedBy(h, 7);
  h.setProgress("");
  auto full = rows(h);
  EXPECT_EQ(identifiers(full), (std::vector<std::string>{kContentCellId, kAdditionCellId, kResultCellId, kResultCellId,
                                                         kResultCellId, kAudioCellId, kHeaderCellId}));
  // The voice row follows directly, so the comment row drops its extra 10 points.
  EXPECT_EQ(full[4].itemHeight, 10 + 20);
  EXPECT_EQ(full[5].itemHeight, 56);
  EXPECT_EQ(full[6].itemHeight, 42);
  const auto& tutor = std::any_cast<const QKLHomeworkCheckingHeaderModel&>(full[6].content);
  EXPECT_EQ(tutor.name, "张老师");
  EXPECT_EQ(tutor.detail, "");
  // The tap has to pass on the teacher's id, not the row's position.
  tutor.avatarDidTouched();
  EXPECT_EQ(opened_, std::vector<int64_t>{7});
}

TEST_F(ReviewRowLayoutTest, LongTextsMeasureTheirLines) {
  ZQHomework h = homework(1);
  h.setMemo(std::string(60, 'x'));  // "补充：" + 60 units at 10 points in 355: two lines
  reviewedBy(h, 0);
  // 600 points of text over 265 need three lines, 60 points. There is no voice, so the comment row
  // is 10 + 60 + 10 = 80.
  h.setComment(std::string(60, 'y'));  // at 265: three lines
  auto laid = rows(h);
  // The memo puts the note row at index 1 and so moves the comment row from 3 to 4.
  EXPECT_EQ(laid[1].itemHeight, 40 + 2 + 10);
  EXPECT_EQ(laid[4].itemHeight, 10 + 60 + 10);
}

}  // namespace
}  // namespace qkl
