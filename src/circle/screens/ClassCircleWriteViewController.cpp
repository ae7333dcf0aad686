/*
 * Composes a post from text and up to kMaxPhotos picture files. photos_ holds the chosen files,
 * and the strip, the full-size preview and publishing all address them by index, so a change to
 * that list has to be followed by refillStrip. viewDidLoad restores the draft stored under actID_,
 * and viewWillDisappear writes it back unless publish has already handed the post over. publish
 * turns the photos into JPEG files, passes them with the text to writeViewModel_, then drops the
 * draft and pops the screen.
 */
#include "circle/screens/ClassCircleWriteViewController.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "common/PhotoPicker.h"
#include "common/screens/BarTextButton.h"
#include "common/screens/PhotoCollectionPreviewController.h"
#include "common/screens/PickedPhoto.h"
#include "common/screens/StatusOverlay.h"
#include "ui/AlertController.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TextView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr double kTextHeight = 150;

// Decodes a centred square thumbnail at two pixels per point. Scaling during the decode avoids
// holding the full picture in memory. For side 75 and a 4000 x 3000 photo the scale is 150 / 3000
// = 0.05, so 200 x 150 is read and the middle 150 x 150 is cut out, starting at x = 25. Smaller
// pictures are never enlarged, and one that does not decode gets the default icon.
Image thumbnailOf(const std::filesystem::path& path, double side) {
  QImageReader reader(QString::fromStdString(path.string()));
  reader.setAutoTransform(true);
  // This size is taken before the EXIF rotation, as is the scaled size, so both agree; the shorter
  // side is the same either way.
  const QSize size = reader.size();
  if (size.isValid() && size.width() > 0 && size.height() > 0) {
    const double scale = 2 * side / std::min(size.width(), size.height());
    if (scale < 1) reader.setScaledSize(QSize(static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale)));
  }
  QImage image = reader.read();
  if (image.isNull()) return Image::named("icon_photo_default");
  const int square = std::min(image.width(), image.height());
  return Image::fromImage(image.copy((image.width() - square) / 2, (image.height() - square) / 2, square, square), 2);
}

bool isJpeg(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
  // bytes, hence the cast to unsigned char.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".jpg" || extension == ".jpeg";
}

// The photos as JPEG files: the picker also offers PNG, which the upload staging does not read, so
// those are converted into `scratch` first (a photo that does not open stays as it is and is then
// reported as unreadable).
std::vector<std::filesystem::path> asJpegs(const std::vector<std::filesystem::path>& photos, const QTemporaryDir& scratch) {
  // The result has one entry per photo in the same order; publish relies on that to find the
  // picked file behind a converted one.
  std::vector<std::filesystem::path> result;
  for (size_t i = 0; i < photos.size(); ++i) {
    const QImage image = isJpeg(photos[i]) || !scratch.isValid() ? QImage() : readPickedPhoto(photos[i]);
    // The index keeps names apart when two photos from different folders share a file name.
    const std::filesystem::path converted = scratch.path().toStdString() + "/photo" + std::to_string(i) + ".jpg";
    // JPEG has no alpha channel, so the image is brought to plain RGB before saving. A failed save
    // falls back to the original path.
    if (!image.isNull() && image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(converted.string()), "JPEG", 95)) {
      result.push_back(converted);
    } else {
      result.push_back(photos[i]);
    }
  }
  return result;
}

}  // namespace

// writeViewModel_ is built from the member services_, not from the moved-from parameter, so
// services_ must stay declared before it in the class.
ClassCircleWriteViewController::ClassCircleWriteViewController(CircleScreenServices services)
    : services_(std::move(services)), writeViewModel_(services_.models) {
  setTitle("发动态");
  setHidesBottomBarWhenPushed(true);
}

ClassCircleWriteViewController::~ClassCircleWriteViewController() {
  if (addView_) addView_->setDelegate(nullptr);
}

// Ignores other names, values that do not hold an int64_t and negative ids, leaving actID_ as it
// was. It has to run before viewDidLoad, which looks up the draft by this id.
void ClassCircleWriteViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "actID") {
    if (const auto* id = std::get_if<int64_t>(&value); id && *id >= 0) actID_ = *id;
  }
}

void ClassCircleWriteViewController::loadView() {
  root_ = new View;
  root_->setBackgroundColor(Qt::white);
  textView_ = new TextView(root_);
  textView_->setAccessibleName(QStringLiteral("动态内容"));
  addView_ = new AddImageView(root_);
  addView_->setAccessibleName(QStringLiteral("图片"));
  setView(root_);
}

void ClassCircleWriteViewController::viewDidLoad() {
  textView_->setPlaceholder("分享成长的点滴...");
  textView_->setShouldChangeText(
      [this](int location, int length, const QString& replacement) { return acceptsEdit(location, length, replacement); });
  textView_->setFocus();
  addView_->setMaxSize(static_cast<int64_t>(ClassCircleWriteViewModel::kMaxPhotos));
  addView_->setDelegate(this);
  navigationItem()->setRightBarButtonItems(barTextButtonItems("发布", 16, [this] { publish(); }));
  if (services_.models.drafts) draft_ = services_.models.drafts->getDraftOfFeed(static_cast<uint64_t>(actID_));
  if (draft_) {
    std::error_code error;
    // The error_code overload is used so that an unreadable path counts as missing instead of
    // throwing.
    for (const std::string& url : draft_->imgUrls) {
      // A photo removed from the disk since is left out.
      if (std::filesystem::is_regular_file(url, error) && photos_.size() < ClassCircleWriteViewModel::kMaxPhotos) {
        photos_.emplace_back(url);
      }
    }
    textView_->setTextString(draft_->content);
  }
  refillStrip();
}

// The strip starts 20 points below the text's height, at y = 170, and keeps its own current
// height, which addImageViewBoundsChanged sets.
void ClassCircleWriteViewController::viewDidLayoutSubviews() {
  if (!root_) return;
  const int width = root_->width();
  textView_->setGeometry(10, 10, width - 20, static_cast<int>(kTextHeight));
  addView_->setGeometry(0, static_cast<int>(kTextHeight) + 20, width, addView_->height());
}

void ClassCircleWriteViewController::viewWillAppear(bool) { refillStrip(); }

// Saves whatever is there as the draft, or removes the loaded draft when both text and photos are
// now empty. isAfterSave_ matters because the pop in publish also makes the screen disappear:
// without it the post just sent would be stored again as a draft.
void ClassCircleWriteViewController::viewWillDisappear(bool) {
  if (isAfterSave_ || !services_.models.drafts || !textView_) return;
  const std::string text = textView_->textString();
  DraftManager* drafts = services_.models.drafts;
  if (!text.empty() || !photos_.empty()) {
    std::vector<std::string> urls;
    for (const auto& photo : photos_) urls.push_back(photo.string());
    drafts->setDraftOfFeedWithContent(text, urls, static_cast<uint64_t>(actID_));
  } else if (draft_) {
    drafts->removeDraftOfFeedWithActId(static_cast<uint64_t>(actID_));
  }
}

// Checks the text as it would be after the edit, so replaced characters do not count. With a limit
// of 2000 and 1995 units present, pasting 10 over a selection of 5 gives 2000 and passes; pasting
// them at the cursor gives 2005 and the whole edit is refused, not shortened.
bool ClassCircleWriteViewController::acceptsEdit(int location, int length, const QString& replacement) {
  QString after = textView_ ? textView_->toPlainText() : QString();
  after.replace(location, length, replacement);
  if (static_cast<size_t>(after.size()) <= ClassCircleWriteViewModel::kMaxTextLength) return true;
  auto alert = AlertController::alertController("提示", "您输入的字数过多", AlertControllerStyle::kAlert);
  alert->addAction({"知道了", AlertActionStyle::kCancel, {}});
  presentViewController(alert, true);
  return false;
}

// Rebuilds the strip from scratch so that its indexes match photos_ again. Each call decodes every
// thumbnail from disk.
void ClassCircleWriteViewController::refillStrip() {
  if (!addView_) return;
  addView_->clearImateItems();
  if (photos_.empty()) return;
  std::vector<Image> thumbnails;
  for (const auto& photo : photos_) thumbnails.push_back(thumbnailOf(photo, addView_->imageSize().width()));
  addView_->addImageArray(thumbnails);
}

void ClassCircleWriteViewController::addImageViewSelected() {
  if (textView_) textView_->clearFocus();
  auto sheet = AlertController::alertController(std::string(), std::string(), AlertControllerStyle::kActionSheet);
  sheet->addAction({"从相册选取", AlertActionStyle::kDefault, [this] { pickFromAlbum(); }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, {}});
  presentViewController(sheet, true);
}

void ClassCircleWriteViewController::pickFromAlbum() {
  if (!services_.photos) return;
  // With 7 of 9 photos chosen, the picker may return 2 more.
  const int64_t room = static_cast<int64_t>(ClassCircleWriteViewModel::kMaxPhotos) - static_cast<int64_t>(photos_.size());
  if (room <= 0) {
    auto alert = AlertController::alertController(std::string(), "最多可选9张图片", AlertControllerStyle::kAlert);
    alert->addAction({"确定", AlertActionStyle::kCancel, {}});
    presentViewController(alert, true);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  services_.photos->pickPhotos(room, [this, weak](std::vector<std::filesystem::path> picked) {
    // The picker can answer after the screen is gone, so the weak pointer is tested before `this`
    // is touched.
    if (weak.expired()) return;
    // Cancelling keeps the photos chosen before.
    addPhotos(picked);
  });
}

// Applies the limit itself, whatever the caller passes; photos beyond it are dropped and
// duplicates are kept.
void ClassCircleWriteViewController::addPhotos(const std::vector<std::filesystem::path>& picked) {
  for (const auto& photo : picked) {
    if (photos_.size() >= ClassCircleWriteViewModel::kMaxPhotos) break;
    photos_.push_back(photo);
  }
  refillStrip();
}

void ClassCircleWriteViewController::addImageViewClicked(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(photos_.size()) || !navigationController()) return;
  // The chosen photos whole and upright; a deletion there shows in the strip when this screen
  // appears again.
  auto preview = PhotoCollectionPreviewController::instantiate();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The callbacks read photos_ at the time of the call rather than a copy, so count and indexes
  // stay right after a deletion in the preview. Each one checks that this screen still exists.
  preview->setTotalCount([this, weak]() -> int64_t { return weak.expired() ? 0 : static_cast<int64_t>(photos_.size()); });
  preview->setImageForIndex([this, weak](int64_t at) -> Image {
    if (weak.expired() || at < 0 || at >= static_cast<int64_t>(photos_.size())) return Image();
    QImageReader reader(QString::fromStdString(photos_[static_cast<size_t>(at)].string()));
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.isNull() ? Image() : Image::fromImage(image);
  });
  preview->setRemoveImageAtIndex([this, weak](int64_t at) {
    if (weak.expired() || at < 0 || at >= static_cast<int64_t>(photos_.size())) return;
    photos_.erase(photos_.begin() + at);
  });
  preview->setSelectedIndex(index);
  navigationController()->pushViewController(preview, true);
}

void ClassCircleWriteViewController::addImageView(AddImageView&, int64_t deletedForIndex) {
  if (deletedForIndex < 0 || deletedForIndex >= static_cast<int64_t>(photos_.size())) return;
  photos_.erase(photos_.begin() + deletedForIndex);
  refillStrip();
}

// The strip reports the height it needs; only that is taken over, as the width belongs to
// viewDidLayoutSubviews.
void ClassCircleWriteViewController::addImageViewBoundsChanged(AddImageView& view, QRectF bounds) {
  view.resize(view.width(), static_cast<int>(bounds.height()));
}

void ClassCircleWriteViewController::publish() {
  if (textView_) textView_->clearFocus();
  const std::string text = textView_ ? textView_->textString() : std::string();
  // A photo alone is enough to publish, and so is text alone.
  if (!hasPostText(text) && photos_.empty()) {
    StatusOverlay::showInfo(QStringLiteral("分享内容不能为空"));
    return;
  }
  if (services_.models.statistic) services_.models.statistic("30000_01", {});
  // The directory and its converted files are deleted when publish returns, so sendFeedContent
  // must have finished reading them by then.
  const QTemporaryDir scratch;
  const std::vector<std::filesystem::path> jpegs = asJpegs(photos_, scratch);
  const ClassCircleWriteViewModel::Outcome outcome = writeViewModel_.sendFeedContent(text, jpegs, actID_);
  std::string unreadable;
  for (const auto& photo : outcome.unreadable) {
    // Named as the user picked it.
    const auto at = std::find(jpegs.begin(), jpegs.end(), photo);
    const std::filesystem::path& picked = at == jpegs.end() ? photo : photos_[static_cast<size_t>(at - jpegs.begin())];
    unreadable += (unreadable.empty() ? "" : "、") + picked.filename().string();
  }
  // Without a placeholder the screen stays open, with text, photos and draft untouched, so the
  // user can replace the photos.
  if (!outcome.placeholder) {
    auto alert = AlertController::alertController("提示", "图片无法读取：" + unreadable, AlertControllerStyle::kAlert);
    alert->addAction({"确定", AlertActionStyle::kCancel, {}});
    presentViewController(alert, true);
    return;
  }
  isAfterSave_ = true;
  if (services_.models.drafts) services_.models.drafts->removeDraftOfFeedWithActId(static_cast<uint64_t>(actID_));
  // Fetched before the pop, after which this screen may have left the stack. From there on only
  // local values are used, and the alert goes to the screen now on top.
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  navigation->popViewController(true);
  if (!unreadable.empty()) {
    auto alert = AlertController::alertController("提示", "以下图片无法读取，未发布：" + unreadable, AlertControllerStyle::kAlert);
    alert->addAction({"确定", AlertActionStyle::kCancel, {}});
    if (auto top = navigation->topViewController()) top->presentViewController(alert, true);
  }
}

}  // namespace qkl
