/*
 * Builds the headers of the three tutor and analysis pages and the profile's row of figures. Each
 * header's in() looks for its view inside the table's header widget, makes it on first use and
 * keeps it filling that widget, so a page can call it again and get the same view. The views only
 * arrange and style; callers set the texts and pictures through the accessors. Positions are
 * worked out from the current width in the layout blocks and in layoutSubviews.
 */
#include "homework/screens/TutorPageViews.h"

#include <QEvent>

#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/UIColorHexColors.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

Label* makeLabel(QWidget* parent, int size, int rgb) {
  auto* label = new Label(parent);
  label->setTextFont(systemFont(size));
  label->setTextColor(colorWithRGB(rgb));
  return label;
}

// Keeps a header's view as large as the table's header it sits in, which the table widens.
class FillHost : public QObject {
 public:
  // The filter is a child of the view and is deleted with it, and Qt drops a deleted filter from
  // the host, so view_ is not used after the view has gone.
  FillHost(QWidget* host, QWidget* view) : QObject(view), view_(view) { host->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The cast holds because the filter is installed on the host alone, which is a widget.
    if (event->type() == QEvent::Resize) view_->setGeometry(static_cast<QWidget*>(watched)->rect());
    // False lets the host go on to handle the event itself.
    return false;
  }

 private:
  QWidget* view_;
};

// The one child of type T of a table's header view, made filling it on first use.
template <class T>
T* headerIn(QWidget* host) {
  if (!host) return nullptr;
  // Only direct children count, so a T nested deeper in the host is not taken for the header.
  T* view = host->findChild<T*>(QString(), Qt::FindDirectChildrenOnly);
  if (!view) {
    view = new T(host);
    new FillHost(host, view);
    // A child added to a parent that is already visible stays hidden until it is shown.
    view->show();
  }
  // Also done for a view found again, so its size is right on return without waiting for a resize
  // event.
  view->setGeometry(host->rect());
  return view;
}

// The tutor headers' shared arrangement: the round avatar centred, the name under it, two facts
// side by side either side of the middle, and a last line.
void layoutTutorHeader(int w, ImageView* avatar, Label* name, Label* left, Label* right, Label* last) {
  avatar->setGeometry((w - 80) / 2, 16, 80, 80);
  name->setGeometry(15, 104, w - 30, 24);
  // The two facts keep 5 pixels each side of the middle. With w = 320 the left one spans 15 to 155
  // and the right one 165 to 305.
  left->setGeometry(15, 132, w / 2 - 20, 20);
  // Set on every layout, which replaces the centring the constructors gave these two labels.
  left->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  right->setGeometry(w / 2 + 5, 132, w / 2 - 20, 20);
  right->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  last->setGeometry(15, 160, w - 30, 20);
}

}  // namespace

// Members are initialised in the order the class declares them, so avatarBtn_ must stay declared
// before avatarImage_, which takes it as parent.
QKLDetailGradeAnalyzeView::QKLDetailGradeAnalyzeView(QWidget* parent)
    : View(parent),
      title_(makeLabel(this, 17, 0x333333)),
      name_(new QKLAttributedLabel(this)),
      college_(makeLabel(this, 13, 0x999999)),
      time_(makeLabel(this, 12, 0x999999)),
      avatarBtn_(new Button(this)),
      avatarImage_(new ImageView(avatarBtn_)) {
  setBackgroundColor(Qt::white);
  title_->setTextFont(boldSystemFont(17));
  name_->setTextFont(systemFont(14));
  time_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Half of the 36-pixel side, which makes the button a circle.
  avatarBtn_->setCornerRadius(18);
  avatarBtn_->setAccessibleName(QStringLiteral("老师头像"));
  avatarBtn_->setTapAction([this] { goToAction(); });
  avatarImage_->setCornerRadius(18);
  // The picture covers the whole button and would otherwise take the clicks meant for it.
  avatarImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setLayoutBlock([this](View& view) {
    const int w = view.width();
    title_->setGeometry(15, 10, w - 30, 24);
    avatarBtn_->setGeometry(15, 38, 36, 36);
    avatarImage_->setGeometry(avatarBtn_->rect());
    name_->setGeometry(60, 38, (w - 75) / 2, 18);
    college_->setGeometry(60, 56, (w - 75) / 2, 18);
    // Takes what the halving leaves, so an odd pixel is not lost. With w = 320 the school spans 60
    // to 182 and the time 182 to 305, 15 short of the edge.
    time_->setGeometry(60 + (w - 75) / 2, 56, (w - 75) - (w - 75) / 2, 18);
  });
}

QKLDetailGradeAnalyzeView* QKLDetailGradeAnalyzeView::in(QWidget* host) { return headerIn<QKLDetailGradeAnalyzeView>(host); }

void QKLDetailGradeAnalyzeView::goToAction() {
  // Until setGoToBlock is called a tap does nothing; calling an empty std::function would throw.
  if (goToBlock_) goToBlock_();
}

QKLTeacherInformationView::QKLTeacherInformationView(QWidget* parent)
    : View(parent),
      name_(makeLabel(this, 18, 0x333333)),
      gender_(makeLabel(this, 14, 0x666666)),
      educationAge_(makeLabel(this, 14, 0x666666)),
      college_(makeLabel(this, 14, 0x666666)),
      avatar_(new ImageView(this)) {
  setBackgroundColor(Qt::white);
  avatar_->setCornerRadius(40);
  for (Label* label : {name_, gender_, educationAge_, college_}) label->setTextAlignment(Qt::AlignCenter);
  // The order of the labels decides their places: name under the avatar, gender left, teaching
  // years right, school last.
  setLayoutBlock([this](View& view) { layoutTutorHeader(view.width(), avatar_, name_, gender_, educationAge_, college_); });
}

QKLTeacherInformationView* QKLTeacherInformationView::in(QWidget* host) { return headerIn<QKLTeacherInformationView>(host); }

QKLTeacherProfileHeaderView::QKLTeacherProfileHeaderView(QWidget* parent)
    : View(parent),
      avatar_(new ImageView(this)),
      name_(makeLabel(this, 18, 0xffffff)),
      gender_(makeLabel(this, 14, 0xffffff)),
      age_(makeLabel(this, 14, 0xffffff)),
      school_(makeLabel(this, 14, 0xffffff)) {
  setBackgroundColor(colorWithRGB(0x39b54a));
  avatar_->setCornerRadius(40);
  for (Label* label : {name_, gender_, age_, school_}) label->setTextAlignment(Qt::AlignCenter);
  setLayoutBlock([this](View& view) { layoutTutorHeader(view.width(), avatar_, name_, gender_, age_, school_); });
}

QKLTeacherProfileHeaderView* QKLTeacherProfileHeaderView::in(QWidget* host) {
  return headerIn<QKLTeacherProfileHeaderView>(host);
}

QKLTecherInfoCell::QKLTecherInfoCell(const std::string& identifier)
    : TableViewCell(TableViewCellStyle::kDefault, identifier),
      course_(makeLabel(contentView(), 15, 0x333333)),
      creditPoint_(makeLabel(contentView(), 15, 0x39b54a)),
      answerCount_(makeLabel(contentView(), 15, 0x39b54a)),
      reviewCount_(makeLabel(contentView(), 15, 0x39b54a)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  // The order must match `values` in layoutSubviews, where index i pairs a figure with its
  // caption.
  const char* const kCaptions[] = {"辅导科目", "信用分", "答疑数", "批改数"};
  for (int i = 0; i < 4; ++i) {
    captions_[i] = makeLabel(contentView(), 12, 0x999999);
    captions_[i]->setText(QString::fromUtf8(kCaptions[i]));
    captions_[i]->setTextAlignment(Qt::AlignCenter);
  }
  for (Label* label : {course_, creditPoint_, answerCount_, reviewCount_}) label->setTextAlignment(Qt::AlignCenter);
}

// The height is fixed: captions end at 34 + 18 = 52, which leaves 12 pixels below them.
QSizeF QKLTecherInfoCell::sizeThatFits(const QSizeF& size) const { return QSizeF(size.width(), 64); }

void QKLTecherInfoCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  Label* const values[] = {course_, creditPoint_, answerCount_, reviewCount_};
  // Whole pixels only: a width of 375 gives columns of 93, and the 3 pixels over stay empty at the
  // right.
  const int column = width() / 4;
  for (int i = 0; i < 4; ++i) {
    values[i]->setGeometry(column * i, 10, column, 22);
    captions_[i]->setGeometry(column * i, 34, column, 18);
  }
}

}  // namespace qkl
