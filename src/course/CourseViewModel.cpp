#include "course/CourseViewModel.h"

#include <charconv>
#include <cmath>

#include "common/CourseCountSource.h"
#include "common/PathParameters.h"
#include "foundation/Error.h"
#include "protocol/vq/VqTypes.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl {
namespace {

bool opensHere(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("qkl://", 0) == 0;
}

}  // namespace

CourseViewModel::CourseViewModel(CourseServices services) : services_(std::move(services)) {
  if (services_.storage) {
    if (auto store = services_.storage->userDB()) {
      if (auto stored = store->get<Reply>(kStoreKey); stored && *stored && (*stored)->courseModules()) {
        courseModules_.setValue(*(*stored)->courseModules());
      }
    }
  }
  if (const auto* channel = services_.roleSwitchChannel) {
    // The value the channel replays is an earlier switch, not this user's.
    channel->leadingTerminal().sendNext(std::nullopt);
    std::weak_ptr<bool> alive = alive_;
    following_ += channel->followingTerminal().signal().subscribeNext([this, alive](const std::optional<bool>& switched) {
      if (!alive.expired() && switched.value_or(false)) courseModules_.setValue(std::nullopt);
    });
  }
}

CourseViewModel::~CourseViewModel() { *alive_ = false; }

Signal<CourseViewModel::Reply> CourseViewModel::getCourseModules() {
  if (!services_.sender) return Signal<Reply>::error(Error{kAppErrorDomain, -1, "no session", {}});
  std::weak_ptr<bool> alive = alive_;
  return services_.sender(std::make_shared<VQGetCourseInfoPluginListReq>())
      .map([this, alive](const std::shared_ptr<ProtocolStruct>& value) {
        auto reply = std::dynamic_pointer_cast<VQGetCourseInfoPluginListRsp>(value);
        if (alive.expired() || !reply) return reply;
        if (services_.storage) {
          if (auto store = services_.storage->userDB()) store->put(kStoreKey, reply);
        }
        ModuleList modules = reply->courseModules() ? *reply->courseModules() : ModuleList();
        // The counts first: the grid that the new modules draw reads them.
        if (const auto& counts = services_.counts) {
          for (const auto& module : modules) {
            if (!module || !module->pluginList()) continue;
            for (const auto& plugin : *module->pluginList()) {
              if (plugin && plugin->count()) counts->updatePushDataWithUserCount(plugin->count());
            }
          }
        }
        courseModules_.setValue(modules);
        return reply;
      });
}

std::shared_ptr<VQPlugin> CourseViewModel::entry(int64_t section, int64_t row) const {
  std::optional<ModuleList> modules = courseModules_.value();
  if (!modules || section < 0 || section >= static_cast<int64_t>(modules->size())) return nullptr;
  const auto& module = (*modules)[static_cast<size_t>(section)];
  if (!module || !module->pluginList() || row < 0 || row >= static_cast<int64_t>(module->pluginList()->size())) return nullptr;
  return (*module->pluginList())[static_cast<size_t>(row)];
}

std::string CourseViewModel::sectionTitle(int64_t section) const {
  std::optional<ModuleList> modules = courseModules_.value();
  if (!modules || section < 0 || section >= static_cast<int64_t>(modules->size())) return "";
  const auto& module = (*modules)[static_cast<size_t>(section)];
  std::string title = module && module->title() ? *module->title() : std::string();
  return title.empty() ? "优质内容" : title;
}

void CourseViewModel::clearNoticeDataForIndexPath(int64_t section, int64_t row) {
  std::shared_ptr<VQPlugin> plugin = entry(section, row);
  if (!plugin || !plugin->key()) return;
  if (const auto& counts = services_.counts) counts->clearCourseKey(*plugin->key());
}

void CourseViewModel::didSelect(int64_t section, int64_t row) {
  std::shared_ptr<VQPlugin> plugin = entry(section, row);
  if (!plugin) return;
  clearNoticeDataForIndexPath(section, row);
  const std::string url = plugin->jumpUrl().value_or("");
  // A link from the server opens only as a web page or one of our own screens.
  if (opensHere(url) && services_.openURL) services_.openURL(URLByAppendingParameterName(url, "navigationButtonsHidden", "1"));
  if (plugin->title() && services_.statistic) services_.statistic("70000_01", {{"type", *plugin->title()}});
}

double CourseViewModel::itemWidth(double width) {
  const double w = width / 3;
  const double f = std::floor(static_cast<float>(w));
  const double d = w - f;
  if (d > static_cast<double>(0.1f) && d < 0.5) return f;
  if (d > 0.5) return f + 0.5;
  return w;
}

double CourseViewModel::collectionViewHeight(const ModuleList& modules) {
  double height = 0;
  for (const auto& module : modules) {
    const size_t n = module && module->pluginList() ? module->pluginList()->size() : 0;
    if (n == 0) continue;
    height += std::ceil(static_cast<float>(n) / 3.0f) * 100 + 30;
  }
  return height;
}

CourseViewModel::Badge CourseViewModel::badgeWithCount(const std::shared_ptr<VQCount>& count) {
  Badge badge;
  const int32_t type = count ? count->type() : 0;
  const std::optional<std::string> value = count ? count->value() : std::nullopt;
  if (type == 0) {
    badge.dot = false;
    badge.text = "0";
  } else if (type == 1) {
    badge.dot = value.has_value();
    badge.text = "0";
  } else if (type == 2) {
    long n = 0;
    const std::string text = value.value_or("");
    std::from_chars(text.data(), text.data() + text.size(), n);
    if (n < 100) {
      badge.text = std::to_string(n);
      badge.shift = n <= 8 ? 5 : (n <= 98 ? 8 : 10);
    } else {
      badge.text = "99+";
      badge.shift = 10;
    }
    badge.showWrapper = true;
  } else if (type == 3 && value && !value->empty()) {
    badge.text = *value;
    badge.showWrapper = true;
  }
  return badge;
}

}  // namespace qkl
