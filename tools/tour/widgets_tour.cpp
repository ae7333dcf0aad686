// Tour entries of the input bars, emotion keyboard, photo views, containers, popovers, lists and
// pickers.

#include <QDate>
#include <QLinearGradient>
#include <QPainter>

#include "TourRegistry.h"
#include "common/screens/AddImageView.h"
#include "common/screens/CropViewController.h"
#include "common/screens/InputBar.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/Keyboard.h"
#include "common/screens/MenuSupportView.h"
#include "common/screens/PhotoCollectionPreviewController.h"
#include "common/screens/PopoverView.h"
#include "common/screens/QKLDataPickerView.h"
#include "common/screens/QKLDatePickerView.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLPageSwipeView.h"
#include "common/screens/QKLPageView.h"
#include "common/screens/QKLSelectedPopView.h"
#include "common/screens/QNSegmentController.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl::tour::widgets_tour {
namespace {

// A demo photo: a sky-to-field gradient with a sun and a caption.
Image demoPhoto(int index, int w = 800, int h = 600) {
  // The index picks the sky by remainder and must not be negative. Photo 4 would get the colour of
  // photo 0 again but its own caption.
  static const QColor skies[] = {QColor("#7fb8e6"), QColor("#f2a65a"), QColor("#8fd19e"), QColor("#c39bd3")};
  QImage image(w, h, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, skies[index % 4]);
  // White at 0.65 and green at 0.66 leave a blend of one percent of the height, which reads as a
  // sharp horizon: for 600 pixels it runs from 390 to 396.
  sky.setColorAt(0.65, Qt::white);
  sky.setColorAt(0.66, QColor("#6aa84f"));
  sky.setColorAt(1, QColor("#38761d"));
  // A new QImage holds undefined pixels, so the fill has to cover the whole picture before
  // anything else is drawn.
  p.fillRect(image.rect(), sky);
  p.setBrush(QColor("#ffd966"));
  p.setPen(Qt::NoPen);
  // All sizes scale with the photo. At 800 by 600 the sun is centred at (600, 150) with a radius
  // of 60.
  p.drawEllipse(QPointF(w * 0.75, h * 0.25), h * 0.1, h * 0.1);
  // The pen was switched off to draw the sun without an outline; text is drawn with the pen, so
  // without this line the caption would not appear.
  p.setPen(Qt::white);
  p.setFont(systemFont(h / 10.0));
  // The caption counts from one while the index counts from zero, so demoPhoto(1) is labelled 2.
  p.drawText(QRectF(0, h * 0.7, w, h * 0.3), Qt::AlignCenter, QStringLiteral("春游 %1").arg(index + 1));
  return Image::fromImage(image);
}

// A screen with a title, a text and an optional builder for its view.
class DemoScreen : public ViewController {
 public:
  // The builder may be left out, which gives an empty grey screen.
  DemoScreen(std::string title, std::function<void(DemoScreen&, View&)> build = {}) : build_(std::move(build)) {
    setTitle(std::move(title));
  }
  // What the scene shows over the screen and must live as long as it.
  std::shared_ptr<void> keep;
  void loadView() override {
    auto* view = new View();
    view->setBackgroundColor(QColor("#f4f4f4"));
    setView(view);
  }
  // Runs the builder once the view exists. The cast holds because loadView() installs a View, and
  // since the builder comes later it can override the grey background set there.
  void viewDidLoad() override {
    if (build_) build_(*this, *static_cast<View*>(view()));
  }

 private:
  std::function<void(DemoScreen&, View&)> build_;
};

// Adds a text block 343 wide, which leaves 16 on both sides of a 375-wide screen. The view owns
// the label. The height is fixed at 60 and does not follow the text.
Label* paragraph(View& view, const std::string& text, int y) {
  auto* label = new Label(text, &view);
  label->setNumberOfLines(0);
  label->setGeometry(16, y, 343, 60);
  return label;
}

std::shared_ptr<NavigationController> inNavigation(std::shared_ptr<ViewController> screen) {
  return std::make_shared<NavigationController>(std::move(screen));
}

}  // namespace

QKL_TOUR_ENTRY("widgets_comment_bar", [] {
  auto screen = std::make_shared<DemoScreen>("班级圈", [](DemoScreen&, View& view) {
    paragraph(view, "王老师：今天的春游活动圆满结束，感谢各位家长的支持！", 16);
  });
  return TourScene{inNavigation(screen), [](ViewController&) {
                     // The bar is one shared object, so what a scene sets on it stays for the next
                     // scene that uses it. That is why the text is cleared before the bar is
                     // shown.
                     JSMessageInputView& bar = JSMessageInputView::sharedInstance();
                     bar.setMaxTextLength(500);
                     bar.setText("");
                     bar.setPlaceholderString("回复王老师：");
                     bar.showInputBarWithCompleteHandler({}, {});
                     // Announces a keyboard 216 high at the bottom of a 375 by 667 screen, that
                     // is, with its top edge at 451, so that the bar can react without a real
                     // keyboard.
                     Keyboard::shared().postWillShow(QRectF(0, 667 - 216, 375, 216));
                   }};
});

QKL_TOUR_ENTRY("widgets_comment_bar_emotions", [] {
  auto screen = std::make_shared<DemoScreen>("班级圈", [](DemoScreen&, View& view) {
    paragraph(view, "李明妈妈：孩子们玩得很开心 😊", 16);
  });
  return TourScene{inNavigation(screen), [](ViewController&) {
                     JSMessageInputView& bar = JSMessageInputView::sharedInstance();
                     bar.setText("");
                     bar.showInputBarWithCompleteHandler({}, {});
                     bar.showUtility();
                     // The text was emptied above, so what is inserted here is the whole content
                     // of the bar.
                     bar.insertEmojiFace("谢谢老师，辛苦了！👍❤");
                   }};
});

QKL_TOUR_ENTRY("widgets_input_bar", [] {
  auto screen = std::make_shared<DemoScreen>("意见反馈", [](DemoScreen&, View& view) {
    paragraph(view, "您好，请描述您遇到的问题，我们会尽快回复。", 16);
    auto* bar = new InputBar(&view);
    // The view starts below a 64-high top area, so its visible height is 667 - 64 = 603. The bar's
    // top at 559 puts its lower edge exactly there.
    bar->setGeometry(0, 667 - 64 - 44, 375, 44);
    bar->textView()->setText("图片上传不了");
  });
  return TourScene{inNavigation(screen), {}};
});

QKL_TOUR_ENTRY("widgets_add_image_grid", [] {
  auto screen = std::make_shared<DemoScreen>("发布", [](DemoScreen&, View& view) {
    view.setBackgroundColor(Qt::white);
    paragraph(view, "分享班级新鲜事……", 12);
    auto* grid = new AddImageView(&view);
    grid->setGeometry(0, 80, 375, 100);
    grid->setMaxSize(9);
    // Five pictures against a limit of nine leave the grid partly filled. They are drawn at 200 by
    // 200 instead of the default 800 by 600, and the fifth repeats the first.
    grid->addImageArray({demoPhoto(0, 200, 200), demoPhoto(1, 200, 200), demoPhoto(2, 200, 200),
                         demoPhoto(3, 200, 200), demoPhoto(0, 200, 200)});
  });
  return TourScene{inNavigation(screen), {}};
});

QKL_TOUR_ENTRY("widgets_photo_preview", [] {
  auto preview = PhotoCollectionPreviewController::instantiate();
  // The preview pulls its data through these callbacks, so a photo is drawn only when it is asked
  // for. The count is a constant and the remove callback does nothing, so the set stays at four
  // whatever the user does.
  preview->setTotalCount([] { return int64_t{4}; });
  preview->setImageForIndex([](int64_t i) { return demoPhoto(static_cast<int>(i)); });
  preview->setRemoveImageAtIndex([](int64_t) {});
  preview->setSelectedIndex(1);
  return TourScene{inNavigation(preview), {}};
});

QKL_TOUR_ENTRY("widgets_crop", [] {
  auto crop = std::make_shared<CropViewController>();
  // The photo is 800 by 600, a ratio of about 1.33, so a crop at 2.7 has to leave part of it out.
  crop->setWhRatio(2.7);
  crop->setEditImage(demoPhoto(1));
  return TourScene{inNavigation(crop), {}};
});

namespace {

// Stacks one label per row from the top, with no scrolling. Without rows it is a blank white page.
class ListPage : public ViewController {
 public:
  ListPage(std::string title, std::vector<std::string> rows) : rows_(std::move(rows)) { setTitle(std::move(title)); }
  void loadView() override {
    auto* view = new View();
    view->setBackgroundColor(Qt::white);
    int y = 0;
    for (const std::string& row : rows_) {
      auto* label = new Label(row, view);
      label->setGeometry(16, y, 343, 44);
      auto* line = new View(view);
      line->setBackgroundColor(QColor("#dddddd"));
      // The line takes the last of the row's 44 pixels: the second row spans 44 to 88 and its line
      // lies at 87. It starts level with the text but runs on to 375, the right edge of the
      // screen, while the text ends at 359.
      line->setGeometry(16, y + 43, 359, 1);
      y += 44;
    }
    setView(view);
  }

 private:
  std::vector<std::string> rows_;
};

class DemoPages : public QKLPageSwipViewDelegate {
 public:
  // Has to agree with the number of titles in titleAtIndex(), which indexes its array without a
  // check.
  std::optional<int64_t> numberOfPages() override { return 3; }
  std::optional<std::string> titleAtIndex(QKLPageSwipeView&, int64_t i) override {
    static const char* titles[] = {"全部", "未确认", "已确认"};
    return titles[i];
  }
  QKLPageView* viewForIndex(QKLPageSwipeView&, QKLPageView* reusable, int64_t i) override {
    if (reusable) return reusable;
    auto* page = new QKLPageView();
    page->setBackgroundColor(Qt::white);
    // Only the first page gets names, as three lines in one label; a new page for another index
    // says that there is no data.
    auto* label = new Label(i == 0 ? "张小明家长 已确认\n李华家长 未确认\n王芳家长 已确认" : "暂无数据", page);
    label->setNumberOfLines(0);
    label->setGeometry(16, 12, 300, 120);
    return page;
  }
};

}  // namespace

QKL_TOUR_ENTRY("widgets_segment_controller", [] {
  // Each page is given its own title and rows. The title set on the segment controller below
  // belongs to the container, not to a page.
  auto segment = std::make_shared<QNSegmentController>(std::vector<std::shared_ptr<ViewController>>{
      std::make_shared<ListPage>("通讯录", std::vector<std::string>{"三年级二班", "王老师", "李老师", "张小明家长"}),
      std::make_shared<ListPage>("通话记录", std::vector<std::string>{"王老师 10:20", "李华家长 昨天"})});
  segment->setTitle("联系人");
  return TourScene{inNavigation(segment), {}};
});

QKL_TOUR_ENTRY("widgets_page_swipe", [] {
  // Static because the builder runs after this entry has returned and the swipe view keeps a
  // pointer to the delegate, which must outlive it.
  static DemoPages pages;
  auto screen = std::make_shared<DemoScreen>("阅读情况", [](DemoScreen&, View& view) {
    auto* swipe = new QKLPageSwipeView(&view);
    swipe->setGeometry(0, 0, 375, 603);
    swipe->setDelegate(&pages);
    // Comes after setDelegate(), as the pages and titles are obtained from the delegate.
    swipe->reloadData();
  });
  return TourScene{inNavigation(screen), [](ViewController& root) {
                     // The swipe view was created inside the builder and no pointer was kept, so
                     // it is looked up by type. The search starts from the window and yields null
                     // if there is none, in which case the scene stays on its current page.
                     auto* swipe = root.view()->window()->findChild<QKLPageSwipeView*>();
                     if (swipe) swipe->gotoPage(1);
                   }};
});

QKL_TOUR_ENTRY("widgets_popover", [] {
  // The title is empty because a title view takes its place in the navigation bar.
  auto screen = std::make_shared<DemoScreen>("", [](DemoScreen& self, View& view) {
    paragraph(view, "本周行为记录：按时完成作业 12 次，课堂表现优秀 5 次。", 16);
    self.navigationItem()->setTitleView(QKLNavigationTitleView::instantiateWithTitle("三年级二班", {}));
  });
  return TourScene{inNavigation(screen), [](ViewController& root) {
                     // The title view sits in the navigation bar and not in the screen's content,
                     // so the whole window is searched. Without it there is nothing to attach the
                     // popover to, and the scene ends here.
                     auto* title = root.view()->window()->findChild<QKLNavigationTitleView*>();
                     if (!title) return;
                     // Turns the arrow by hand to match the open popover, since the scene opens it
                     // directly and not through a tap on the title.
                     title->setArrowUp();
                     auto* popover = new PopoverView();
                     for (const char* name : {"三年级一班", "三年级二班", "四年级三班"}) popover->addTitle(name, {}, {});
                     popover->showFromView(title, true);
                   }};
});

QKL_TOUR_ENTRY("widgets_selected_list", [] {
  auto screen = std::make_shared<DemoScreen>("活动详情", [](DemoScreen&, View& view) {
    paragraph(view, "“我爱阅读”读书分享会，欢迎各班同学踊跃参加。", 16);
  });
  return TourScene{inNavigation(screen), [](ViewController&) {
                     auto* list = new QKLSelectedPopView({"全部班级", "三年级一班", "三年级二班", "四年级三班"}, {}, {});
                     // The selection is made before the list is shown, so it first appears with a
                     // row already chosen.
                     list->setSelectedIndex(2);
                     list->show();
                   }};
});

QKL_TOUR_ENTRY("widgets_date_picker", [] {
  auto screen = std::make_shared<DemoScreen>("个人资料", [](DemoScreen&, View& view) {
    paragraph(view, "生日", 16);
  });
  return TourScene{inNavigation(screen), [](ViewController&) {
                     // Once shown, the sheet belongs to the screen's view.
                     auto* sheet = new QKLDatePickerView();
                     // Set before show(), so the picker opens on 1 June 2015 and the scene looks
                     // the same on whatever day it runs.
                     sheet->setDate(QDate(2015, 6, 1));
                     sheet->show();
                   }};
});

QKL_TOUR_ENTRY("widgets_data_picker", [] {
  auto screen = std::make_shared<DemoScreen>("提交作业", [](DemoScreen&, View& view) {
    paragraph(view, "科目", 16);
  });
  return TourScene{inNavigation(screen), [screen](ViewController&) {
                     // The outer vector holds the columns; there is one here, with five subjects.
                     auto sheet = std::make_shared<QKLDataPickerView>(160, std::vector<std::vector<std::string>>{
                                                                              {"语文", "数学", "英语", "科学", "音乐"}});
                     // The local pointer ends with this callback, so the screen takes a share of
                     // the sheet to keep it alive. The member is a shared_ptr<void>, which still
                     // destroys the sheet as its real type.
                     screen->keep = sheet;
                     // The choice is given by its text, so it has to match one of the entries
                     // above.
                     sheet->setSelecedContent("数学");
                     sheet->show();
                   }};
});

QKL_TOUR_ENTRY("widgets_edit_menu", [] {
  auto screen = std::make_shared<DemoScreen>("聊天", [](DemoScreen&, View& view) {
    auto* bubble = new MenuSupportView(&view);
    bubble->setBackgroundColor(QColor("#a0e75a"));
    bubble->setCornerRadius(6);
    bubble->setGeometry(150, 40, 200, 44);
    auto* text = new Label("明天记得带美术用品", bubble);
    // The label is a child of the bubble, so its position counts from the bubble's corner: it
    // starts 10 in and ends at 200, the bubble's right edge. The entry has no callback, so it
    // shows the bubble at rest.
    text->setGeometry(10, 0, 190, 44);
  });
  return TourScene{inNavigation(screen), {}};
});

}  // namespace qkl::tour::widgets_tour
