#ifndef QKL_UI_TABBARITEM_H_
#define QKL_UI_TABBARITEM_H_

#include <QObject>
#include <string>

namespace qkl {

// A screen's entry in the tab bar: title, icon (image names for the normal and the selected
// state), a badge value and a red dot. Every setter announces changed().
// Main thread only.
class TabBarItem : public QObject {
  Q_OBJECT

 public:
  TabBarItem() = default;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::string& imageName() const { return imageName_; }
  void setImageName(std::string name);
  // Default: empty, which uses imageName() when selected too.
  const std::string& selectedImageName() const { return selectedImageName_; }
  void setSelectedImageName(std::string name);

  // The text of the red badge; empty shows no badge. Default: empty.
  const std::string& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::string value);

  // A small red dot at the icon's corner, shown when there is no badge value. Default: false.
  bool showsRedDot() const { return showsRedDot_; }
  void setShowsRedDot(bool shows);

 Q_SIGNALS:
  void changed();

 private:
  std::string title_;
  std::string imageName_;
  std::string selectedImageName_;
  std::string badgeValue_;
  bool showsRedDot_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_TABBARITEM_H_
