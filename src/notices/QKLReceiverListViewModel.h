#ifndef QKL_NOTICES_QKLRECEIVERLISTVIEWMODEL_H_
#define QKL_NOTICES_QKLRECEIVERLISTVIEWMODEL_H_

#include <memory>

#include "addressbook/QKLReceiverListManager.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Signal.h"

// The receiver chooser's two lists: copies of the school's staff groups and class groups, so that
// ticking in the chooser never marks the shared receiver list. Served from the receiver list when
// it holds both kinds, fetched first otherwise.
// Main thread only.
class QKLReceiverListViewModel : public qkl::ReactiveViewModel {
 public:
  using Groups = QKLReceiverListManager::Groups;

  // `manager` may be null: the lists stay empty and fetchReceiverList() completes.
  explicit QKLReceiverListViewModel(std::shared_ptr<QKLReceiverListManager> manager) : manager_(std::move(manager)) {}

  // Completes once both lists hold copies of the receiver list's; the fetch's error passes
  // through and leaves them as they were.
  qkl::Signal<bool> fetchReceiverList();
  // Whether a fetch has completed (the chooser's "完成" waits for it).
  bool loaded() const { return loaded_; }

  const std::shared_ptr<Groups>& organizations() const { return organizations_; }
  const std::shared_ptr<Groups>& classes() const { return classes_; }

 private:
  void copyLists();

  const std::shared_ptr<QKLReceiverListManager> manager_;
  std::shared_ptr<Groups> organizations_ = std::make_shared<Groups>();
  std::shared_ptr<Groups> classes_ = std::make_shared<Groups>();
  bool loaded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // a late reply finds the model gone
};

#endif  // QKL_NOTICES_QKLRECEIVERLISTVIEWMODEL_H_
