// The annotated photo: marks placed on the fitted photo, hidden and shown, unplaceable marks, the
// badge, and quarter turns that keep marks on their spots and taps reaching them; offscreen.

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include <QTest>
#include <cmath>
#include <limits>

#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/AnnotationView.h"
#include "homework/screens/ZQMarker.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

std::shared_ptr<Annotation> annotationAt(double x, double y, bool badge = false) {
  auto a = std::make_shared<Annotation>();
  a->position = QPointF(x, y);
  a->image = Image::named("choose");  // 22 x 22
  a->showMarker = badge;
  a->number = 1;
  return a;
}

class AnnotatedPhotoTest : public ::testing::Test {
 protected:
  AnnotatedPhotoTest() {
    photo_.resize(300, 400);
    photo_.setImageHeight(600);
    photo_.setImageWidth(800);
    photo_.show();
  }
  void layout() {
    photo_.layoutIfNeeded();
    test::settle();
  }
  // Where the icon's top-left corner shows on screen.
  QPointF onScreen(const Annotation& a) const { return photo_.mapFromContent(a.view->pos()); }

  test::ApplicationScope app_;
  AnnotateImageView photo_;
};

TEST_F(AnnotatedPhotoTest, MarksSitOnTheFittedPhotoAndUnplaceableOnesStayHidden) {
  auto corner = annotationAt(0, 0, true);
  auto middle = annotationAt(0.5, 0.5);
  auto broken = annotationAt(std::numeric_limits<double>::quiet_NaN(), 0.5);
  auto far = annotationAt(1e300, 0.5);
  for (auto& a : {corner, middle, broken, far}) photo_.addAnnotation(a);
  layout();
  // 800 x 600 fitted into 300 x 400: 300 x 225 from y 87.5.
  EXPECT_EQ(corner->view->pos(), QPoint(0, 88));
  EXPECT_EQ(middle->view->pos(), QPoint(150, 200));
  EXPECT_EQ(corner->view->size(), QSize(22, 22));
  EXPECT_TRUE(broken->view->isHidden());
  EXPECT_FALSE(far->view->isHidden());  // placed far off, without overflowing
  // The badge stands out above and right of the icon by 5 points each way.
  ZQMarker* badge = corner->view->marker();
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->height(), 18);
  EXPECT_GE(badge->width(), 23);
  EXPECT_EQ(badge->pos(), QPoint(22 - 5, 88 + 5 - 18));
  EXPECT_TRUE(middle->view->marker()->isHidden());
}

TEST_F(AnnotatedPhotoTest, NoSizeNoPlacement) {
  AnnotateImageView bare;
  bare.resize(300, 400);
  auto a = annotationAt(0.5, 0.5);
  bare.addAnnotation(a);
  bare.layoutIfNeeded();
  EXPECT_EQ(a->view->pos(), QPoint(0, 0));
}

TEST_F(AnnotatedPhotoTest, HidingCoversLaterMarksAndRepeatsChangeNothing) {
  auto first = annotationAt(0.1, 0.1, true);
  photo_.addAnnotation(first);
  photo_.setHideAnnotation(true);
  auto later = annotationAt(0.2, 0.2);
  photo_.addAnnotation(later);
  layout();
  EXPECT_TRUE(first->view->isHidden());
  EXPECT_TRUE(first->view->marker()->isHidden());
  EXPECT_TRUE(later->view->isHidden());
  photo_.setHideAnnotation(true);
  photo_.setHideAnnotation(false);
  EXPECT_FALSE(first->view->isHidden());
  EXPECT_FALSE(first->view->marker()->isHidden());
  EXPECT_FALSE(later->view->isHidden());
}

TEST_F(AnnotatedPhotoTest, AQuarterTurnCarriesMarksAndTapsAndFourComeBack) {
  auto topRight = annotationAt(1, 0);
  auto inside = annotationAt(0.5, 0.5);
  int taps = 0;
  inside->didSelected = [&] { ++taps; };
  photo_.addAnnotation(topRight);
  photo_.addAnnotation(inside);
  layout();
  const QPointF before = onScreen(*topRight);
  EXPECT_NEAR(before.x(), 300, 1);
  EXPECT_NEAR(before.y(), 87.5, 1);

  photo_.rotateRight();
  QTRY_VERIFY_WITH_TIMEOUT(!photo_.isTurning(), 2000);
  EXPECT_EQ(photo_.quarterTurns(), 1);
  // The photo's top-right corner turns to the bottom-right of the turned photo, which fills the
  // 300 points of width: 400 x 300 turned is 300 x 400.
  const QPointF after = onScreen(*topRight);
  EXPECT_NEAR(after.x(), 300, 1);
  EXPECT_NEAR(after.y(), 400, 1);

  // A resize keeps the turn and the mark on its spot.
  photo_.resize(300, 300);
  layout();
  const QPointF resized = onScreen(*topRight);
  EXPECT_NEAR(resized.x(), 300 - 37.5, 1);  // 400 x 300 fitted into 300 x 300 turned: 225 wide
  EXPECT_NEAR(resized.y(), 300, 1);

  // A tap lands on a turned icon: its centre in content coordinates, mapped to the screen.
  QGraphicsView* graphics = photo_.findChild<QGraphicsView*>();
  ASSERT_TRUE(graphics);
  const QPointF centre = photo_.mapFromContent(QRectF(inside->view->geometry()).center());
  const QPoint inViewport = graphics->viewport()->mapFrom(&photo_, centre.toPoint());
  QTest::mouseClick(graphics->viewport(), Qt::LeftButton, {}, inViewport);
  EXPECT_EQ(taps, 1);

  for (int i = 0; i < 3; ++i) {
    photo_.rotateRight();
    QTRY_VERIFY_WITH_TIMEOUT(!photo_.isTurning(), 2000);
  }
  EXPECT_EQ(photo_.quarterTurns(), 0);
  photo_.resize(300, 400);
  layout();
  const QPointF back = onScreen(*topRight);
  EXPECT_NEAR(back.x(), before.x(), 1);
  EXPECT_NEAR(back.y(), before.y(), 1);
}

// The badge paints its parts itself: the red square with the number in white, then the title.
TEST_F(AnnotatedPhotoTest, TheBadgeShowsItsNumberOnTheRedSquareAndItsTitle) {
  ZQMarker badge;
  badge.setNumber(7);
  badge.setTitle("计算");
  badge.resize(badge.sizeThatFits(QSizeF()).toSize());
  QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  badge.render(&image);
  auto whiteIn = [&](int from, int to) {
    int white = 0;
    for (int x = from; x < to; ++x) {
      for (int y = 3; y < 15; ++y) white += qGray(image.pixel(x, y)) > 200;
    }
    return white;
  };
  const QColor square = image.pixelColor(4, 9);
  EXPECT_GT(square.red(), 200);
  EXPECT_LT(square.green(), 140);
  EXPECT_GT(whiteIn(5, 13), 3) << "the number";
  EXPECT_GT(whiteIn(18, badge.width() - 3), 10) << "the title";
}

TEST_F(AnnotatedPhotoTest, VoiceMarksAnimateOnlyWhilePlaying) {
  auto voice = annotationAt(0.3, 0.3);
  voice->images = {Image::named("icon_audio_wave0"), Image::named("icon_audio_wave1")};
  photo_.addAnnotation(voice);
  layout();
  EXPECT_FALSE(voice->isPlaying());
  voice->play();
  EXPECT_TRUE(voice->isPlaying());
  voice->stop();
  EXPECT_FALSE(voice->isPlaying());
  photo_.removeAllAnnotations();
  EXPECT_TRUE(photo_.annotations().empty());
}

}  // namespace
}  // namespace qkl
