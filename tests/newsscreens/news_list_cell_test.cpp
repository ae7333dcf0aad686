// The news list's row: when it is reused, the cover of the article it showed before never stays
// on an article without one; a vote's mark sits at the end of its title even when the row is laid
// out before it is shown, as a table lays out the cells it makes.

#include <gtest/gtest.h>

#include <QImage>

#include "news/screens/QKLNewsListCell.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

TEST(QKLNewsListCellReuse, AnArticleWithoutACoverShowsNoneOfTheRowBefore) {
  test::ApplicationScope app;
  auto article = [](const char* title, const char* banner) {
    auto news = std::make_shared<QKLNews>();
    news->setTitle(title);
    if (banner) news->setBannerUrl(banner);
    return news;
  };
  QKLNewsListCell cell("QKLNewsListCell");
  cell.resize(375, 240);
  cell.configCell(article("有封面", "http://127.0.0.1:1/cover.jpg"), 375);
  EXPECT_FALSE(cell.cover()->imageURL().empty()) << "the first cover loads";
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  cell.cover()->setImage(Image::fromImage(picture));  // as if it had arrived
  for (const char* banner : {static_cast<const char*>(nullptr), ""}) {
    cell.prepareForReuse();
    cell.configCell(article("无封面", banner), 375);
    EXPECT_TRUE(cell.cover()->image().isNull()) << (banner ? "empty address" : "no address");
    EXPECT_TRUE(cell.cover()->imageURL().empty());
    cell.cover()->setImage(Image::fromImage(picture));
  }
}

TEST(QKLNewsListCellVote, TheMarkEndsTheTitleWhenLaidOutBeforeShown) {
  test::ApplicationScope app;
  auto vote = std::make_shared<QKLNews>();
  vote->setType(1);
  QKLNewsListCell cell("QKLNewsListCell");
  cell.resize(375, 300);
  for (const char* title : {"投票", "孩子放学后先写作业还是先玩，如何培养阅读习惯，期末复习的五个方法"}) {
    SCOPED_TRACE(title);
    vote->setTitle(std::string(title));
    cell.configCell(vote, 375);
    cell.layoutIfNeeded();
    const QRect mark = cell.voteMarkRect();
    const QRect text = cell.titleRect();
    EXPECT_EQ(mark.size(), QSize(16, 16));
    EXPECT_GT(mark.left(), text.left() + 16) << "after the title's first characters, not at the row's edge";
    EXPECT_LE(mark.right(), text.right());
    EXPECT_GE(mark.top(), text.top());
    EXPECT_LE(mark.bottom(), text.bottom());
    EXPECT_TRUE(cell.drawnTexts().contains(cell.title().text())) << "read out with the row";
  }
  cell.prepareForReuse();
  vote->setType(0);
  cell.configCell(vote, 375);
  cell.layoutIfNeeded();
  EXPECT_TRUE(cell.voteMarkRect().isNull());
  EXPECT_FALSE(cell.hasCollectButton()) << "an article not collected makes no collect button";
}

}  // namespace
}  // namespace qkl
