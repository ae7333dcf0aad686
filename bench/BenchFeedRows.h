/*
 * Paints a scrolling list of posts in one widget, without a child widget for a row. The
 * constructor turns the row heights into the top of each post in content coordinates, and
 * paintEvent() uses these tops to find the first visible post, then walks down until a row falls
 * below the viewport. drawRow() picks the drawing by the row's cell identifier and works in
 * coordinates local to the row, with helpers for the author line, photos and grey box. The scroll
 * offset is the state that links the caller to painting: set it, then repaint.
 */
#ifndef QKL_BENCH_BENCHFEEDROWS_H_
#define QKL_BENCH_BENCHFEEDROWS_H_

// The one-widget peer of the screens that list posts on the shared post rows (the class circle,
// the activity detail).

#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <any>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchPainted.h"
#include "common/AttributedTextSize.h"
#include "common/QKLLinkTextAddition.h"
#include "common/screens/FeedCells.h"
#include "common/screens/FeedLayoutManager.h"
#include "common/screens/QKLLinkedText.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/DrawnText.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"

namespace qkl::bench {

// The floor of the screens that list posts: the posts' rows drawn by one widget from the
// laid-out posts, each text laid out anew when drawn, at the places and in the fonts and colours
// of the feed cells, under a header of `headerHeight` (drawn by `drawHeader`, when given) and
// with what `drawOver` adds over the rows (a floating button). `photosAcrossWidth`: the photo rows
// span the whole width, as the activity's do.
class PaintedFeeds : public QWidget {
 public:
  // Accepts pointers to any layout type that converts to FeedLayoutManager. Heights are added up
  // once here, so a layout whose rows change afterwards no longer matches the stored tops and
  // content height.
  template <class Layout>
  PaintedFeeds(const std::vector<std::shared_ptr<Layout>>& layouts, double headerHeight, QString title,
               bool photosAcrossWidth = false)
      : layouts_(layouts.begin(), layouts.end()), title_(std::move(title)), photos_(this), headerHeight_(headerHeight),
        photosAcrossWidth_(photosAcrossWidth) {
    // Content coordinates start at the header's top. With a header of 200 and a first post with
    // rows of 60 and 40, the posts begin at 200 and 300.
    double y = headerHeight;
    sections_.reserve(layouts_.size());
    for (const auto& layout : layouts_) {
      sections_.push_back({layout.get(), y});
      for (int64_t row = 0; row < layout->rowCount(); ++row) y += layout->heightForRow(row);
    }
    contentHeight_ = y;
  }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return contentHeight_; }
  double offset() const { return offset_; }
  // Neither clamps the value nor schedules a repaint; both are left to the caller.
  void setOffset(double offset) { offset_ = offset; }
  // Draws the header with its top at `top` (the painter clipped to the rows' area).
  std::function<void(QPainter&, double top)> drawHeader;
  // The icons of the bar's right items, the first at the bar's edge.
  std::vector<Image> barItems;
  // Draws over the rows, in the rows' area of `viewportHeight` from `top`.
  std::function<void(QPainter&, double top, double viewportHeight)> drawOver;

 protected:
  void paintEvent(QPaintEvent*) override {
    // Trims before drawing, so the requests this frame adds are kept whole; the newest 64 from
    // earlier frames stay.
    photos_.dropOlderThan(64);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double top = NavigationBar::kHeight;
    painter.save();
    painter.setClipRect(QRectF(0, top, width(), height() - top));
    if (drawHeader && offset_ < headerHeight_) drawHeader(painter, top - std::lround(offset_));
    // Finds the first post that starts below the offset; the one before it covers the offset. With
    // tops 200, 300 and 450 and an offset of 320 this yields 450, and the loop starts at 300.
    // While the offset is still inside the header there is no earlier post, so it starts at the
    // first.
    const auto first = std::upper_bound(sections_.begin(), sections_.end(), offset_,
                                        [](double y, const Section& section) { return y < section.top; });
    for (auto it = first == sections_.begin() ? first : first - 1; it != sections_.end(); ++it) {
      double rowTop = it->top;
      // Tops ascend, so once one post starts below the viewport, the rest do too.
      if (rowTop - offset_ >= viewportHeight()) break;
      for (int64_t row = 0; row < it->layout->rowCount(); ++row) {
        const double rowBottom = rowTop + it->layout->heightForRow(row);
        if (rowBottom > offset_ && rowTop - offset_ < viewportHeight()) {
          // Both edges are rounded, rather than the top and the height, so neighbouring rows share
          // an edge. At offset 0, a row from 10.4 to 20.8 covers 10 to 21 and the next one starts
          // at 21; a rounded height of 10 would leave a one-pixel gap.
          const int y0 = static_cast<int>(std::lround(rowTop - offset_));
          const int y1 = static_cast<int>(std::lround(rowBottom - offset_));
          painter.save();
          painter.translate(0, top + y0);
          drawRow(painter, *it->layout, row, y1 - y0);
          painter.restore();
        }
        rowTop = rowBottom;
      }
    }
    // Still inside the clip, so an overlay cannot reach into the bar. The bar itself is drawn
    // after restore(), as the clip would cut it away.
    if (drawOver) drawOver(painter, top, viewportHeight());
    painter.restore();
    bench::drawBar(painter, width(), title_, barItems);
  }

 private:
  // `layout` is borrowed from layouts_, which keeps it alive; `top` is in content coordinates and
  // includes the header.
  struct Section {
    FeedLayoutManager* layout;
    double top;
  };

  static bench::TextLook look(const AttributedText& text, const QKLLinkText& links, int lines) {
    bench::TextLook look;
    look.font = systemFont(text.style.fontSize);
    look.color = text.style.color ? QColor::fromRgb(*text.style.color) : QColor(Qt::black);
    look.spacing = text.style.lineSpacing;
    // Every mode but word wrap becomes character wrap. Neither is a truncating mode, so LaidText
    // adds no ellipsis when `lines` cuts the text short; 0 lines means no limit.
    look.mode = text.style.lineBreak == LineBreak::kWordWrap ? LineBreakMode::kWordWrap : LineBreakMode::kCharWrap;
    look.lines = lines;
    // The links only get a colour here, the same blue that drawRow() uses for its titles. LaidText
    // drops ranges that reach past the end of the text.
    for (const LabelLink& link : labelLinks(links)) {
      QTextLayout::FormatRange range;
      range.start = link.location;
      range.length = link.length;
      range.format.setForeground(QColor::fromRgbF(0.259f, 0.451f, 0.604f));
      range.format.setFontUnderline(false);
      look.formats.append(range);
    }
    return look;
  }

  // Keeps TextLook's defaults of one line cut at the tail, so a text too wide for its frame ends
  // in an ellipsis.
  static bench::TextLook plain(double size, QColor color, Qt::Alignment alignment = Qt::AlignLeft) {
    bench::TextLook look;
    look.font = systemFont(size);
    look.color = color;
    look.alignment = alignment;
    return look;
  }

  // Snaps a place to whole pixels, so fills and pictures get sharp edges.
  static QRectF frame(double x, double y, double w, double h) { return QRectF(QRectF(x, y, w, h).toRect()); }

  // The author line; returns the top of what follows it.
  double drawHead(QPainter& painter, FeedLayoutManager& layout) {
    const double w = width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Image::named("avatar_default").draw(painter, frame(feedcell::kPadding, feedcell::kPadding, feedcell::kAvatarSide, feedcell::kAvatarSide));
    painter.restore();
    // The 110 keeps the title clear of the time: 100 for its frame and 10 between them. A narrow
    // widget gives 0 rather than a negative width.
    const double titleWidth = std::max(0.0, w - feedcell::kLeftMargin - feedcell::kRightMargin - 110);
    double titleHeight = 0;
    if (layout.title) {
      bench::LaidText title(QString::fromStdString(layout.title->text().value_or("")),
                            look(bodyAttributeString(*layout.title), *layout.title, 0), titleWidth);
      const QRectF place = frame(feedcell::kLeftMargin, feedcell::kTitleY, titleWidth, title.height());
      title.draw(painter, place);
      titleHeight = place.height();
    }
    bench::drawText(painter, QString::fromStdString(layout.timeString), plain(11, QColor(0x99, 0x99, 0x99), Qt::AlignRight),
                    frame(w - feedcell::kRightMargin - 100, feedcell::kTitleY, 100, 20));
    // The title may wrap to several lines, and its height moves down whatever the row draws next.
    // Without a title the height counts as 0.
    return feedcell::kTitleY + titleHeight + feedcell::kPadding + 3;
  }

  void drawPhotos(QPainter& painter, const std::vector<std::string>& urls, double top) {
    // A third of the inner width after two gaps, even for a lone photo. With 300 inside and a
    // padding of 6 the side is 96, and photos start 0, 102 and 204 from the left margin. Nothing
    // wraps to a second line.
    const double side = (width() - feedcell::kLeftMargin - feedcell::kRightMargin - 2 * feedcell::kPadding) / 3;
    for (size_t i = 0; i < urls.size(); ++i) {
      photos_.draw(painter, urls[i], frame(feedcell::kLeftMargin + static_cast<double>(i) * (side + feedcell::kPadding), top, side, side));
    }
  }

  void drawBox(QPainter& painter, double h) {
    // Fills the full row height, so adjoining like and comment rows merge into one panel.
    painter.fillRect(frame(feedcell::kLeftMargin, 0, width() - feedcell::kLeftMargin - feedcell::kRightMargin, h), QColor(0xf3, 0xf3, 0xf5));
  }

  void drawRow(QPainter& painter, FeedLayoutManager& layout, int64_t row, double h) {
    const double w = width();
    const LayoutContainer& container = layout.containers[static_cast<size_t>(row)];
    const std::string& id = container.identifer;
    const QColor grey(0x66, 0x66, 0x66);
    const QColor blue(0x42, 0x73, 0x9a);
    const QFont small = systemFont(12);
    const double inner = w - feedcell::kLeftMargin - feedcell::kRightMargin;
    if (id == "QKLUserInfoFeedCell") {
      drawHead(painter, layout);
    } else if (id == "QKLSummaryFeedCell" || id == "QKLSummaryCell") {
      // drawHead() also paints the author line; a row without one starts its text 2 below its top.
      const double top = id == "QKLSummaryCell" ? 2 : drawHead(painter, layout);
      if (layout.summary && layout.summary->text()) {
        bench::drawText(painter, QString::fromStdString(*layout.summary->text()),
                        look(bodyAttributeString(*layout.summary), *layout.summary,
                             layout.showAllSummary ? 0 : FeedRowLayout::kFoldedSummaryLines),
                        frame(feedcell::kLeftMargin, top, inner, std::max(0.0, h - top - feedcell::kPadding)));
      }
    } else if (id == "QKLSinglePhotoFeedCell" || id == "QKLTreblePhotoFeedCell") {
      const double top = drawHead(painter, layout);
      // The content holds either one url or a list. The pointer form of any_cast gives null for
      // the type that is not there, so at most one of the two calls draws.
      if (const auto* url = std::any_cast<std::string>(&container.content)) drawPhotos(painter, {*url}, top);
      if (const auto* urls = std::any_cast<std::vector<std::string>>(&container.content)) drawPhotos(painter, *urls, top);
    } else if (photosAcrossWidth_ && (id == "QKLSinglePhotoCell" || id == "QKLDoublePhotoCell" || id == "QKLTreblePhotoCell")) {
      const double across = id == "QKLSinglePhotoCell" ? 1 : id == "QKLDoublePhotoCell" ? 2 : 3;
      // The identifier, not the number of urls, sets the side. With a width of 375 and a padding
      // of 5, two photos are 185 wide, at 0 and 190, and end exactly at the right edge.
      const double side = across == 1 ? w : (w - (across - 1) * feedcell::kPadding) / across;
      std::vector<std::string> urls;
      if (const auto* url = std::any_cast<std::string>(&container.content)) urls.push_back(*url);
      if (const auto* list = std::any_cast<std::vector<std::string>>(&container.content)) urls = *list;
      for (size_t i = 0; i < urls.size(); ++i) {
        photos_.draw(painter, urls[i], frame(static_cast<double>(i) * (side + feedcell::kPadding), 0, side, side));
      }
    } else if (id == "QKLSinglePhotoCell") {
      if (const auto* url = std::any_cast<std::string>(&container.content)) drawPhotos(painter, {*url}, 0);
    } else if (id == "QKLDoublePhotoCell" || id == "QKLTreblePhotoCell") {
      if (const auto* urls = std::any_cast<std::vector<std::string>>(&container.content)) drawPhotos(painter, *urls, 0);
    } else if (id == "QKLFullSummaryCell") {
      bench::drawTitle(painter, layout.showAllSummary ? QStringLiteral("收起") : QStringLiteral("全文"), small, blue,
                       frame(feedcell::kLeftMargin, 0, 40, 22));
    } else if (id == "QKLFeedActionCell") {
      if (layout.isMine) {
        bench::drawTitle(painter, QStringLiteral("删除"), small, grey, frame(feedcell::kLeftMargin, 2, 40, 22));
      } else {
        bench::drawTitle(painter, layout.isCollected ? QStringLiteral("已收藏") : QStringLiteral("收藏到相册"), small,
                         layout.isCollected ? blue : grey, frame(feedcell::kLeftMargin, 2, 70, 22));
        const int64_t collected = layout.feed ? layout.feed->collectedCount() : 0;
        if (collected >= 1) {
          bench::drawText(painter, QString::number(collected), plain(12, QColor(0x99, 0x99, 0x99)),
                          frame(feedcell::kLeftMargin + 72, 2, 40, 22));
        }
      }
      // A post that failed to send offers a retry, and the return leaves out its like and comment
      // titles.
      if (layout.sendFailed) {
        bench::drawTitle(painter, QStringLiteral("重新发送"), small, QColor(0xe6, 0x43, 0x40), frame(feedcell::kLeftMargin + 50, 2, 70, 22));
        return;
      }
      // A count of zero shows the action's word instead of a number; a missing feed counts as
      // zero, as does a missing comment list below.
      const int64_t likes = layout.feed ? layout.feed->likeCount() : 0;
      bench::drawTitle(painter, likes == 0 ? QStringLiteral("赞") : QString::number(likes), small, layout.isLiked ? blue : grey,
                       frame(w - feedcell::kRightMargin - 120, 2, 56, 22));
      const size_t comments = layout.commentList ? layout.commentList->size() : 0;
      bench::drawTitle(painter, comments == 0 ? QStringLiteral("评论") : QString::number(comments), small, grey,
                       frame(w - feedcell::kRightMargin - 60, 2, 60, 22));
    } else if (id == "QKLLikeListCell") {
      drawBox(painter, h);
      if (layout.likeList && layout.likeList->text()) {
        bench::drawText(painter, QString::fromStdString(*layout.likeList->text()),
                        look(subheadAttributeString(*layout.likeList), *layout.likeList, 0),
                        frame(feedcell::kLeftMargin + 16, feedcell::kLikeMargin, inner - 16, h - 2 * feedcell::kLikeMargin));
      }
    } else if (id == "QKLCommentCell") {
      drawBox(painter, h);
      const auto* content = std::any_cast<FeedCommentRow>(&container.content);
      // The icon sits in the 16 pixels left free before the text, so comments line up with or
      // without it.
      if (content && content->showIcon) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        Image::named("icon_comment").draw(painter, frame(feedcell::kLeftMargin + 3, feedcell::kCommentMargin + 2, 10, 10));
        painter.restore();
      }
      if (content && content->text && content->text->text()) {
        bench::drawText(painter, QString::fromStdString(*content->text->text()),
                        look(subheadAttributeString(*content->text), *content->text, 0),
                        frame(feedcell::kLeftMargin + 16, feedcell::kCommentMargin, inner - 16, h - 2 * feedcell::kCommentMargin));
      }
    } else if (id == "QKLMoreCommentCell") {
      drawBox(painter, h);
      bench::drawText(painter, QStringLiteral("查看更多评论"), plain(12, blue), frame(feedcell::kLeftMargin + 16, 0, inner - 16, h));
    }
  }

  // Owns the layouts that sections_ points into.
  std::vector<std::shared_ptr<FeedLayoutManager>> layouts_;
  QString title_;
  bench::PaintedPhotos photos_;
  std::vector<Section> sections_;
  double headerHeight_ = 0;
  bool photosAcrossWidth_ = false;
  double contentHeight_ = 0;
  double offset_ = 0;
};

}  // namespace qkl::bench

#endif  // QKL_BENCH_BENCHFEEDROWS_H_
