// The picked-photo grid, the photo preview, the crop screen and the single-image screen.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "common/screens/AddImageView.h"
#include "common/screens/CropViewController.h"
#include "common/screens/CropViewControllerDelegate.h"
#include "common/screens/FreeCropView.h"
#include "common/screens/ImageCollectionCell.h"
#include "common/screens/ImageViewController.h"
#include "common/screens/PhotoCollectionPreviewController.h"
#include "common/screens/PhotoSourceSheet.h"
#include "platform/FakeDevicePermissions.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Puts the photo screens through whole user flows using flat-colour images built in memory, so a
// pixel colour or an Image comparison shows which photo, or which part of one, came out. Screens
// that live on a navigation stack are pushed without animation inside a shown window, and
// test::settle() follows the push before anything is measured. Outcomes arrive through recording
// delegates and lambdas that append to vectors, so the assertions can check order and catch a
// second report as well as a missing one. The photo source sheet is tested with a scripted picker
// and fake permissions in place of the real dialogs.
Image photo(QColor color, int w = 40, int h = 30) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(color);
  return Image::fromImage(image);
}

// Taps and deletions share one list, so their relative order is checked too. Heights go to a
// separate list because a resize may be reported between two taps and would break the comparison
// of events.
class GridDelegate : public AddImageViewDelegate {
 public:
  void addImageViewSelected() override { events.push_back("add"); }
  void addImageViewClicked(int64_t index) override { events.push_back("open " + std::to_string(index)); }
  // This overload is the delete report: deleteAction() on tile 2 arrives here and becomes "delete
  // 2".
  void addImageView(AddImageView&, int64_t index) override { events.push_back("delete " + std::to_string(index)); }
  void addImageViewBoundsChanged(AddImageView&, QRectF bounds) override { heights.push_back(bounds.height()); }
  std::vector<std::string> events;
  std::vector<double> heights;
};

TEST(AddImageViewTest, TilesHeightAndTheLimit) {
  // Declared before the widgets so that it is destroyed after them, as locals go in reverse order.
  test::ApplicationScope app;
  AddImageView grid;
  grid.resize(375, 100);
  GridDelegate delegate;
  grid.setDelegate(&delegate);
  grid.setMaxSize(9);
  grid.show();
  grid.resizeHeight();
  EXPECT_EQ(grid.imageSize(), QSizeF(86, 86));
  // One row: the 86-point tile and 20 points around it. Four tiles and three 4-point gaps take 356
  // of the 375 points; a fifth tile would need 446.
  EXPECT_EQ(grid.height(), 86 + 20);
  // An empty grid still shows one item, the add tile, so item counts run one ahead of the photo
  // count until the limit is reached.
  EXPECT_EQ(grid.collectionView()->numberOfItems(0), 1);
  grid.addImageArray({photo(Qt::red), photo(Qt::green), photo(Qt::blue), photo(Qt::gray)});
  EXPECT_EQ(grid.collectionView()->numberOfItems(0), 5);
  // Four photos and the add tile make five items, one more than a row holds: two rows of 86, the
  // gap of 4 and the 20 around them give 196.
  EXPECT_EQ(grid.height(), 2 * 86 + 4 + 20);
  EXPECT_EQ(delegate.heights.back(), 2 * 86 + 4 + 20);
  // More than the room left: the first ones up to the limit.
  std::vector<Image> many(8, photo(Qt::yellow));
  // Four are in and the limit is nine, so five of these eight fit.
  grid.addImageArray(many);
  EXPECT_EQ(grid.imageItemsCounts(), 9);
  // Nine items for nine photos: at the limit the add tile gives up its place instead of becoming a
  // tenth item.
  EXPECT_EQ(grid.collectionView()->numberOfItems(0), 9);
  grid.addImageArray({photo(Qt::black)});
  EXPECT_EQ(grid.imageItemsCounts(), 9);
  test::settle();

  auto* tile = static_cast<ImageCollectionCell*>(grid.collectionView()->cellForItem({0, 2}));
  ASSERT_NE(tile, nullptr);
  tile->buttonAction();
  tile->deleteAction();
  // Emptying the grid brings the add tile back, now at index 0, where the next lookup expects it.
  grid.clearImateItems();
  EXPECT_EQ(grid.imageItemsCounts(), 0);
  test::settle();
  auto* add = static_cast<ImageCollectionCell*>(grid.collectionView()->cellForItem({0, 0}));
  ASSERT_NE(add, nullptr);
  // The add tile uses the same cell class as the photos, so its delete button has to be hidden
  // explicitly.
  EXPECT_TRUE(add->deletedButton()->isHidden());
  add->buttonAction();
  // The same buttonAction() reports "open" on a photo and "add" on the add tile.
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"open 2", "delete 2", "add"}));
}

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (QColor c : {Qt::red, Qt::green, Qt::blue, Qt::gray, Qt::yellow}) photos_.push_back(photo(c));
    auto root = std::make_shared<ViewController>();
    nav_ = std::make_shared<NavigationController>(root);
    window_.setRootViewController(nav_);
    window_.show();
    preview_ = PhotoCollectionPreviewController::instantiate();
    // The preview works on photos_ through these three callbacks. The count is a function rather
    // than a number because deletions change it while the screen is open.
    preview_->setTotalCount([this] { return static_cast<int64_t>(photos_.size()); });
    preview_->setImageForIndex([this](int64_t i) { return photos_[static_cast<size_t>(i)]; });
    preview_->setRemoveImageAtIndex([this](int64_t i) { photos_.erase(photos_.begin() + i); });
    // Chosen before the push, so the screen has to open already scrolled to the third photo.
    preview_->setSelectedIndex(2);
    nav_->pushViewController(preview_, false);
    test::settle();
  }

  // First member, therefore destroyed last, after the window and the controllers.
  test::ApplicationScope app_;
  Window window_;
  std::vector<Image> photos_;
  std::shared_ptr<NavigationController> nav_;
  std::shared_ptr<PhotoCollectionPreviewController> preview_;
};

TEST_F(PreviewTest, OpensAtItsPhotoAndFollowsTheScroll) {
  // The index counts from 0 and the title from 1: index 2 of five photos reads "3/5".
  EXPECT_EQ(preview_->title(), "3/5");
  const double w = preview_->collectionView()->boundsSize().width();
  EXPECT_DOUBLE_EQ(preview_->collectionView()->contentOffset().x(), 2 * w);
  // A little past the page boundary is already the next page.
  preview_->scrolled(2 * w + 5);
  // Rounding to the nearest page would still give index 2 here; five points past the boundary are
  // enough for index 3.
  EXPECT_EQ(preview_->title(), "4/5");
  // The last valid index is 4, at offset 4 * w. An offset beyond 5 * w has no photo, so the index
  // stays at 3 instead of being moved to the last one.
  preview_->scrolled(5 * w + 10);  // past the end: unchanged
  EXPECT_EQ(preview_->selectedIndex(), 3);
}

TEST_F(PreviewTest, DeletesThePhotoOnScreenAndPopsWhenNoneIsLeft) {
  preview_->scrolled(3 * preview_->collectionView()->boundsSize().width());
  // Copied before the deletion, since afterwards photos_[3] is a different photo.
  const Image looking = photos_[3];
  preview_->deleteCurrent();
  ASSERT_EQ(photos_.size(), 4u);
  EXPECT_TRUE(std::find(photos_.begin(), photos_.end(), looking) == photos_.end());
  // The fifth photo moves into index 3, so the position stays and the total drops: "4/4".
  EXPECT_EQ(preview_->title(), "4/4");
  while (!photos_.empty()) preview_->deleteCurrent();
  // The loop above ends because every deleteCurrent() erases from photos_ before returning.
  // Deleting the last photo also takes the preview off the stack, so no empty pager is left on
  // screen.
  EXPECT_NE(nav_->topViewController(), preview_);
}

TEST(CropViewControllerTest, WindowOfTheRatioAndOutputSize) {
  test::ApplicationScope app;
  Window window;
  auto root = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(root);
  window.setRootViewController(nav);
  window.resize(375, 667);
  window.show();
  auto crop = std::make_shared<CropViewController>();
  crop->setWhRatio(2.7);
  crop->setEditImage(photo(Qt::blue, 800, 600));
  std::vector<Image> results;
  crop->setCropImage([&](Image image) { results.push_back(image); });
  nav->pushViewController(crop, false);
  test::settle();
  const CropGeometry& g = crop->geometry();
  // The window is as wide as the screen: 375 / 2.7 = 138.89.
  EXPECT_NEAR(g.cropHeight, 138.89, 0.01);
  // What remains of the height is split evenly above and below the window: (667 - 138.89) / 2 =
  // 264.06.
  EXPECT_NEAR(g.maskHeight, 264.06, 0.01);
  // The top inset is 20 points less than the mask, which the two figures must keep.
  EXPECT_NEAR(crop->scrollView()->contentInset().top, 244.06, 0.01);
  crop->done();
  ASSERT_EQ(results.size(), 1u);
  // The output has the size of the crop window in points, not that of the 800 x 600 source.
  EXPECT_NEAR(results[0].size().width(), 375, 0.5);
  EXPECT_NEAR(results[0].size().height(), 138.89, 0.5);
  // The image covers the window: no black in the output.
  const QImage pixels = results[0].toImage(results[0].size(), 2);
  // Fitted to 375 points wide, the photo is 281.25 high, more than the 138.89 of the window, so
  // both opposite corners must be blue.
  EXPECT_EQ(QColor(pixels.pixel(5, 5)), QColor(Qt::blue));
  EXPECT_EQ(QColor(pixels.pixel(pixels.width() - 5, pixels.height() - 5)), QColor(Qt::blue));
  crop->setZoomScale(20);
  // Zoom requests above the maximum are cut to 10 rather than refused.
  EXPECT_EQ(crop->zoomScale(), 10);
  crop->cancel();
  EXPECT_EQ(nav->topViewController(), root);
}

// The three vectors grow together: entry i of each describes the same crop. Cancels are counted,
// not flagged, so a repeated report shows.
class CropListener : public CropViewControllerDelegate {
 public:
  void cropViewControllerDidCropToImage(CropViewController&, const Image& image, QRect rect, int angle) override {
    images.push_back(image);
    rects.push_back(rect);
    angles.push_back(angle);
  }
  void cropViewControllerDidCancel(CropViewController&) override { ++cancels; }
  std::vector<Image> images;
  std::vector<QRect> rects;
  std::vector<int> angles;
  int cancels = 0;
};

// A crop screen in free mode on a stack in a shown window.
struct FreeCropScene {
  explicit FreeCropScene(Image photo) {
    root = std::make_shared<ViewController>();
    nav = std::make_shared<NavigationController>(root);
    window.setRootViewController(nav);
    window.resize(375, 667);
    window.show();
    crop = std::make_shared<CropViewController>();
    // Free mode and the photo are both set before the push, so the screen first appears in its
    // final form.
    crop->setFreeCrop(true);
    crop->setEditImage(std::move(photo));
    crop->setDelegate(listener);
    nav->pushViewController(crop, false);
    test::settle();
  }
  Window window;
  std::shared_ptr<ViewController> root;
  std::shared_ptr<NavigationController> nav;
  std::shared_ptr<CropViewController> crop;
  // Created by the member initialiser, so it exists when the constructor body passes it on. The
  // scene is its owner: the crop screen does not keep its delegate alive, which is what lets a
  // test make the delegate disappear with reset().
  std::shared_ptr<CropListener> listener = std::make_shared<CropListener>();
};

TEST(CropViewControllerTest, FreeCropDragsARectangleAndTurnsThePhoto) {
  test::ApplicationScope app;
  // Left half red, right half blue.
  QImage pixels(800, 600, QImage::Format_RGB888);
  pixels.fill(Qt::blue);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 400; ++x) pixels.setPixelColor(x, y, Qt::red);
  }
  FreeCropScene scene(Image::fromImage(pixels));
  FreeCropView* area = scene.crop->freeCropView();
  ASSERT_NE(area, nullptr);
  // Free mode has no scroll view, so code that handles both modes must check this pointer before
  // use.
  EXPECT_EQ(scene.crop->scrollView(), nullptr);

  // Dragging the right edge to 40% of the photo's width keeps only red.
  const QRectF frame = area->photoFrame();
  // One point inside the frame, so that the press lands on the widget's photo area and still takes
  // hold of the edge.
  const QPoint edge(qRound(frame.right() - 1), qRound(frame.center().y()));
  // The same one-point offset is taken off the target, so the edge itself ends at 40%: 0.4 * 800 =
  // 320 photo pixels.
  const QPoint to(qRound(frame.left() + frame.width() * 0.4 - 1), edge.y());
  QTest::mousePress(area, Qt::LeftButton, {}, edge);
  QTest::mouseMove(area, to);
  QTest::mouseRelease(area, Qt::LeftButton, {}, to);
  scene.crop->done();
  ASSERT_EQ(scene.listener->images.size(), 1u);
  const QImage red = scene.listener->images[0].toImage(scene.listener->images[0].size(), 1);
  // The photo is shown at most 375 points wide, so one point of drag covers more than two of its
  // 800 pixels. Rounding to whole points therefore costs a few pixels.
  EXPECT_NEAR(red.width(), 320, 6);
  // Exact, because dragging the right edge must leave top and bottom alone.
  EXPECT_EQ(red.height(), 600);
  EXPECT_EQ(QColor(red.pixel(5, 5)), QColor(Qt::red));
  // The crop ends near column 320 and blue starts at 400, so the far corner is red as well.
  EXPECT_EQ(QColor(red.pixel(red.width() - 3, red.height() - 3)), QColor(Qt::red));
  EXPECT_EQ(scene.listener->angles[0], 0);

  // The delegate heard the outcome: further taps report nothing and leave the screen to it.
  scene.crop->done();
  scene.crop->cancel();
  EXPECT_EQ(scene.listener->images.size(), 1u);
  EXPECT_EQ(scene.listener->cancels, 0);
  EXPECT_EQ(scene.nav->topViewController(), scene.crop);
}

TEST(CropViewControllerTest, FreeCropTurnedAQuarterHandsOverTheTurnedPixels) {
  test::ApplicationScope app;
  // The top row of the photo is red, the rest blue.
  QImage pixels(300, 200, QImage::Format_RGB888);
  pixels.fill(Qt::blue);
  // A line one pixel thick shows both the direction of the turn and whether a row is lost on the
  // way.
  for (int x = 0; x < 300; ++x) pixels.setPixelColor(x, 0, Qt::red);
  FreeCropScene scene(Image::fromImage(pixels));
  scene.crop->rotate();
  scene.crop->done();
  ASSERT_EQ(scene.listener->images.size(), 1u);
  const QImage turned = scene.listener->images[0].toImage(scene.listener->images[0].size(), 1);
  EXPECT_EQ(turned.size(), QSize(200, 300));
  // The rectangle is given in the turned picture's coordinates. Measured in the stored photo it
  // would read 300 x 200.
  EXPECT_EQ(scene.listener->rects[0], QRect(0, 0, 200, 300));
  EXPECT_EQ(scene.listener->angles[0], 90);
  // Turned clockwise, the top row is the right column.
  EXPECT_EQ(QColor(turned.pixel(199, 150)), QColor(Qt::red));
  EXPECT_EQ(QColor(turned.pixel(0, 150)), QColor(Qt::blue));
}

TEST(CropViewControllerTest, CancelGoesToTheDelegateOnce) {
  test::ApplicationScope app;
  FreeCropScene scene(photo(Qt::green, 50, 50));
  scene.crop->cancel();
  scene.crop->cancel();
  // The first outcome is final: after a cancel, neither another cancel nor a crop is reported.
  scene.crop->done();
  EXPECT_EQ(scene.listener->cancels, 1);
  EXPECT_TRUE(scene.listener->images.empty());
  EXPECT_EQ(scene.nav->topViewController(), scene.crop) << "the delegate closes the screen";

  // A delegate that has gone: the screen closes itself as without one.
  FreeCropScene orphan(photo(Qt::green, 50, 50));
  // Drops the last owner, so the crop screen finds its delegate gone when cancel() looks for it.
  orphan.listener.reset();
  orphan.crop->cancel();
  test::settle();
  EXPECT_EQ(orphan.nav->topViewController(), orphan.root);
}

TEST(ImageViewControllerTest, DeleteAsksAgainThenHandsOverTheImage) {
  test::ApplicationScope app;
  Window window;
  auto root = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(root);
  window.setRootViewController(nav);
  window.show();
  auto screen = std::make_shared<ImageViewController>();
  const Image image = photo(Qt::red);
  screen->setImageResource(image);
  std::vector<Image> received;
  screen->setReceiveBlock([&](const Image& i) { received.push_back(i); });
  nav->pushViewController(screen, false);
  test::settle();
  // The bar button only opens a confirmation sheet; nothing is handed over until its first action
  // runs.
  screen->navigationItem()->rightBarButtonItems().at(0)->action();
  auto* sheet = dynamic_cast<AlertController*>(screen->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(received.empty());
  sheet->performAction(0);
  test::settle();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0] == image);
  // Once the image is handed over, the screen leaves the stack by itself.
  EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
}  // namespace qkl

namespace qkl {
namespace {

// Completes inside the call, so the test needs no waiting. It returns every scripted file whatever
// maxCount says, which forces the sheet to apply the limit itself.
class ScriptedPicker : public PhotoPicker {
 public:
  void pickPhotos(int64_t maxCount, Completion completion) override {
    asked.push_back(maxCount);
    completion(files);
  }
  std::vector<std::filesystem::path> files;
  std::vector<int64_t> asked;
};

TEST(PhotoSourceSheetTest, CameraIsCheckedAndLibraryFilesAreReadUpToTheRoom) {
  test::ApplicationScope app;
  Window window;
  auto root = std::make_shared<ViewController>();
  window.setRootViewController(root);
  window.show();
  QTemporaryDir dir;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir.filePath(QStringLiteral("photo%1.png").arg(i)).toStdString();
    QImage image(20, 10, QImage::Format_RGB888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    files.emplace_back(path);
  }
  const std::filesystem::path garbage = dir.filePath("broken.jpg").toStdString();
  std::ofstream(garbage) << "not a picture";
  // The order becomes photo, broken file, photo, photo. With the broken one second, the test can
  // tell whether a failed file uses up one of the two places.
  files.insert(files.begin() + 1, garbage);

  ScriptedPicker picker;
  picker.files = files;
  auto permissions = std::make_shared<FakeDevicePermissions>();  // as on Linux: no camera
  std::vector<std::string> helperAlerts;
  // The helper reports through this callback, so its alerts are recorded by title and do not
  // appear on root as presented controllers.
  auto limits = std::make_shared<QNSystemLimitsHelper>(
      permissions, [&](const std::string& title, const std::string&, std::function<void()>) { helperAlerts.push_back(title); });
  PhotoSourceSheet sheet(picker, limits);
  std::vector<std::vector<Image>> picked;
  sheet.offer(*root, 2, [&](std::vector<Image> images) { picked.push_back(std::move(images)); });
  auto* actionSheet = dynamic_cast<AlertController*>(root->presentedViewController());
  ASSERT_NE(actionSheet, nullptr);
  actionSheet->performAction(0);
  test::settle();
  EXPECT_EQ(helperAlerts, std::vector<std::string>{QNSystemLimitsHelper::kCameraNotAvailableTitle});
  // Without a camera the completion is not called at all, not even with an empty list.
  EXPECT_TRUE(picked.empty());

  // Goes straight to the library, past the action sheet. The permission has not been refused at
  // this point, so the picker opens.
  sheet.chooseFromLibrary(*root, 2, [&](std::vector<Image> images) { picked.push_back(std::move(images)); });
  EXPECT_EQ(picker.asked, std::vector<int64_t>{2});
  ASSERT_EQ(picked.size(), 1u);
  ASSERT_EQ(picked[0].size(), 2u);  // the broken file is skipped, the third photo is past the room
  EXPECT_EQ(picked[0][0].size(), QSizeF(20, 10));
  // The good photos are delivered and the unreadable file is still named to the user; one does not
  // replace the other.
  auto* alert = dynamic_cast<AlertController*>(root->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_NE(alert->message().find("broken.jpg"), std::string::npos);

  // A refused library opens no picker; the helper tells the user where to allow it.
  permissions->setStatus(DeviceResource::kPhotoLibrary, AuthorizationStatus::kDenied);
  // Adds an entry even for an empty result, so any call of this completion would change
  // picked.size().
  sheet.chooseFromLibrary(*root, 2, [&](std::vector<Image>) { picked.emplace_back(); });
  EXPECT_EQ(picker.asked.size(), 1u);
  EXPECT_EQ(picked.size(), 1u);
  EXPECT_EQ(helperAlerts.back(), QNSystemLimitsHelper::kPhotoLibraryDeniedTitle);
}

}  // namespace
}  // namespace qkl
