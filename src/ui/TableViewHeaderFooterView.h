#ifndef QKL_UI_TABLEVIEWHEADERFOOTERVIEW_H_
#define QKL_UI_TABLEVIEWHEADERFOOTERVIEW_H_

#include <string>

#include "ui/View.h"

namespace qkl {

class Label;

// A section header or footer of a TableView, reused by identifier like cells. The standard one
// shows a title in textLabel(); subclasses add their own views.
// Main thread only.
class TableViewHeaderFooterView : public View {
  Q_OBJECT

 public:
  explicit TableViewHeaderFooterView(std::string reuseIdentifier = {}, QWidget* parent = nullptr);

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  Label* textLabel();

  // Called before the view is handed out again; clears the title.
  virtual void prepareForReuse();

 protected:
  void layoutSubviews() override;

 private:
  const std::string reuseIdentifier_;
  Label* textLabel_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_UI_TABLEVIEWHEADERFOOTERVIEW_H_
