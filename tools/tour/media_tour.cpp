// Tour entries of the photo browser and the image views that open it, the card pager, the
// single-image screen and the permission alert.

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <string>
#include <vector>

#include "TourRegistry.h"
#include "common/screens/ImageViewController.h"
#include "common/screens/PhotoBrowser.h"
#include "common/screens/QKLPageViewController.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/SystemLimitsAlert.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"

namespace qkl::tour::media_tour {
namespace {

// A class photo: a sky over a field with a caption.
QImage classPhoto(int index, int w, int h) {
  static const QColor skies[] = {QColor("#7fb8e6"), QColor("#f2a65a"), QColor("#8fd19e")};
  QImage image(w, h, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, skies[index % 3]);
  sky.setColorAt(0.6, Qt::white);
  sky.setColorAt(0.61, QColor("#6aa84f"));
  sky.setColorAt(1, QColor("#38761d"));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::white);
  p.setFont(systemFont(h / 9.0));
  static const char* captions[] = {"运动会", "植树节", "科技展"};
  p.drawText(QRectF(0, h * 0.65, w, h * 0.3), Qt::AlignCenter, QString::fromUtf8(captions[index % 3]));
  return image;
}

// The class photos as files, as a chat's own pictures are.
std::vector<std::string> photoFiles() {
  const QString folder = QDir::temp().filePath("qkl-tour-photos");
  QDir().mkpath(folder);
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    const QString path = QDir(folder).filePath(QStringLiteral("photo%1.png").arg(i));
    classPhoto(i, 800, 600).save(path);
    files.push_back("file://" + path.toStdString());
  }
  return files;
}

class PlainScreen : public ViewController {
 public:
  PlainScreen(std::string title, std::function<void(View&)> build) : build_(std::move(build)) {
    setTitle(std::move(title));
  }
  void loadView() override {
    auto* view = new View();
    view->setBackgroundColor(QColor("#f4f4f4"));
    setView(view);
  }
  void viewDidLoad() override { build_(*static_cast<View*>(view())); }

 private:
  std::function<void(View&)> build_;
};

// A class-circle row: the teacher's text and three photos that open the browser.
std::shared_ptr<ViewController> feedScreen() {
  return std::make_shared<PlainScreen>("班级圈", [](View& view) {
    auto* cell = new TableViewCell(TableViewCellStyle::kDefault, "feed", &view);
    cell->setGeometry(0, 10, 375, 190);
    auto* text = new Label(std::string("王老师：今天的运动会、植树节和科技展，孩子们都表现得很棒！"), cell->contentView());
    text->setNumberOfLines(0);
    text->setGeometry(16, 10, 343, 44);
    const std::vector<std::string> urls = photoFiles();
    for (int i = 0; i < 3; ++i) {
      auto* photo = new QKLTouchedImageView(cell->contentView());
      photo->setContentMode(ContentMode::kScaleAspectFill);
      // As a row loads its thumbnails: the address of the photo, the picture shown meanwhile.
      photo->setImageURL(urls[static_cast<size_t>(i)], Image::fromImage(classPhoto(i, 200, 200)));
      photo->setPhotoUrls(urls);
      photo->setGeometry(16 + 105 * i, 64, 100, 100);
    }
  });
}

class CardScreen : public ViewController {
 public:
  CardScreen(std::string title, QColor color) : text_(std::move(title)), color_(color) {}
  void loadView() override {
    auto* view = new View();
    view->setBackgroundColor(color_);
    view->setCornerRadius(8);
    auto* label = new Label(text_, view);
    label->setTextColor(Qt::white);
    label->setTextFont(boldSystemFont(22));
    label->setTextAlignment(Qt::AlignCenter);
    view->setLayoutBlock([label](View& v) { label->setGeometry(v.rect()); });
    setView(view);
  }

 private:
  std::string text_;
  QColor color_;
};

}  // namespace

QKL_TOUR_ENTRY("media_touched_images", [] {
  return TourScene{std::make_shared<NavigationController>(feedScreen()), {}};
});

QKL_TOUR_ENTRY("media_photo_browser", [] {
  return TourScene{std::make_shared<NavigationController>(feedScreen()), [](ViewController& root) {
                     auto* photo = root.view()->window()->findChildren<QKLTouchedImageView*>().value(1);
                     if (photo) photo->showPhotoBrowser();
                   }};
});

QKL_TOUR_ENTRY("media_page_view_controller", [] {
  auto pager = std::make_shared<QKLPageViewController>();
  pager->setTitle("活动");
  pager->setViewControllers({std::make_shared<CardScreen>("春季运动会", QColor("#39b54a")),
                             std::make_shared<CardScreen>("植树节", QColor("#4a90e2")),
                             std::make_shared<CardScreen>("科技展", QColor("#f5a623"))},
                            1);
  return TourScene{std::make_shared<NavigationController>(pager), {}};
});

QKL_TOUR_ENTRY("media_image_view_controller", [] {
  auto screen = std::make_shared<ImageViewController>();
  screen->setTitle("图片");
  screen->setImageResource(Image::fromImage(classPhoto(1, 800, 600)));
  auto nav = std::make_shared<NavigationController>(std::make_shared<PlainScreen>("发布通知", [](View&) {}));
  return TourScene{nav, [screen](ViewController& root) {
                     if (auto* nav = dynamic_cast<NavigationController*>(&root)) nav->pushViewController(screen, false);
                   }};
});

QKL_TOUR_ENTRY("media_permission_alert", [] {
  return TourScene{std::make_shared<NavigationController>(feedScreen()), [](ViewController&) {
                     systemLimitsAlertPresenter()("请在iPhone/iPad的“设置-隐私-照片”选项中，允许访问照片", "确定", {});
                   }};
});

}  // namespace qkl::tour::media_tour
