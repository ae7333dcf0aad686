// Label: line breaking, truncation and the character under a point (link taps).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "UiTestSupport.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {
namespace {

// Labels are checked against other measurements or drawings of labels rather than fixed numbers,
// so the results do not hang on the metrics of the installed font. Each test sets font, text and
// limits first and then asks for a size, a picture or a character index. Several ask the same
// label again after a change of width or format, because a layout kept from the earlier question
// must not show in the later answer. The application scope comes before any label, since widgets
// need a running application object.
TEST(LabelTest, LinesFollowTheLineLimitAndTheBreakMode) {
  test::ApplicationScope app;
  Label label;
  label.setTextFont(systemFont(14));
  label.setText(std::string("家校通知已发送给三年级二班全体家长，请家长及时确认并回复老师的问题。"));
  const double oneLine = label.sizeThatFits(QSizeF(1000, 0)).height();
  EXPECT_GT(label.sizeThatFits(QSizeF(1000, 0)).width(), 200);

  label.setNumberOfLines(0);
  label.setLineBreakMode(LineBreakMode::kCharWrap);
  const QSizeF wrapped = label.sizeThatFits(QSizeF(150, 0));
  EXPECT_LE(wrapped.width(), 150);
  // One point of tolerance for rounding. Needing at least three lines here also means that the
  // limit of two below really cuts the text.
  EXPECT_GE(wrapped.height(), 3 * oneLine - 1);

  label.setNumberOfLines(2);
  label.setLineBreakMode(LineBreakMode::kTruncateTail);
  EXPECT_NEAR(label.sizeThatFits(QSizeF(150, 0)).height(), 2 * oneLine, 1);
  label.setLineSpacing(6);
  // Spacing goes between lines only: two lines have one gap, so 6 is added once.
  EXPECT_NEAR(label.sizeThatFits(QSizeF(150, 0)).height(), 2 * oneLine + 6, 1);

  label.setText(QString());
  // Empty text takes no room at all, not the height of one blank line.
  EXPECT_EQ(label.sizeThatFits(QSizeF(150, 0)), QSizeF(0, 0));
}

TEST(LabelTest, OtherFormatsLayTheTextOutAgain) {
  test::ApplicationScope app;
  Label label;
  label.setTextFont(systemFont(14));
  label.setText(QString::fromUtf8("检查结果：正确18题"));
  auto sized = [](int points) {
    QTextLayout::FormatRange range;
    // Units 5 to 9 are the part after the colon, so the first five characters keep the label's own
    // font.
    range.start = 5;
    range.length = 5;
    range.format.setFont(systemFont(points));
    return QList<QTextLayout::FormatRange>{range};
  };
  label.setFormats(sized(14));
  const QSizeF small = label.sizeThatFits(QSizeF(1000, 0));
  label.setFormats(sized(28));
  const QSizeF large = label.sizeThatFits(QSizeF(1000, 0));
  EXPECT_GT(large.width(), small.width() + 20);
  EXPECT_GT(large.height(), small.height());
  label.setFormats(sized(28));
  EXPECT_EQ(label.sizeThatFits(QSizeF(1000, 0)), large);
  // Going back to the smaller format must shrink the size again, so nothing of the larger layout
  // may remain.
  label.setFormats(sized(14));
  EXPECT_EQ(label.sizeThatFits(QSizeF(1000, 0)), small);
}

// One line measured at one width and drawn at another: cut where it overflows the width it is
// drawn at, whatever width it was measured at first.
TEST(LabelTest, OneLineIsCutByTheWidthItIsDrawnAtNotTheOneItWasMeasuredAt) {
  test::ApplicationScope app;
  const QString text = QString::fromUtf8("家校通知已发送给三年级二班全体家长");
  // The label is never resized: the rectangle passed to draw() alone sets the width at which the
  // text is cut.
  auto drawn = [&](Label& label, double width) {
    QImage image(static_cast<int>(width), 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    label.draw(painter, QRectF(0, 0, width, 30));
    return image;
  };
  Label measured;
  measured.setTextFont(systemFont(14));
  measured.setText(text);
  const double full = measured.sizeThatFits(QSizeF(1000, 0)).width();
  // Wide, narrow, wide again: the cut made for half the width must be undone when the full text
  // fits once more.
  for (double width : {full + 20, full / 2, full + 20}) {
    Label fresh;
    fresh.setTextFont(systemFont(14));
    fresh.setText(text);
    EXPECT_EQ(drawn(measured, width), drawn(fresh, width)) << "drawn " << width << " wide";
  }
}

// A label measured at a greater width and then given the width it asked for (a bubble sized to
// its text) draws what a label laid out at that width alone draws.
TEST(LabelTest, AMeasuredLabelGivenItsFittingWidthDrawsAsOneLaidOutThere) {
  test::ApplicationScope app;
  struct Case {
    const char* name;
    const char* text;
    int lines;
    LineBreakMode mode;
    double measured;  // the width it is measured at
    int shown;        // the width it is given, 0: the width it asked for
  };
  // The right-to-left text is measured at 1000, far wider than it needs, so a position reckoned
  // from that distant edge would show once the label shrinks. The last two rows are given half the
  // width they were measured at, which forces other line breaks.
  const Case cases[] = {
      {"wrapped", "孩子这周的作业完成得不错，字迹比上周工整多了，请家长继续督促每天的阅读打卡。", 0,
       LineBreakMode::kCharWrap, 260, 0},
      {"one short line", "收到，谢谢王老师！", 0, LineBreakMode::kCharWrap, 260, 0},
      {"right to left", "שלום לכולם, מחר בבוקר יש אסיפת הורים בכיתה", 0, LineBreakMode::kWordWrap, 1000, 0},
      {"narrower than its lines", "孩子这周的作业完成得不错，字迹比上周工整多了，请家长继续督促每天的阅读打卡。", 0,
       LineBreakMode::kCharWrap, 300, 150},
      {"shortened", "家校通知已发送给三年级二班全体家长，请家长及时确认并回复老师的问题。", 2,
       LineBreakMode::kTruncateTail, 300, 150},
  };
  auto picture = [](Label& label) {
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    label.render(&image);
    return image;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both labels get the same settings, so the earlier measurement is the only difference between
    // them.
    auto make = [&](Label& label) {
      label.setTextFont(systemFont(15));
      label.setNumberOfLines(c.lines);
      label.setLineBreakMode(c.mode);
      label.setLineSpacing(6);
      label.setText(QString::fromUtf8(c.text));
    };
    Label measured;
    make(measured);
    const QSizeF fits = measured.sizeThatFits(QSizeF(c.measured, 0));
    // Rounded up, because a width cut down to whole points could be too narrow for the text it was
    // measured for. A fit of 212.3 by 47.5 gives 213 by 52, with the 4 extra points of height
    // included.
    const QSize size(c.shown > 0 ? c.shown : static_cast<int>(std::ceil(fits.width())), static_cast<int>(std::ceil(fits.height())) + 4);
    measured.resize(size);
    Label fresh;
    make(fresh);
    fresh.resize(size);
    EXPECT_EQ(picture(measured), picture(fresh));
  }
}

TEST(LabelTest, CharacterIndexCountsUtf16UnitsUnderThePoint) {
  test::ApplicationScope app;
  Label label;
  label.setTextFont(systemFont(14));
  label.setText(QString::fromUtf8("😀ab"));
  label.resize(label.sizeThatFits(QSizeF(1000, 0)).toSize());
  EXPECT_EQ(label.characterIndexAt(QPointF(2, label.height() / 2.0)), 0);
  // The emoji holds units 0 and 1, a is 2 and b is 3; counting whole characters would give 2 here.
  EXPECT_EQ(label.characterIndexAt(QPointF(label.width() - 2, label.height() / 2.0)), 3) << "the emoji is two units";
  // Points beside or below the text give -1, since 0 already means the first character.
  EXPECT_EQ(label.characterIndexAt(QPointF(label.width() + 20, label.height() / 2.0)), -1);
  EXPECT_EQ(label.characterIndexAt(QPointF(2, label.height() + 5)), -1);
}

}  // namespace
}  // namespace qkl
