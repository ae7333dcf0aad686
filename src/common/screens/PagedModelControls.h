#ifndef QKL_COMMON_SCREENS_PAGEDMODELCONTROLS_H_
#define QKL_COMMON_SCREENS_PAGEDMODELCONTROLS_H_

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/screens/PagedListControls.h"
#include "foundation/Error.h"
#include "foundation/Signal.h"

namespace qkl {

// What a paged list screen does when a load of its model ends (each optional); see
// PagedListControls::Hooks.
struct PagedListEnds {
  std::function<void(bool more)> completed;
  std::function<void(const Error& error, bool more)> failed;
  std::function<bool()> isEmpty;  // set: a failure shows its reason on the list
};

namespace paged_detail {

inline bool saysMore(const std::optional<bool>& hasMore) { return hasMore.value_or(false); }

template <class Property>
bool saysMore(const Property& hasMore) {
  return hasMore.value().value_or(false);
}

}  // namespace paged_detail

// The controls of a list whose model pages with PagedList: the model's load-more flag says which
// page `fetch(model)` asks for (a signal of any value, or none when nothing was started), its
// `hasMore()` whether the load-more control is offered. The model is not kept alive: once it is
// gone, no load starts.
template <class Model, class Fetch>
std::unique_ptr<PagedListControls> pagedModelControls(ScrollView* list, const std::shared_ptr<Model>& model,
                                                      Fetch fetch, PagedListEnds ends = {}) {
  std::weak_ptr<Model> weak = model;
  PagedListControls::Hooks hooks;
  hooks.load = [weak, fetch = std::move(fetch)](bool more) -> std::optional<Signal<bool>> {
    auto live = weak.lock();
    if (!live) return std::nullopt;
    live->setLoadMore(more);
    auto signal = fetch(*live);
    using Load = decltype(signal);
    if constexpr (std::is_same_v<Load, Signal<bool>> || std::is_same_v<Load, std::optional<Signal<bool>>>) {
      return signal;
    } else {
      return signal.map([](const auto&) { return true; });
    }
  };
  hooks.hasMore = [weak] {
    auto live = weak.lock();
    return live && paged_detail::saysMore(live->hasMore());
  };
  hooks.completed = std::move(ends.completed);
  hooks.failed = std::move(ends.failed);
  hooks.isEmpty = std::move(ends.isEmpty);
  return std::make_unique<PagedListControls>(list, std::move(hooks));
}

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PAGEDMODELCONTROLS_H_
