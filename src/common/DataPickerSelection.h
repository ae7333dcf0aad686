#ifndef QKL_COMMON_DATAPICKERSELECTION_H_
#define QKL_COMMON_DATAPICKERSELECTION_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qkl {

// What a data sheet's wheels hold and which row the user chose: the text and the position
// (section = wheel, row = row). Turning a wheel goes through `turnWheel`, which the sheet's
// widget sets. Main thread only.
class DataPickerSelection {
 public:
  struct Position {
    int section = 0;
    int row = 0;

    bool operator==(const Position&) const = default;
  };
  // Turns wheel `section` to `row` (the sheet animates it).
  using TurnWheel = std::function<void(int section, int row)>;

  explicit DataPickerSelection(std::vector<std::vector<std::string>> dataSource = {});

  void setTurnWheel(TurnWheel turnWheel) { turnWheel_ = std::move(turnWheel); }

  const std::vector<std::vector<std::string>>& dataSource() const { return dataSource_; }
  void setDataSource(std::vector<std::vector<std::string>> dataSource) { dataSource_ = std::move(dataSource); }

  int numberOfComponents() const { return static_cast<int>(dataSource_.size()); }
  int numberOfRows(int component) const;
  std::string title(int row, int component) const;

  // Stores the text and turns every wheel to every row that reads so (a later equal row of one
  // wheel wins).
  const std::optional<std::string>& selecedContent() const { return selecedContent_; }
  void setSelecedContent(std::optional<std::string> content);
  // Stores the position and turns that wheel when the position exists; none reads as row 0 of
  // wheel 0 for the turn.
  const std::optional<Position>& selectedIndexPath() const { return selectedIndexPath_; }
  void setSelectedIndexPath(std::optional<Position> position);

  // The user turned wheel `component` to `row`.
  void didSelect(int row, int component);
  // Before "完成" is reported: nothing chosen yet means the first row of the first wheel.
  void prepareDone();

 private:
  std::vector<std::vector<std::string>> dataSource_;
  std::optional<std::string> selecedContent_;
  std::optional<Position> selectedIndexPath_;
  TurnWheel turnWheel_;
};

}  // namespace qkl

#endif  // QKL_COMMON_DATAPICKERSELECTION_H_
