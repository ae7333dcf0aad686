#include "ui/TableViewController.h"

namespace qkl {
namespace {

TableViewController::Extension& installed() {
  static TableViewController::Extension extension;
  return extension;
}

}  // namespace

// Tells its controller each time it has scrolled and placed its rows: a hidden table places none
// (it measures and places its rows once it shows), so its controller hears of it from then on.
class TableViewController::Table final : public TableView {
 public:
  Table(TableViewStyle style, TableViewController* owner) : TableView(style), owner_(owner) {
    connect(this, &ScrollView::didScroll, this, [this] {
      if (owner_ != nullptr) owner_->scrollViewDidScroll(*this);
    });
  }
  void forget() { owner_ = nullptr; }

 protected:
  void layoutContent() override {
    TableView::layoutContent();
    if (owner_ != nullptr && isVisible()) owner_->tableDidLayout();
  }

 private:
  TableViewController* owner_;
};

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}

TableViewController::~TableViewController() {
  if (isViewLoaded()) {
    if (auto* table = dynamic_cast<Table*>(view())) table->forget();
  }
}

void TableViewController::installExtension(Extension extension) { installed() = std::move(extension); }

TableView* TableViewController::tableView() { return static_cast<TableView*>(view()); }

void TableViewController::loadView() {
  setView(new Table(style_, this));
}

void TableViewController::scrollViewDidScroll(ScrollView& scrollView) {
  if (const auto& hook = installed().scrollViewDidScroll) hook(*this, scrollView);
}

void TableViewController::tableDidLayout() {
  // What the hooks change (an inset, a frame) may lay the table out again.
  if (inLayoutHooks_) return;
  inLayoutHooks_ = true;
  const Extension extension = installed();
  if (!extensionLoaded_) {
    extensionLoaded_ = true;
    if (extension.viewDidLoad) extension.viewDidLoad(*this);
  }
  viewWillLayoutSubviews();
  if (extension.viewWillLayoutSubviews) extension.viewWillLayoutSubviews(*this);
  inLayoutHooks_ = false;
}

}  // namespace qkl
