#ifndef QKL_UI_REUSEQUEUE_H_
#define QKL_UI_REUSEQUEUE_H_

#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qkl {

// Views put aside by a list when they left the screen, by reuse identifier, and the factories
// registered for identifiers. The list owns the views (they stay its hidden children).
// Main thread only.
template <typename T>
class ReuseQueue {
 public:
  using Factory = std::function<T*()>;

  void registerFactory(const std::string& identifier, Factory factory) {
    factories_[identifier] = std::move(factory);
  }
  bool hasFactory(const std::string& identifier) const { return factories_.count(identifier) != 0; }

  void enqueue(T* view) {
    view->hide();
    enqueueShown(view);
  }
  // Queues `view` still shown: the caller hides it unless it is handed out again first (a view
  // that leaves and comes back in one pass is then never hidden and shown again).
  void enqueueShown(T* view) { queues_[view->reuseIdentifier()].push_back(view); }

  // A queued view of `identifier`, else nullptr.
  T* dequeue(const std::string& identifier) {
    auto found = queues_.find(identifier);
    if (found == queues_.end() || found->second.empty()) return nullptr;
    T* view = found->second.back();
    found->second.pop_back();
    return view;
  }

  // A new view of the factory registered for `identifier`, else nullptr.
  T* make(const std::string& identifier) const {
    auto found = factories_.find(identifier);
    return found == factories_.end() ? nullptr : found->second();
  }

  // Deletes the queued views of each identifier beyond `keep(identifier)`, those queued longest
  // first (dequeue() hands out the newest).
  template <typename Keep>
  void trim(Keep keep) {
    for (auto& [id, list] : queues_) {
      const size_t kept = std::min(list.size(), static_cast<size_t>(keep(id)));
      const auto end = list.end() - static_cast<std::ptrdiff_t>(kept);
      for (auto it = list.begin(); it != end; ++it) delete *it;
      list.erase(list.begin(), end);
    }
  }

  size_t queuedCount() const {
    size_t count = 0;
    for (const auto& [id, list] : queues_) count += list.size();
    return count;
  }

 private:
  std::map<std::string, std::vector<T*>> queues_;
  std::map<std::string, Factory> factories_;
};

}  // namespace qkl

#endif  // QKL_UI_REUSEQUEUE_H_
