#ifndef QKL_CONTACTS_SCREENS_CONTACTALBUMCELL_H_
#define QKL_CONTACTS_SCREENS_CONTACTALBUMCELL_H_

#include <optional>
#include <string>
#include <vector>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace qkl {

// The album row of a user's page: "相册" and four small pictures of the user's latest photos,
// filled from the right. Main thread only.
class ContactAlbumCell : public TableViewCell {
 public:
  static constexpr int kImageCount = 4;
  static constexpr int kImageSide = 50;

  explicit ContactAlbumCell(std::string identifier);

  Label* nameLabel() const { return nameLabel_; }
  const std::vector<ImageView*>& imageViews() const { return imageViews_; }
  // Shows each slot's picture (none: the view stays hidden); `thumbnails` asks for pictures of
  // the views' size rather than the originals.
  void showPhotos(const std::vector<std::optional<std::string>>& slots, bool thumbnails);
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* nameLabel_;
  std::vector<ImageView*> imageViews_;
};

}  // namespace qkl

#endif  // QKL_CONTACTS_SCREENS_CONTACTALBUMCELL_H_
