// The photo browser, the image views that open it, the card pager and the permission alert.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "common/screens/PhotoBrowser.h"
#include "common/screens/QKLPageViewController.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/SystemLimitsAlert.h"
#include "ui/AlertController.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Checks the photo screens by driving their widgets in a shown window and reading back what is
// presented, which page is current and what each page displays. Touched image views carry the
// addresses of a whole row and open a browser at their own photo; the browser loads the current
// photo and its neighbours, falling back on the source view's image when loading fails. The pager
// and the permission alert are checked in the same window. Two picture sizes tell image sources
// apart: the one made here in memory is 40 by 30, while files written to disk are 64 by 48.
// Presenting and closing need a settle before the result is read.
Image picture(QColor color) {
  QImage image(40, 30, QImage::Format_RGB888);
  image.fill(color);
  return Image::fromImage(image);
}

class PhotoBrowserTest : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so root_ already exists although it is declared
  // last.
  PhotoBrowserTest() {
    window_.setRootViewController(root_);
    window_.show();
  }

  // Saves a blue 64 by 48 image in the temporary directory and returns its path. The file format
  // follows from the extension of the name.
  std::string writePicture(const QString& name) {
    const QString path = dir_.filePath(name);
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(Qt::blue);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  }

  test::ApplicationScope app_;
  // Removes the directory and the pictures in it when the test ends.
  QTemporaryDir dir_;
  Window window_;
  std::shared_ptr<ViewController> root_ = std::make_shared<ViewController>();
};

// A feed row: three thumbnails inside a cell, each showing its photo at a thumbnail address.
TEST_F(PhotoBrowserTest, ATappedThumbnailOpensTheBrowserAtItsPhotoWithEveryRowPhotoBehind) {
  // Owned by its parent, the root view, like the other widgets created with new in these tests.
  auto* cell = new TableViewCell();
  cell->setParent(root_->view());
  cell->setGeometry(0, 0, 375, 120);
  cell->show();
  const std::vector<std::string> urls = {"http://img.test/a.jpg", "http://img.test/b.jpg", "http://img.test/c.jpg"};
  std::vector<QKLTouchedImageView*> views;
  for (int i = 0; i < 3; ++i) {
    auto* view = new QKLTouchedImageView(cell->contentView());
    // Places the views at x = 10, 120 and 230, so they do not overlap and a click lands on exactly
    // one.
    view->setGeometry(10 + 110 * i, 10, 100, 100);
    // Each view knows the whole row's photos; which of them it shows is worked out from the
    // address it has loaded.
    view->setPhotoUrls(urls);
    view->show();
    views.push_back(view);
  }
  // The first two show thumbnails of their photos; the third has loaded nothing yet.
  views[0]->setImageURL(urls[0] + "@100w_100h_1e_1c.jpg", picture(Qt::red));
  // The loaded address is the photo's own address with a thumbnail suffix, and that shared
  // beginning is what links view 1 to photo 1.
  views[1]->setImageURL(urls[1] + "@100w_100h_1e_1c.jpg", picture(Qt::green));
  // Siblings come back in row order, including the third view that has loaded nothing.
  EXPECT_EQ(views[0]->findSectionImageViews(), views);

  QTest::mouseClick(views[1], Qt::LeftButton);
  test::settle();
  std::shared_ptr<PhotoBrowser> browser = views[1]->lastBrowser();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(root_->presentedViewController(), browser.get());
  // The index counts from 0 and the counter label from 1, so index 1 of three photos reads 2/3.
  EXPECT_EQ(browser->currentPhotoIndex(), 1);
  EXPECT_EQ(browser->counterLabel()->text(), QString("2/3"));
  ASSERT_EQ(browser->photos().size(), 3u);
  EXPECT_EQ(browser->photos()[0].sourceView.data(), views[0]);
  EXPECT_EQ(browser->photos()[1].sourceView.data(), views[1]);
  // No view shows the third photo yet, so it has no source view.
  EXPECT_EQ(browser->photos()[2].sourceView.data(), nullptr);
  // With no loader the photo cannot load: the thumbnail stands in.
  EXPECT_FALSE(browser->pageFailed(1));
  // 40 by 30 is the size of the thumbnail set above.
  EXPECT_EQ(browser->pageView(1)->image().size(), QSizeF(40, 30));

  // A tap on the photo closes the browser.
  QTest::mouseClick(browser->pageView(1)->parentWidget(), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(PhotoBrowserTest, AViewWithoutPhotosOrOutsideACellOpensNothingOrOnlyItself) {
  auto* lone = new QKLTouchedImageView(root_->view());
  lone->setGeometry(0, 0, 100, 100);
  lone->show();
  // No photo addresses are set at this point, so the click has nothing to open.
  QTest::mouseClick(lone, Qt::LeftButton);
  test::settle();
  EXPECT_EQ(root_->presentedViewController(), nullptr);

  // Outside a cell there are no siblings; a view that loaded nothing opens at the first photo.
  EXPECT_TRUE(lone->findSectionImageViews().empty());
  lone->setPhotoUrls({"http://img.test/a.jpg", "http://img.test/b.jpg"});
  lone->showPhotoBrowser();
  ASSERT_NE(lone->lastBrowser(), nullptr);
  // With no loaded address to match against the photos, the index falls back to 0.
  EXPECT_EQ(lone->lastBrowser()->currentPhotoIndex(), 0);
  EXPECT_EQ(lone->lastBrowser()->photos()[0].sourceView.data(), nullptr);
}

TEST_F(PhotoBrowserTest, MatchingOfLoadedAddressesToPhotos) {
  struct Case {
    const char* loaded;
    const char* url;
    bool shows;
  };
  const Case cases[] = {
      {"http://img.test/a.jpg@100w.jpg", "http://img.test/a.jpg", true},  // thumbnail of the photo
      {"http://img.test/a", "http://img.test/a.jpg", true},               // a prefix of it
      {"http://img.test/b.jpg", "http://img.test/a.jpg", false},
      {"", "http://img.test/a.jpg", false},  // nothing loaded shows nothing
      {"http://img.test/a.jpg", "", false},
  };
  // The loaded address is printed on failure to tell which row of the table broke.
  for (const Case& c : cases) EXPECT_EQ(QKLTouchedImageView::showsPhoto(c.loaded, c.url), c.shows) << c.loaded;
}

TEST_F(PhotoBrowserTest, LocalPhotosLoadFromTheirFilesAndFailuresSaySo) {
  const std::string good = writePicture("good.png");
  const std::string broken = dir_.filePath("broken.jpg").toStdString();
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // browser reads the file.
  std::ofstream(broken) << "not a picture";
  auto stand = new ImageView(root_->view());
  stand->setImage(picture(Qt::red));
  auto browser = std::make_shared<PhotoBrowser>(std::vector<PhotoBrowserPhoto>{
      {"file://" + good, nullptr}, {broken, nullptr}, {broken, stand}, {dir_.filePath("missing.png").toStdString(), nullptr}});
  ASSERT_TRUE(browser->show(root_.get()));
  test::settle();
  EXPECT_EQ(browser->pageView(0)->image().size(), QSizeF(64, 48));
  // Photo 1 was tried already, as the neighbour of photo 0 on screen.
  EXPECT_TRUE(browser->pageFailed(1));
  EXPECT_FALSE(browser->pageFailed(2));  // not loaded yet: only the neighbours of the photo on screen

  // Moving to photo 2 loads it and its neighbour 3, whose failure is checked below.
  browser->setCurrentPhotoIndex(2);
  EXPECT_FALSE(browser->pageFailed(2));  // its stand-in stays instead of the failure text
  EXPECT_EQ(browser->pageView(2)->image().size(), QSizeF(40, 30));
  EXPECT_TRUE(browser->pageFailed(3));
  EXPECT_EQ(browser->counterLabel()->text(), QString("3/4"));

  // Valid indexes run from 0 to 3, so this call must leave photo 2 current.
  browser->setCurrentPhotoIndex(4);  // out of range
  EXPECT_EQ(browser->currentPhotoIndex(), 2);
  // A drag settles on the nearest photo, never past the last one.
  browser->scrolled(375 * 0.6);
  EXPECT_EQ(browser->currentPhotoIndex(), 1);
  // Nine page widths along is far past the end and is held at index 3. The call above stopped at
  // 0.6 of a page, which is nearer to page 1 than to page 0.
  browser->scrolled(375 * 9);
  EXPECT_EQ(browser->currentPhotoIndex(), 3);
  EXPECT_EQ(browser->counterLabel()->text(), QString("4/4"));
  browser->close();
  test::settle();
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(PhotoBrowserTest, PageViewControllerShowsItsNeighboursAndSettlesOnTheNearestPage) {
  auto pager = std::make_shared<QKLPageViewController>();
  std::vector<std::shared_ptr<ViewController>> pages;
  for (int i = 0; i < 3; ++i) pages.push_back(std::make_shared<ViewController>());
  pager->setViewControllers(pages, 0);
  window_.setRootViewController(pager);
  test::settle();
  std::vector<int64_t> changes;
  // Set after the pages, so the list holds only the changes made from here on.
  pager->setDidChangeToIndex([&](int64_t index) { changes.push_back(index); });

  // With a peek of 30 on each side the page width is 375 - 60 = 315.
  EXPECT_EQ(pager->pageWidth(), 375 - 2 * QKLPageViewController::kDefaultPeekWidth);
  EXPECT_EQ(pages[0]->parentViewController(), pager.get());
  // The second page starts inside the screen, right of the first.
  const QRect second = pages[1]->view()->geometry();
  // Peek, one page width and a 5 point inset put the second page at x = 350, so its first 25
  // points are visible on a screen of 375.
  EXPECT_EQ(second.x(), 30 + 315 + 5);
  EXPECT_EQ(second.width(), 315 - 10);
  EXPECT_LT(second.x() - pager->scrollView()->contentOffset().x(), 375);

  // The turning point is half a page, 157.5: an offset of 150 stays on page 0 and 160 goes to page
  // 1. Offsets beyond either end are held at the first or last page.
  EXPECT_EQ(pager->indexForOffset(150), 0);
  EXPECT_EQ(pager->indexForOffset(160), 1);
  EXPECT_EQ(pager->indexForOffset(5000), 2);
  EXPECT_EQ(pager->indexForOffset(-100), 0);

  pager->setCurrentIndex(2, false);
  // Two page widths of 315.
  EXPECT_EQ(pager->scrollView()->contentOffset().x(), 630);
  pager->setCurrentIndex(3, false);
  pager->setCurrentIndex(2, false);
  // Index 3 is out of range for three pages and the second request for 2 changes nothing, so only
  // the first move is reported.
  EXPECT_EQ(changes, std::vector<int64_t>{2});
}

TEST_F(PhotoBrowserTest, PermissionAlertShowsOverTheTopScreenAndItsButtonRunsTheBlock) {
  int confirmed = 0;
  // The presenter is a callable that finds the screen to present over by itself; no controller is
  // passed in.
  systemLimitsAlertPresenter()("请在iPhone/iPad的“设置-隐私-照片”选项中，允许访问照片", "确定", [&] { ++confirmed; });
  auto* alert = dynamic_cast<AlertController*>(root_->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertTitle(), "请在iPhone/iPad的“设置-隐私-照片”选项中，允许访问照片");
  // The whole text goes into the title and the message stays empty.
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0].title, "确定");
  // Performs the alert's only action, which must run the block once.
  alert->performAction(0);
  test::settle();
  EXPECT_EQ(confirmed, 1);
}

}  // namespace
}  // namespace qkl
