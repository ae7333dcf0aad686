#ifndef QKL_COMMON_SCREENS_VIEWTIPS_H_
#define QKL_COMMON_SCREENS_VIEWTIPS_H_

#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "common/screens/QNTipView.h"
#include "ui/Image.h"

// The loading, empty and failed states of any view, shown in its one QNTipView overlay (made on
// the first show, hidden by a dismiss and reused by the next show).
//
// On a TableView the tip goes right under the table header, as wide as the table and at least
// 200 points high, over the table's viewport. When the table is lower than that, a filler
// footer lets it scroll the tip into view; the footer the table had before is remembered and
// put back by dismissTip(), which leaves the footer alone when the screen has set another one
// meanwhile. The filler is never of negative height.
// Main thread only.

namespace qkl {

// The primitives.
QNTipView* tipView(QWidget* host);
void setTipView(QWidget* host, QNTipView* view);
void showOverlayTip(QWidget* host, const std::optional<QString>& text, const Image& image);
void showOverlayTip(QWidget* host, const QString& text);
void showOverlayImageTip(QWidget* host, const Image& image);
void showOverlayLoading(QWidget* host, const QString& text);
// Hides the tip view; it stays attached for the next show.
void dismissOverylayTip(QWidget* host);

// What screens call.
void showTip(QWidget* host, const QString& text, const std::optional<std::string>& imageName);
void showTip(QWidget* host, const QString& text, const std::optional<std::string>& imageName, const QRect& frame);
void showLoading(QWidget* host, const QString& text);
void showFullScreenLoading(QWidget* host, const QString& text);
// showLoading() with "加载中...".
void showTipLoading(QWidget* host);
// Nothing when the host never showed a tip. A show drops the button: set it after each show.
void setActionTitle(QWidget* host, const QString& title, std::function<void()> handler);
// The second line, shown from the tip view's next layout on; nothing without a tip view.
void setSubTitle(QWidget* host, const QString& text);
void dismissTip(QWidget* host);
// The footer a table had before a filler footer replaced it (nullptr: none, or no filler).
QWidget* originalFooter(QWidget* host);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_VIEWTIPS_H_
