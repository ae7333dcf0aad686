/*
 * Builds a page of centred hints, explanations and two buttons, one pushing the submission screen
 * and one calling the service telephone. loadView creates the widgets and a layout that stacks
 * them, while reload fills in the texts, the service number and the number to dial. The owner sets
 * the service number first and then calls reload.
 */
#include "homework/screens/QKLNoAnalysisController.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

namespace {

const char* const kTips = "请先提交作业，老师会根据作业情况每周进行学情分析";
const char* const kIntroduceTitle = "什么是学情分析？";
const char* const kContent =
    "您提交作业检查后，资深高级教师每周会定时给您一份《学情分析报告》。报告根据您当周提交的作业，分析孩子对作业涉及"
    "知识点的掌握情况，指出薄弱、不足之处，给出改进建议。同时，老师还会给出学习方法的建议。如果您当周没有提交作业，"
    "这一周就没有《学情分析报告》哦";

Label* label(View* parent, double size, const QColor& color) {
  auto* made = new Label(parent);
  made->setTextFont(systemFont(size));
  made->setTextColor(color);
  made->setNumberOfLines(0);
  return made;
}

}  // namespace

std::shared_ptr<QKLNoAnalysisController> QKLNoAnalysisController::instantiate(HomeworkScreenServices services) {
  return std::shared_ptr<QKLNoAnalysisController>(new QKLNoAnalysisController(std::move(services)));
}

QKLNoAnalysisController::QKLNoAnalysisController(HomeworkScreenServices services) : services_(std::move(services)) {
  setTitle("学情分析");
}

QKLNoAnalysisController::~QKLNoAnalysisController() = default;

void QKLNoAnalysisController::loadView() {
  auto* root = new View;
  root->setBackgroundColor(Qt::white);
  tips_ = label(root, 15, colorWithRGB(0x333333));
  tips_->setTextAlignment(Qt::AlignCenter);
  submitBtn_ = new Button(root);
  submitBtn_->setTitle("提交作业");
  submitBtn_->setAccessibleName(QStringLiteral("提交作业"));
  submitBtn_->setTitleColor(Qt::white);
  submitBtn_->setTitleFont(systemFont(16));
  submitBtn_->setBackgroundColor(colorWithRGB(0x39b54a));
  submitBtn_->setCornerRadius(4);
  submitBtn_->setTapAction([this] { goCheckAction(); });
  introduceTitle_ = label(root, 16, colorWithRGB(0x333333));
  content_ = label(root, 14, colorWithRGB(0x666666));
  serviceTip_ = label(root, 13, colorWithRGB(0x999999));
  serviceTip_->setTextAlignment(Qt::AlignCenter);
  telBtn_ = new Button(root);
  telBtn_->setTitleColor(colorWithRGB(0x39b54a));
  telBtn_->setTitleFont(systemFont(15));
  // Each place call puts a widget at y and moves y past it and its gap. With a first text 40 high,
  // it starts at 30, the submit button at 86 and the introduction title at 156.
  root->setLayoutBlock([this](View& view) {
    const int w = view.width();
    int y = 30;
    auto place = [&](QWidget* widget, int height, int gap) {
      widget->setGeometry(QRect(20, y, w - 40, height));
      y += height + gap;
    };
    // Measures the text at the width it will get, 40 less than the page; the 2 makes up for the
    // fraction lost in the cast.
    auto fit = [w](Label* text) { return static_cast<int>(text->sizeThatFits(QSizeF(w - 40, 100000)).height()) + 2; };
    place(tips_, fit(tips_), 16);
    place(submitBtn_, 40, 30);
    place(introduceTitle_, fit(introduceTitle_), 8);
    place(content_, fit(content_), 24);
    place(serviceTip_, fit(serviceTip_), 4);
    place(telBtn_, 30, 0);
  });
  setView(root);
}

void QKLNoAnalysisController::viewDidLoad() { reload(); }

// setServiceNum alone does not change the screen; this writes the number into the label. Before
// the view is loaded it returns at once, and viewDidLoad calls it again, so a number set early
// still appears.
void QKLNoAnalysisController::reload() {
  if (!tips_) return;
  tips_->setText(std::string(kTips));
  introduceTitle_->setText(std::string(kIntroduceTitle));
  content_->setText(std::string(kContent));
  serviceTip_->setText("咨询。您的服务账号为:" + std::to_string(serviceNum_));
  const std::string tel = services_.serviceTel ? services_.serviceTel() : std::string();
  telBtn_->setTitle(tel);
  telBtn_->setAccessibleName(QString::fromStdString(tel));
  // The number is captured by value, so the button dials the one it displays until the next
  // reload. An empty number or a missing openURL makes the tap do nothing.
  telBtn_->setTapAction([this, tel] {
    if (!tel.empty() && services_.openURL) services_.openURL("telprompt://" + tel);
  });
  // New texts may need other heights, so the stack is measured again.
  if (auto* root = dynamic_cast<View*>(view())) root->setNeedsLayout();
}

void QKLNoAnalysisController::goCheckAction() {
  auto screen = services_.instantiate("QKLHomeworkCheckingSubmitController");
  NavigationController* navigation = navigationController();
  if (screen && navigation) navigation->pushViewController(screen, true);
}

}  // namespace qkl
