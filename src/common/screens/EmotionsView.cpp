/*
 * Lays out the emotion keyboard once, in the constructor, from the main screen's size. Each emoji
 * page takes one screen width of the scroll view, and the scroll offset and the page control
 * follow each other: choosing a page scrolls to it, and scrolling sets the control's page. A
 * tapped key comes from its page through selectedFacialView, which passes it to the delegate as an
 * insertion or a deletion.
 */
#include "common/screens/EmotionsView.h"

#include <cmath>

#include "common/EmotionsModule.h"
#include "common/screens/MainScreen.h"
#include "common/screens/PageControl.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ScrollView.h"

namespace qkl {
namespace {

QColor grey(double level) { return QColor::fromRgbF(level, level, level); }

View* separator(QWidget* parent, double width) {
  auto* line = new View(parent);
  line->setBackgroundColor(grey(0.835));
  line->setGeometry(QRectF(0, 0, width, 0.5).toAlignedRect());
  // The 0.5 high rectangle above is rounded outwards to whole points; the fixed height holds the
  // line at 1.
  line->setFixedHeight(1);
  return line;
}

}  // namespace

EmotionsView::EmotionsView(QWidget* parent) : View(parent) {
  screenWidth_ = MainScreen::size().width();
  const double w = screenWidth_;
  grid_ = EmojiGrid::forDisplayMode(MainScreen::displayMode(), w);
  const int count = static_cast<int>(EmotionsModule::shareInstance().emotions().size());
  const int pageCount = grid_.pages(count);
  setFixedSize(static_cast<int>(w), static_cast<int>(kHeight));
  setGeometry(0, 0, static_cast<int>(w), static_cast<int>(kHeight));

  scrollView_ = new ScrollView(this);
  scrollView_->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(kHeight));
  scrollView_->setContentSize(QSizeF(w * pageCount, kHeight));
  for (int i = 0; i < pageCount; ++i) {
    auto* page = new EmojiFaceView(scrollView_->contentView());
    // Each page is centred in its own screen width: on a screen 400 wide with pages 380 wide, page
    // 1 starts at 10 + 400 = 410.
    page->setGeometry(QRectF((w - grid_.pageWidth) / 2 + i * w, 13, grid_.pageWidth, 160).toAlignedRect());
    page->loadFacialView(i, QSizeF(grid_.cellSize, grid_.cellSize), grid_);
    page->setDelegate(this);
    pages_.push_back(page);
  }
  separator(this, w);

  pageControl_ = new PageControl(this);
  pageControl_->setGeometry(QRectF(w / 4 + 5, 145, w / 2 - 10, 30).toAlignedRect());
  pageControl_->setNumberOfPages(pageCount);
  pageControl_->setPageIndicatorTintColor(grey(0.729));
  pageControl_->setCurrentPageIndicatorTintColor(grey(0.443));
  pageControl_->setValueChanged([this](int page) { scrollView_->setContentOffset(QPointF(page * screenWidth_, 0), true); });
  connect(scrollView_, &ScrollView::didScroll, this, [this] { scrolled(); });
  scrollView_->setPagingEnabled(true);
  // A fling comes to rest on a page by itself; a drag released without one is put on the nearest.
  connect(scrollView_, &ScrollView::didEndDragging, this, [this](bool decelerate) {
    if (!decelerate) snapToPage();
  });

  auto* bar = new View(this);
  bar->setGeometry(QRectF(0, 172, w, 38).toAlignedRect());
  bar->setBackgroundColor(grey(249.0 / 255));
  separator(bar, w);
  emojiTab_ = new Button(bar);
  emojiTab_->setGeometry(0, 1, 60, 37);
  emojiTab_->setTitleFont(systemFont(20));
  emojiTab_->setTitle("😄");
  emojiTab_->setBackgroundColor(QColor::fromRgbF(0.725, 0.741, 0.737));
  sendButton_ = new Button(bar);
  sendButton_->setGeometry(QRectF(w - 60, 0, 60, 38).toAlignedRect());
  sendButton_->setTitle("发送");
  sendButton_->setTitleColor(Qt::white);
  sendButton_->setBackgroundColor(QColor::fromRgbF(0.169, 0.447, 0.996));
  sendButton_->setTapAction([this] {
    if (delegate_) delegate_->emotionViewClickSendButton();
  });
  // A keyboard: its keys never take the focus from the text they type into, which would put the
  // keyboard away at the first key.
  for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
}

void EmotionsView::selectedFacialView(const std::string& emojiOrDelete) {
  if (!delegate_) return;
  // EmojiFaceView sends this word for the delete key; it is not text to insert.
  if (emojiOrDelete == "delete") {
    delegate_->deleteEmojiFace();
  } else {
    delegate_->insertEmojiFace(emojiOrDelete);
  }
}

void EmotionsView::scrolled() {
  // Without a width there is no page to work out, and the division below would be by zero.
  if (screenWidth_ <= 0) return;
  // The cast cuts off the fraction: at 400 wide, offset 799 is still page 1 and 800 is page 2.
  pageControl_->setCurrentPage(static_cast<int>(scrollView_->contentOffset().x() / screenWidth_));
}

void EmotionsView::snapToPage() {
  if (screenWidth_ <= 0) return;
  // Rounds to the nearest page, where scrolled cuts off: at 400 wide, offset 620 is 1.55, so the
  // view moves on to page 2 at 800.
  const double page = std::round(scrollView_->contentOffset().x() / screenWidth_);
  scrollView_->setContentOffset(QPointF(page * screenWidth_, 0), true);
}

}  // namespace qkl
