#ifndef QKL_CLASSINFO_QKLCLASSLISTVIEWMODEL_H_
#define QKL_CLASSINFO_QKLCLASSLISTVIEWMODEL_H_

#include <functional>
#include <string>
#include <vector>

#include "common/LayoutViewModel.h"

namespace qkl {
class TableViewCell;
}

// The names of the user's classes as a declarative table, one plain row per name, which the own
// details open when the user has two classes or more. Its creator sets the names before the
// table is built. Rows are filled through `fillCell`, which the screens give, so that the model
// stays free of Qt.
// Main thread only.
class QKLClassListViewModel : public qkl::LayoutViewModel {
 public:
  // Sets the title and the detail text of a row's "QKLBaseValue1Cell".
  using FillCell = std::function<void(qkl::TableViewCell* cell, const std::string& title, const std::string& detail)>;

  static constexpr const char* kCellIdentifier = "QKLBaseValue1Cell";

  // `fillCell` may be empty: rows then show their cells as dequeued.
  explicit QKLClassListViewModel(FillCell fillCell = {}) : fillCell_(std::move(fillCell)) {}

  const std::vector<std::string>& classList() const { return classList_; }
  void setClassList(std::vector<std::string> names) { classList_ = std::move(names); }

  // One section (header 15, footer 0.1) under an empty table header, a row per name in list
  // order; rows show the name without a detail and take no taps. No names: the section is empty.
  void buildLayoutStorage() override;

 private:
  FillCell fillCell_;
  std::vector<std::string> classList_;
};

#endif  // QKL_CLASSINFO_QKLCLASSLISTVIEWMODEL_H_
