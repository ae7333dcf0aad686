// The rows of a reviewed homework through its layout manager and cells: tiles per photo, the
// tutor's avatar, the introduction variant and rows outside the list; offscreen.

#include <gtest/gtest.h>

#include "homework/screens/QKLHomeworkCheckingCellLayoutManager.h"
#include "homework/screens/QKLHomeworkCheckingContentCell.h"
#include "homework/screens/QKLHomeworkCheckingHeaderCell.h"
#include "homework/screens/QKLHomeworkCheckingImageView.h"
#include "homework/screens/QKLTopIntroductionCell.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// The teacher object is attached even when its id is 0, so a test that passes 0 reaches the row
// without a tutor through the id, not through a null pointer. The name is set either way, which
// lets the blank row show that it leaves the name out.
std::shared_ptr<ZQHomework> homeworkWith(size_t photos, int64_t teacherId) {
  auto h = std::make_shared<ZQHomework>();
  h->setCreateTime(1765771200);
  h->setState(2);
  std::vector<std::string> urls;
  for (size_t i = 0; i < photos; ++i) urls.push_back("http://images.localhost:1/" + std::to_string(i) + ".jpg");
  h->setPhotoList(std::make_shared<std::vector<std::string>>(urls));
  h->setRightCount(1);
  auto teacher = std::make_shared<ZQTeacherInfo>();
  teacher->setTeacherId(teacherId);
  teacher->setName("张老师");
  h->setTeacher(teacher);
  return h;
}

// The app member comes first because a QWidget needs the application object: members are built in
// this order and destroyed in reverse. The first test also holds a scope of its own around several
// Rows, so these scopes nest.
struct Rows {
  test::ApplicationScope app;
  QWidget table;
  std::vector<int64_t> opened;
  std::shared_ptr<QKLHomeworkCheckingCellLayoutManager> manager;

  explicit Rows(std::shared_ptr<ZQHomework> homework) {
    table.resize(375, 600);
    // The handler captures this, so a Rows has to stay where it was built; a copy would keep
    // writing to the first object's list.
    manager = std::make_shared<QKLHomeworkCheckingCellLayoutManager>([this](int64_t id) { opened.push_back(id); });
    manager->setHomework(std::move(homework));
    // The homework has to be set before this call, because the rows are made from it here and then
    // kept.
    manager->layoutWithContainer(&table);
  }
};

std::vector<QRect> shownTiles(const QKLHomeworkCheckingContentCell& cell) {
  std::vector<QRect> tiles;
  for (ImageView* tile : cell.imageViewArray()) {
    // The cell is never shown, so isVisible would be false for every tile; isHidden still tells
    // apart the ones the cell has put away.
    if (!tile->isHidden()) tiles.push_back(tile->geometry());
  }
  return tiles;
}

// Square tiles are 72 wide with a gap of 10, so columns start at 0, 82 and 164. Four photos wrap
// after two and five wrap after three, while a single photo gets one tile of 100 by 72.
TEST(ReviewListRows, OneTilePerPhotoInItsGrid) {
  struct Case {
    size_t photos;
    std::vector<QRect> tiles;
  };
  const std::vector<Case> cases = {
      {1, {QRect(0, 0, 100, 72)}},
      {2, {QRect(0, 0, 72, 72), QRect(82, 0, 72, 72)}},
      {4, {QRect(0, 0, 72, 72), QRect(82, 0, 72, 72), QRect(0, 82, 72, 72), QRect(82, 82, 72, 72)}},
      {5, {QRect(0, 0, 72, 72), QRect(82, 0, 72, 72), QRect(164, 0, 72, 72), QRect(0, 82, 72, 72), QRect(82, 82, 72, 72)}},
  };
  test::ApplicationScope app;
  QKLHomeworkCheckingContentCell cell;
  for (const Case& c : cases) {
    Rows rows(homeworkWith(c.photos, 0));
    // One cell goes through all the cases, as a table would reuse it, so the wide tile of the
    // first case has to give way to square ones in the second.
    cell.prepareForReuse();
    cell.resize(375, static_cast<int>(rows.manager->heightForRow(0)));
    rows.manager->configCell(&cell, 0, nullptr);
    cell.layoutIfNeeded();
    EXPECT_EQ(shownTiles(cell), c.tiles) << c.photos;
  }
  // A record with more photos than a submission allows still shows them all.
  Rows many(homeworkWith(12, 0));
  cell.prepareForReuse();
  cell.resize(375, static_cast<int>(many.manager->heightForRow(0)));
  many.manager->configCell(&cell, 0, nullptr);
  cell.layoutIfNeeded();
  EXPECT_EQ(shownTiles(cell).size(), 12u);
  EXPECT_EQ(cell.stateLabel()->text(), "批改完成");
}

TEST(ReviewListRows, TutorAvatarOpensTheProfileAndTheBlankRowDoesNothing) {
  Rows withTutor(homeworkWith(1, 42));
  const int64_t last = withTutor.manager->rowCount() - 1;
  ASSERT_EQ(withTutor.manager->identifierForRow(last), "QKLHomeworkCheckingHeaderCell");
  // This cell is configured again for the blank row below, which checks that neither the name nor
  // the tap of the first tutor is left on it.
  QKLHomeworkCheckingHeaderCell cell;
  withTutor.manager->configCell(&cell, last, nullptr);
  EXPECT_EQ(cell.nameLabel()->text(), "张老师");
  cell.avatarImageView()->showPhotoBrowser();
  EXPECT_EQ(withTutor.opened, std::vector<int64_t>{42});

  Rows blank(homeworkWith(1, 0));
  const int64_t closing = blank.manager->rowCount() - 1;
  EXPECT_EQ(blank.manager->heightForRow(closing), 12);
  blank.manager->configCell(&cell, closing, nullptr);
  EXPECT_TRUE(cell.nameLabel()->text().isEmpty());
  cell.avatarImageView()->showPhotoBrowser();
  // Both lists are checked: a handler left over from the first row would add a second 42 here, and
  // a handler set by the blank row would fill the other list.
  EXPECT_EQ(withTutor.opened.size(), 1u);
  EXPECT_TRUE(blank.opened.empty());
}

TEST(ReviewListRows, IntroductionAndRowsOutsideTheList) {
  test::ApplicationScope app;
  QWidget table;
  auto intro = QKLHomeworkCheckingCellLayoutManager::serviceIntroductionLayoutManager();
  EXPECT_EQ(intro->rowCount(), 0);
  intro->layoutWithContainer(&table);
  ASSERT_EQ(intro->rowCount(), 1);
  EXPECT_EQ(intro->identifierForRow(0), "QKLTopIntroductionCell");
  EXPECT_EQ(intro->heightForRow(0), 150);
  QKLTopIntroductionCell cell;
  intro->configCell(&cell, 0, nullptr);  // takes no content
  // With one row, -1 lies just before the list and 1 just past its end; both get an empty
  // identifier and no height.
  for (int64_t row : {-1, 1}) {
    EXPECT_EQ(intro->identifierForRow(row), "");
    EXPECT_EQ(intro->heightForRow(row), 0);
  }
  // Rows are computed once: a later homework does not change them.
  Rows rows(homeworkWith(3, 0));
  const int64_t count = rows.manager->rowCount();
  rows.manager->setHomework(homeworkWith(0, 0));
  rows.manager->layoutWithContainer(&rows.table);
  EXPECT_EQ(rows.manager->rowCount(), count);
  EXPECT_TRUE(rows.manager->hasLayout());
}

}  // namespace
}  // namespace qkl
