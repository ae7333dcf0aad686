/*
 * Fills a keyboard page with buttons placed from the cells that EmojiGrid gives, and turns a tap
 * into a string for the delegate. A button keeps only its tag, and selected looks the emoji up
 * again in the shared list, so a tag must stay an index into that list.
 */
#include "common/screens/EmojiFaceView.h"

#include <QFont>

#include "common/EmotionsModule.h"
#include "ui/Button.h"
#include "ui/Image.h"

namespace qkl {
namespace {

QFont emojiFont() {
  QFont font(QStringLiteral("Noto Color Emoji"));
  font.setPointSizeF(27);
  return font;
}

}  // namespace

EmojiFaceView::EmojiFaceView(QWidget* parent) : View(parent) {}

void EmojiFaceView::loadFacialView(int page, QSizeF size, const EmojiGrid& grid) {
  const auto& emotions = EmotionsModule::shareInstance().emotions();
  for (const EmojiGrid::Cell& cell : grid.cellsOfPage(page, static_cast<int>(emotions.size()))) {
    auto* button = new Button(this);
    // With cells 40 square, column 2 of row 1 starts at 80, 40.
    button->setGeometry(QRectF(cell.column * size.width(), cell.row * size.height(), size.width(), size.height())
                            .toAlignedRect());
    button->setProperty("tag", cell.tag);
    if (cell.isDelete) {
      button->setImage(Image::named("dd_emoji_delete"));
      button->setAccessibleName(QStringLiteral("删除"));
    } else {
      button->setTitleFont(emojiFont());
      button->setTitle(emotions[static_cast<size_t>(cell.tag)]);
    }
    const int tag = cell.tag;
    button->setTapAction([this, tag] { selected(tag); });
    cells_.push_back(button);
  }
}

void EmojiFaceView::selected(int tag) {
  if (!delegate_) return;
  const auto& emotions = EmotionsModule::shareInstance().emotions();
  // Tested first, as the delete tag is no index; other tags outside the list send nothing.
  if (tag == EmojiGrid::kDeleteTag) {
    delegate_->selectedFacialView("delete");
  } else if (tag >= 0 && tag < static_cast<int>(emotions.size())) {
    delegate_->selectedFacialView(emotions[static_cast<size_t>(tag)]);
  }
}

}  // namespace qkl
