// Buttons that draw a picture alone still say what they do to a screen reader.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "common/screens/AddImageView.h"
#include "common/screens/InputBar.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// The shown buttons of `view` that give a screen reader nothing to say.
std::vector<Button*> unnamedButtons(QWidget& view) {
  std::vector<Button*> unnamed;
  for (Button* button : view.findChildren<Button*>()) {
    if (button->isVisibleTo(&view) && button->accessibleName().trimmed().isEmpty() &&
        QString::fromStdString(button->title()).trimmed().isEmpty()) {
      unnamed.push_back(button);
    }
  }
  return unnamed;
}

TEST(ButtonNamesTest, ThePhotoGridAndTheCommentBarNameTheirPictureButtons) {
  test::ApplicationScope app;
  AddImageView grid;
  grid.resize(375, 100);
  grid.setMaxSize(9);
  grid.show();
  QImage photo(40, 30, QImage::Format_RGB888);
  photo.fill(Qt::red);
  grid.addImageArray({Image::fromImage(photo)});
  test::settle();
  EXPECT_TRUE(unnamedButtons(grid).empty());

  InputBar bar;
  bar.show();
  test::settle();
  EXPECT_TRUE(unnamedButtons(bar).empty());
}

}  // namespace
}  // namespace qkl
