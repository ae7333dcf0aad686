#ifndef QKL_UI_IMAGEVIEW_H_
#define QKL_UI_IMAGEVIEW_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "ui/Image.h"
#include "ui/ImageLoader.h"
#include "ui/View.h"

namespace qkl {

enum class ContentMode { kScaleToFill, kScaleAspectFit, kScaleAspectFill, kCenter };

// Shows one picture, or loads one by URL while showing a placeholder. Setting another picture or
// URL, or cancelImageLoad() (cells call it when they are reused), drops the load in progress, so
// a late picture never lands in a view that shows something else by then.
// Main thread only.
class ImageView : public View {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);
  explicit ImageView(Image image, QWidget* parent = nullptr);
  ~ImageView() override;

  void setImage(Image image);
  const Image& image() const { return image_; }
  // Default: kScaleToFill.
  void setContentMode(ContentMode mode);

  // Loads `url` through the loader (default: ImageLoader::shared()), showing `placeholder` until
  // the picture arrives; on failure the placeholder stays and the failure is logged. `completion`
  // (optional) runs once unless the load is dropped. Without a loader the placeholder stays and
  // the completion gets an error.
  void setImageURL(const std::string& url, Image placeholder = {},
                   std::function<void(const std::optional<Error>&)> completion = {});
  void cancelImageLoad();
  // The URL last set (empty after setImage or cancelImageLoad).
  const std::string& imageURL() const { return url_; }
  bool isLoading() const { return load_ != nullptr; }
  void setImageLoader(std::shared_ptr<ImageLoader> loader) { loader_ = std::move(loader); }

  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Image image_;
  ContentMode mode_ = ContentMode::kScaleToFill;
  std::string url_;
  std::unique_ptr<ImageLoad> load_;
  std::shared_ptr<ImageLoader> loader_;
};

}  // namespace qkl

#endif  // QKL_UI_IMAGEVIEW_H_
