/*
 * Puts loading, empty and failed states over a host widget. Each show goes through prepared(),
 * which fetches or makes the host's tip view, then fills in texts and image and asks for a layout.
 * What must last between calls sits in a child object found by name, whose guarded pointers turn
 * null when their widgets are destroyed. On a table, showTip() may swap the footer for a filler
 * and dismissTip() undoes the swap.
 */
#include "common/screens/ViewTips.h"

#include <QPalette>
#include <QPointer>

#include "common/TipLayout.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

// What a host keeps of its tips, as a hidden child object.
class TipState : public QObject {
 public:
  explicit TipState(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("qkl_tipState")); }

  QPointer<QNTipView> tipView;
  // The table footer before the filler went in, and the filler itself.
  QPointer<QWidget> originalFooter;
  QPointer<QWidget> filler;
  // True from the swap until dismissTip(). A null originalFooter alone cannot tell a table that
  // had no footer from one without a filler.
  bool fillerInstalled = false;
};

// Queries pass create as false, so asking about a host that never had a tip leaves nothing behind
// on it.
TipState* stateOf(QWidget* host, bool create) {
  auto* state = host->findChild<TipState*>(QStringLiteral("qkl_tipState"), Qt::FindDirectChildrenOnly);
  if (!state && create) state = new TipState(host);
  return state;
}

// Where the tip view lives: a table's viewport (its content view is only as high as its rows),
// or the host itself.
QWidget* canvasOf(QWidget* host) {
  if (auto* table = dynamic_cast<TableView*>(host)) return table->viewport();
  return host;
}

QNTipView* prepared(QWidget* host) {
  TipState* state = stateOf(host, true);
  // Only a new tip view gets its frame in this function; the shows that need a certain place set
  // the geometry themselves afterwards.
  if (state->tipView) {
    state->tipView->show();
    state->tipView->prepareForReuse();
    return state->tipView;
  }
  auto* view = new QNTipView(canvasOf(host));
  view->setGeometry(QRect(QPoint(0, 0), host->size()));
  view->show();
  state->tipView = view;
  return view;
}

QColor backgroundOf(QWidget* host) {
  if (auto* view = dynamic_cast<View*>(host)) return view->backgroundColor();
  if (auto* scroll = dynamic_cast<ScrollView*>(host)) return scroll->viewport()->palette().color(QPalette::Window);
  return host->palette().color(QPalette::Window);
}

// The bottom of the table header in viewport coordinates.
double tableHeaderHeight(TableView* table) {
  const double header = table->tableHeaderView() ? table->tableHeaderView()->height() : 0;
  // A 100-point header scrolled by 30 gives 70; scrolled by 130 it gives -30, which puts the top
  // of the tip above the viewport.
  return header - table->contentOffset().y();
}

}  // namespace

QNTipView* tipView(QWidget* host) {
  TipState* state = stateOf(host, false);
  return state ? state->tipView.data() : nullptr;
}

void setTipView(QWidget* host, QNTipView* view) {
  TipState* state = stateOf(host, true);
  // Qt hides a widget when its parent changes, so the view is moved only if it lives elsewhere,
  // and a moved one stays hidden until it is shown.
  if (view && view->parentWidget() != canvasOf(host)) view->setParent(canvasOf(host));
  state->tipView = view;
}

void showOverlayTip(QWidget* host, const std::optional<QString>& text, const Image& image) {
  QNTipView* view = prepared(host);
  view->tip = text;
  view->image = image;
  // The view is reused, so the loading state of an earlier show has to be cleared here.
  view->loadingText.reset();
  view->loading = false;
  view->raise();
  view->setNeedsLayout();
}

void showOverlayTip(QWidget* host, const QString& text) { showOverlayTip(host, text, Image()); }

void showOverlayImageTip(QWidget* host, const Image& image) { showOverlayTip(host, std::nullopt, image); }

void showOverlayLoading(QWidget* host, const QString& text) {
  QNTipView* view = prepared(host);
  view->loadingText = text;
  view->loading = true;
  view->tip.reset();
  view->subTip.reset();
  view->raise();
  view->setNeedsLayout();
}

void dismissOverylayTip(QWidget* host) {
  if (QNTipView* view = tipView(host)) view->hide();
}

void showTip(QWidget* host, const QString& text, const std::optional<std::string>& imageName) {
  showOverlayTip(host, text, imageName ? Image::named(*imageName) : Image());
  QNTipView* view = tipView(host);
  view->setGeometry(QRect(QPoint(0, 0), host->size()));
  if (auto* table = dynamic_cast<TableView*>(host)) {
    const double header = tableHeaderHeight(table);
    const TableTipPlacement placement = tableTipPlacement(table->height(), header, table->contentSize().height());
    if (placement.footerHeight) {
      TipState* state = stateOf(host, true);
      // Saves the footer only when the filler is not the current one. Otherwise a second showTip()
      // without a dismiss would save the filler as the table's own footer. If the screen has set a
      // new footer since the first show, that one is saved now and the earlier one is released.
      if (!state->fillerInstalled || table->tableFooterView() != state->filler) {
        // The table deletes a footer it replaces: the screen's own is held here, hidden, until
        // the tip goes. One held from an earlier tip that the screen has since replaced is done.
        if (state->originalFooter && state->originalFooter != table->tableFooterView() &&
            state->originalFooter->parentWidget() == table) {
          state->originalFooter->deleteLater();
        }
        state->originalFooter = table->tableFooterView();
        if (state->originalFooter) {
          state->originalFooter->setParent(table);
          state->originalFooter->hide();
        }
        state->fillerInstalled = true;
      }
      if (!state->filler) state->filler = new View;
      state->filler->setGeometry(0, 0, table->width(), static_cast<int>(*placement.footerHeight));
      table->setTableFooterView(state->filler);
      // The tip was raised before the footer went in, so it is raised again to stay on top.
      view->raise();
    }
    view->setGeometry(0, static_cast<int>(placement.y), table->width(), static_cast<int>(placement.height));
  }
  view->setBackgroundColor(backgroundOf(host));
  view->setNeedsLayout();
}

void showTip(QWidget* host, const QString& text, const std::optional<std::string>& imageName, const QRect& frame) {
  showOverlayTip(host, text, imageName ? Image::named(*imageName) : Image());
  QNTipView* view = tipView(host);
  view->setGeometry(frame);
  if (auto* table = dynamic_cast<TableView*>(host)) {
    const double header = tableHeaderHeight(table);
    // On a table the given frame is replaced by the area from the header's bottom to the table's
    // lower edge: height 600 and header 100 give y 100 and height 500.
    view->setGeometry(0, static_cast<int>(header), table->width(), static_cast<int>(table->height() - header));
  }
  view->setNeedsLayout();
}

void showLoading(QWidget* host, const QString& text) {
  showOverlayLoading(host, text);
  QNTipView* view = tipView(host);
  view->setGeometry(QRect(QPoint(0, 0), host->size()));
  view->setBackgroundColor(backgroundOf(host));
  if (auto* table = dynamic_cast<TableView*>(host)) {
    const double header = tableHeaderHeight(table);
    // Loading needs no filler footer: the tip takes just the height left below the header.
    view->setGeometry(0, static_cast<int>(header), table->width(), static_cast<int>(table->height() - header));
  }
  view->setNeedsLayout();
}

void showFullScreenLoading(QWidget* host, const QString& text) {
  showOverlayLoading(host, text);
  QNTipView* view = tipView(host);
  // Covers a table's header as well, unlike showLoading().
  view->setGeometry(QRect(QPoint(0, 0), host->size()));
  view->setBackgroundColor(backgroundOf(host));
  view->setNeedsLayout();
}

void showTipLoading(QWidget* host) { showLoading(host, QStringLiteral("加载中...")); }

void setActionTitle(QWidget* host, const QString& title, std::function<void()> handler) {
  QNTipView* view = tipView(host);
  if (!view) return;
  view->setActionTitle(title, std::move(handler));
  view->setNeedsLayout();
}

void setSubTitle(QWidget* host, const QString& text) {
  if (QNTipView* view = tipView(host)) view->subTip = text;
}

void dismissTip(QWidget* host) {
  if (auto* table = dynamic_cast<TableView*>(host)) {
    TipState* state = stateOf(host, false);
    if (state && state->fillerInstalled) {
      // Put back what the table had, unless the screen has set a footer of its own meanwhile.
      if (table->tableFooterView() == state->filler) {
        table->setTableFooterView(state->originalFooter);
      } else if (state->originalFooter && state->originalFooter->parentWidget() == table) {
        state->originalFooter->deleteLater();
      }
      // Reset whichever footer the table ends up with, so the next showTip() saves the footer in
      // place at that time.
      state->fillerInstalled = false;
      state->originalFooter = nullptr;
    }
  }
  dismissOverylayTip(host);
}

QWidget* originalFooter(QWidget* host) {
  TipState* state = stateOf(host, false);
  return state && state->fillerInstalled ? state->originalFooter.data() : nullptr;
}

}  // namespace qkl
