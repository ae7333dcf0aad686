#ifndef QKL_TOOLS_TOUR_TOURREGISTRY_H_
#define QKL_TOOLS_TOUR_TOURREGISTRY_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/ViewController.h"

// The screen tour's entries. Each entry makes one scene: a root screen with demo data, and an
// optional step run once it is on screen (present an alert, scroll a list). Add an entry from
// any .cpp file in tools/tour with one line:
//
//   QKL_TOUR_ENTRY("settings_table", [] { return qkl::tour::TourScene{makeSettingsScreen()}; });

namespace qkl::tour {

struct TourScene {
  std::shared_ptr<ViewController> root;
  std::function<void(ViewController& root)> afterShown;
};

struct TourEntry {
  std::string name;  // the PNG file name: <name>.png and <name>@2x.png
  std::function<TourScene()> make;
};

class TourRegistry {
 public:
  static TourRegistry& shared() {
    static TourRegistry registry;
    return registry;
  }
  bool add(std::string name, std::function<TourScene()> make) {
    entries_.push_back({std::move(name), std::move(make)});
    return true;
  }
  const std::vector<TourEntry>& entries() const { return entries_; }

 private:
  std::vector<TourEntry> entries_;
};

}  // namespace qkl::tour

#define QKL_TOUR_CONCAT_(a, b) a##b
#define QKL_TOUR_NAME_(line) QKL_TOUR_CONCAT_(qklTourEntry, line)
#define QKL_TOUR_ENTRY(name, ...) \
  [[maybe_unused]] static const bool QKL_TOUR_NAME_(__COUNTER__) = ::qkl::tour::TourRegistry::shared().add(name, __VA_ARGS__)

#endif  // QKL_TOOLS_TOUR_TOURREGISTRY_H_
