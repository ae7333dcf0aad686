#ifndef QKL_COMMON_LAYOUTVIEWMODEL_H_
#define QKL_COMMON_LAYOUTVIEWMODEL_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/CellLayoutStorage.h"
#include "common/ReactiveViewModel.h"
#include "foundation/KeyedArchive.h"
#include "foundation/Property.h"

namespace qkl {

class ViewController;

// Base of the view models of declarative table screens: a subclass builds a CellLayoutStorage in
// buildLayoutStorage() and publishes it with setStorage(); LayoutController shows each storage
// published. The controller calls buildLayoutStorage() once when its view has loaded; the view
// model calls it again whenever its data changes.
//
// A view model can travel in a layout link (urlForScheme()), archived as its class name and the
// parameters the class itself writes in encodeWithCoder(); the storage and blocks never travel.
// A link brings back only classes registered with registerLayoutClass(): an allow-list, so a
// link cannot make the client instantiate anything else.
// Main thread only.
class LayoutViewModel : public ReactiveViewModel, public Archivable {
 public:
  // Restores a registered class from its archived fields; nullptr when they do not fit.
  using Decoder = std::function<std::shared_ptr<LayoutViewModel>(const ArchiveValue& coder)>;

  static constexpr const char* kClassName = "LayoutViewModel";

  LayoutViewModel() = default;

  // Replaced as a whole, never edited after publication; nullptr is never shown.
  std::shared_ptr<CellLayoutStorage> storage() const { return storage_.value(); }
  void setStorage(std::shared_ptr<CellLayoutStorage> storage) { storage_.setValue(std::move(storage)); }
  // The current storage at once, then every new one.
  Signal<std::shared_ptr<CellLayoutStorage>> storageValues() const { return storage_.values(); }

  // The width of the controller's view, set when the view has loaded. Points.
  double containerWidth() const { return containerWidth_; }
  void setContainerWidth(double width) { containerWidth_ = width; }

  // Runs when the controller's view has loaded, before the first buildLayoutStorage(). May be
  // empty.
  const std::function<void(ViewController*)>& viewDidLoad() const { return viewDidLoad_; }
  void setViewDidLoad(std::function<void(ViewController*)> block) { viewDidLoad_ = std::move(block); }

  // Builds a new storage and publishes it. The base does nothing.
  virtual void buildLayoutStorage() {}

  // The layout link of this view model: "<scheme>://layout?viewModel=<Base64 of the archive>&
  // storyboard=<name>", both values escaped as URL arguments.
  std::string urlForScheme(std::string_view scheme, std::string_view storyboardName) const;

  // Archiving: subclasses that travel in links override both and write only their parameters.
  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(ArchiveValue& coder) const override {}

  // Allows links to bring back the class `className`. A later registration of the same name
  // replaces the earlier one. Thread-safe.
  static void registerLayoutClass(const std::string& className, Decoder decoder);
  static bool isLayoutClassRegistered(const std::string& className);
  // The view model archived in a link's "viewModel" value (Base64 of the archive), or nullptr
  // with the reason logged and put in `*reason` (when given): not Base64, not an archive, not an
  // object, a class outside the allow-list, or fields that do not decode.
  static std::shared_ptr<LayoutViewModel> viewModelFromLinkValue(std::string_view base64, std::string* reason = nullptr);

 private:
  Property<std::shared_ptr<CellLayoutStorage>> storage_;
  double containerWidth_ = 0;
  std::function<void(ViewController*)> viewDidLoad_;
};

}  // namespace qkl

#endif  // QKL_COMMON_LAYOUTVIEWMODEL_H_
