#ifndef QKL_TOOLS_TOUR_TOURBANNERSTRIP_H_
#define QKL_TOOLS_TOUR_TOURBANNERSTRIP_H_

#include <QColor>

#include "common/screens/BannerStrip.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl::tour {

// A one-banner strip for a list's header in the tour: a coloured band with its title, already
// loaded (the real strip pages through pictures from the server).
inline BannerStrip tourBannerStrip(const char* title, QColor color) {
  auto* strip = new Label(title);
  strip->setTextFont(systemFont(20));
  strip->setTextAlignment(Qt::AlignCenter);
  strip->setTextColor(Qt::white);
  strip->setBackgroundColor(color);
  BannerStrip made;
  made.view = strip;
  made.fetch = [](std::function<void()> done) { done(); };
  made.count = [] { return int64_t{1}; };
  return made;
}

}  // namespace qkl::tour

#endif  // QKL_TOOLS_TOUR_TOURBANNERSTRIP_H_
