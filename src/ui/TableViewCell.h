#ifndef QKL_UI_TABLEVIEWCELL_H_
#define QKL_UI_TABLEVIEWCELL_H_

#include <QColor>
#include <QStringList>
#include <string>

#include "foundation/Disposable.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;
class TableView;

enum class TableViewCellStyle {
  kDefault,   // image, title
  kValue1,    // image, title on the left, grey detail on the right
  kValue2,    // blue title in a narrow column, detail beside it
  kSubtitle,  // image, title with a grey detail under it
};
enum class TableViewCellAccessoryType { kNone, kDisclosureIndicator, kCheckmark };
enum class TableViewCellSelectionStyle { kNone, kDefault };

// One row of a TableView. Subclasses (the base cells, the screens' own rows) put their views in
// contentView() and position them in layoutSubviews(); the standard labels and image view are
// made on first use. A cell is reused for other rows: prepareForReuse() is called before it is
// handed out again and must clear whatever a row set, so a reused cell shows only its new row.
// Main thread only.
class TableViewCell : public View {
  Q_OBJECT

 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::kDefault,
                         std::string reuseIdentifier = {}, QWidget* parent = nullptr);
  ~TableViewCell() override;

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellStyle style() const { return style_; }

  // Made on first use; the standard texts are drawn by the cell itself and need none.
  View* contentView() const;
  Label* textLabel();
  Label* detailTextLabel();
  ImageView* imageView();

  // Default: kNone. The disclosure indicator is the drawing "icon_right".
  void setAccessoryType(TableViewCellAccessoryType type);
  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  // A view shown in place of the accessory; the cell takes ownership. nullptr removes it.
  void setAccessoryView(QWidget* view);
  QWidget* accessoryView() const { return accessoryView_; }

  // Default: kDefault (a grey highlight while pressed and selected).
  void setSelectionStyle(TableViewCellSelectionStyle style);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // The hairline under the row starts `left` points in. Default: 15.
  void setSeparatorInset(EdgeInsets insets);
  EdgeInsets separatorInset() const { return separatorInset_; }
  // Set by the table: whether the separator is drawn, and its colour.
  void setSeparator(bool visible, const QColor& color);

  // Ties `disposable` (a row's subscription) to the row this cell shows now: it is disposed when
  // the cell is reused or destroyed, so a reused cell follows only its new row.
  void disposeOnReuse(Disposable disposable);

  // The texts the cell paints itself rather than showing in labels (a time, a tag): a row is
  // read out by its labels' texts and then these.
  virtual QStringList drawnTexts() const { return {}; }

  // Clears the standard labels and image (dropping an image load), the selection and the
  // disposables of the previous row. Subclasses clear their own views and call this.
  virtual void prepareForReuse();

 protected:
  // Lays out the content view (narrowed by the accessory), then the standard views by style.
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  // A tap is a press and a release inside the row: one per click. The second click of a double
  // click is no new tap (it would open the row's screen again, or tap the row that screen shows
  // in the same place).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TableView* tableView() const;
  Label* makeStandardLabel();
  // The content view's bounds: the cell narrowed by the accessory.
  QRect contentRect() const;

  const TableViewCellStyle style_;
  const std::string reuseIdentifier_;
  mutable View* contentView_ = nullptr;
  Label* textLabel_ = nullptr;
  Label* detailTextLabel_ = nullptr;
  ImageView* imageView_ = nullptr;
  Image indicator_;  // drawn at the right edge for the accessory types
  QWidget* accessoryView_ = nullptr;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::kNone;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::kDefault;
  bool selected_ = false;
  bool highlighted_ = false;
  bool pressed_ = false;  // a left press began here and its release has not come yet
  EdgeInsets separatorInset_{0, 15, 0, 0};
  bool separatorVisible_ = true;
  QColor separatorColor_{0xdd, 0xdd, 0xdd};
  CompositeDisposable rowDisposables_;
};

}  // namespace qkl

#endif  // QKL_UI_TABLEVIEWCELL_H_
