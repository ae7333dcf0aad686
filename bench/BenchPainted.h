#ifndef QKL_BENCH_BENCHPAINTED_H_
#define QKL_BENCH_BENCHPAINTED_H_

// What the one-widget peers of the list benchmarks share: texts laid out anew and drawn as a
// label draws them, button titles, photos from the shared image loader, the navigation bar, and
// the comparison of the peer's first frame with the list's.

#include <benchmark/benchmark.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchScroll.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageLoader.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

namespace qkl::bench {

// How a label shows its text (the label's own defaults: one line, cut at the tail).
struct TextLook {
  QFont font = systemFont(17);
  QColor color = Qt::black;
  int lines = 1;
  LineBreakMode mode = LineBreakMode::kTruncateTail;
  double spacing = 0;
  Qt::Alignment alignment = Qt::AlignLeft;
  QList<QTextLayout::FormatRange> formats;
};

// One text laid out at one width, as a label lays it out.
class LaidText {
 public:
  LaidText(const QString& source, const TextLook& look, double width) : look_(look) {
    QString text = source;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout_.setText(text);
    layout_.setFont(look.font);
    QList<QTextLayout::FormatRange> formats;
    for (const auto& range : look.formats) {
      if (range.start >= 0 && range.length > 0 && range.start + range.length <= source.size()) formats.append(range);
    }
    layout_.setFormats(formats);
    QTextOption option;
    option.setWrapMode(look.mode == LineBreakMode::kCharWrap ? QTextOption::WrapAnywhere
                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
    if (look.lines == 1) option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    layout_.beginLayout();
    double y = 0;
    int lastStart = 0;
    bool more = false;
    for (;;) {
      if (look.lines > 0 && lines_ == look.lines) {
        more = layout_.createLine().isValid();
        break;
      }
      QTextLine line = layout_.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(look.lines == 1 ? 1e6 : width);
      line.setPosition(QPointF(0, y));
      lastStart = line.textStart();
      y += line.height() + look.spacing;
      natural_ = std::max(natural_, line.naturalTextWidth());
      ++lines_;
    }
    layout_.endLayout();
    if (lines_ > 0) y -= look.spacing;
    height_ = std::ceil(y);
    const bool truncates = look.mode == LineBreakMode::kTruncateTail || look.mode == LineBreakMode::kTruncateHead ||
                           look.mode == LineBreakMode::kTruncateMiddle;
    if (truncates && (more || natural_ > width + 0.5) && lines_ > 0) {
      QString rest = source.mid(lastStart);
      rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
      const QFontMetricsF metrics(look.font);
      elided_ = metrics.elidedText(rest, Qt::ElideRight, width);
      if (more && elided_ == rest) elided_ = metrics.elidedText(rest + QStringLiteral("……"), Qt::ElideRight, width);
    }
  }

  double height() const { return height_; }
  double naturalWidth() const { return natural_; }

  // Drawn in `rect`, centred on its height, as the label draws itself in its frame.
  void draw(QPainter& painter, const QRectF& rect) {
    if (lines_ == 0 || rect.width() <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(look_.color);
    painter.setFont(look_.font);
    painter.setClipRect(rect);
    const double top = rect.top() + std::round((rect.height() - height_) / 2);
    for (int i = 0; i < lines_; ++i) {
      QTextLine line = layout_.lineAt(i);
      const bool elided = i == lines_ - 1 && !elided_.isEmpty();
      const double lineWidth = elided ? QFontMetricsF(look_.font).horizontalAdvance(elided_) : line.naturalTextWidth();
      double x = rect.left();
      if (look_.alignment & Qt::AlignHCenter) x += (rect.width() - lineWidth) / 2;
      if (look_.alignment & Qt::AlignRight) x += rect.width() - lineWidth;
      if (elided) {
        painter.drawText(QPointF(x, top + line.y() + line.ascent()), elided_);
      } else {
        line.draw(&painter, QPointF(x, top));
      }
    }
    painter.restore();
  }

 private:
  TextLook look_;
  QTextLayout layout_;
  int lines_ = 0;
  double natural_ = 0;
  double height_ = 0;
  QString elided_;
};

inline void drawText(QPainter& painter, const QString& text, const TextLook& look, const QRectF& rect) {
  if (text.isEmpty()) return;
  LaidText(text, look, rect.width()).draw(painter, rect);
}

// A button's title, centred in its frame as the button draws it.
inline void drawTitle(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF metrics(font);
  const double width = std::min(metrics.horizontalAdvance(text), rect.width());
  painter.setPen(color);
  painter.setFont(font);
  painter.drawText(QRectF(rect.left() + (rect.width() - width) / 2, rect.top(), width, rect.height()), Qt::AlignCenter,
                   metrics.elidedText(text, Qt::ElideMiddle, width + 1));
  painter.restore();
}

// A photo place: its grey, then the picture when the shared loader has it in memory, filling the
// place. A picture still on its way is asked for and repaints `widget` when it comes.
class PaintedPhotos {
 public:
  explicit PaintedPhotos(QWidget* widget) : widget_(widget) {}

  void draw(QPainter& painter, const std::string& url, const QRectF& place) {
    painter.fillRect(place, QColor(0xee, 0xee, 0xee));
    // A picture in memory completes inside load(); a later completion only asks for a frame.
    auto hit = std::make_shared<QImage>();
    auto inside = std::make_shared<bool>(true);
    if (auto loader = ImageLoader::shared()) {
      QPointer<QWidget> widget = widget_;
      auto load = loader->load(url, [hit, inside, widget](const QImage& image, const std::optional<Error>&) {
        if (*inside) {
          *hit = image;
        } else if (widget) {
          widget->update();
        }
      });
      *inside = false;
      if (hit->isNull() && load) pending_.push_back(std::move(load));
    }
    const QImage& picture = *hit;
    if (picture.isNull()) return;
    const QSizeF scaled = QSizeF(picture.size()).scaled(place.size(), Qt::KeepAspectRatioByExpanding);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(place);
    Image::fromImage(picture).draw(painter, QRectF(place.left() + (place.width() - scaled.width()) / 2,
                                                    place.top() + (place.height() - scaled.height()) / 2, scaled.width(),
                                                    scaled.height()));
    painter.restore();
  }
  // Loads asked for before the last frame that are still on their way.
  void dropOlderThan(size_t keep) {
    if (pending_.size() > keep) pending_.erase(pending_.begin(), pending_.end() - static_cast<long>(keep));
  }

 private:
  QWidget* widget_;
  std::vector<std::unique_ptr<ImageLoad>> pending_;
};

// The navigation bar with its centred title and the icons of its right items, the first at the
// bar's edge, placed as the bar places its buttons.
inline void drawBar(QPainter& painter, double width, const QString& title, const std::vector<Image>& rightItems = {}) {
  painter.fillRect(QRectF(0, 0, width, NavigationBar::kHeight), QColor(0xf8, 0xf8, 0xf8));
  painter.fillRect(QRectF(0, NavigationBar::kHeight - 1, width, 1), QColor(0xdd, 0xdd, 0xdd));
  double right = width - 8;
  for (const Image& icon : rightItems) {
    const QSizeF size = icon.size();
    const double left = right - std::max(size.width(), 24.0);
    icon.draw(painter, QRectF(left, NavigationBar::kStatusBarHeight + std::floor((NavigationBar::kBarHeight - size.height()) / 2),
                              size.width(), size.height()));
    right = left - 6;
  }
  TextLook look;
  look.font = boldSystemFont(17);
  look.alignment = Qt::AlignHCenter;
  drawText(painter, title, look, QRectF(4, NavigationBar::kStatusBarHeight, width - 8, NavigationBar::kBarHeight));
}

// The window's picture as the event loop last painted it: its backing store's image on the
// offscreen platform (a null image elsewhere).
inline QImage shownPicture(QWidget& window) {
  QBackingStore* store = window.backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return QImage();
  return static_cast<QImage*>(device)->copy();
}

// The pixels that differ between two pictures of one size (all of them when the sizes differ).
inline int64_t differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return static_cast<int64_t>(std::max(a.width() * a.height(), b.width() * b.height()));
  int64_t differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += (a.pixel(x, y) | 0xff000000u) != (b.pixel(x, y) | 0xff000000u);
  }
  return differing;
}

// Whether the window shows what a full fresh repaint of it would: the pixels where the event
// loop's last painting differs from grab() (0 when nothing the last change dirtied was left out).
inline int64_t stalePixels(QWidget& window);

inline QImage grab(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  return image;
}

inline int64_t stalePixels(QWidget& window) { return differingPixels(shownPicture(window), grab(window)); }

// The share of pixels that differ between the two frames, in percent; with QKL_BENCH_DUMP=dir
// both frames are saved there as <name>-ours.png and <name>-floor.png.
inline double differingPixelsPct(const QImage& ours, const QImage& floor, const char* name) {
  int64_t differing = 0;
  for (int y = 0; y < ours.height(); ++y) {
    for (int x = 0; x < ours.width(); ++x) {
      differing += y >= floor.height() || x >= floor.width() || ours.pixel(x, y) != floor.pixel(x, y);
    }
  }
  if (const char* dump = std::getenv("QKL_BENCH_DUMP")) {
    ours.save(QString::fromUtf8(dump) + "/" + name + "-ours.png");
    floor.save(QString::fromUtf8(dump) + "/" + name + "-floor.png");
  }
  return 100.0 * static_cast<double>(differing) / (static_cast<double>(ours.width()) * ours.height());
}

// The scroll steps of a painted peer: `scrollTo(y)` moves it, `settle` runs what its list's steps
// run before painting (by default the photos that arrived), and it is repainted as the list is.
inline void floorScrollSteps(benchmark::State& state, QWidget& window, double step, double contentHeight,
                             const std::function<double()>& offset, const std::function<void(double)>& scrollTo,
                             const std::function<void()>& settle = [] { QCoreApplication::processEvents(); }) {
  std::vector<double> steps;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    double next = offset() + step;
    if (next > contentHeight - step) next = 0;
    scrollTo(next);
    settle();
    window.repaint();
    steps.push_back(millisSince(start));
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_ms"] = steps[steps.size() / 2];
  state.counters["worst_ms"] = steps.back();
}

}  // namespace qkl::bench

#endif  // QKL_BENCH_BENCHPAINTED_H_
