// The news list's row when it is reused: the cover of the article it showed before never stays
// on an article without one.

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

}  // namespace
}  // namespace qkl
