#include "shell/QKLSchemeNavigator.h"

#include <cctype>
#include <charconv>

#include "foundation/KeyedArchive.h"
#include "foundation/Log.h"
#include "platform/Crypto.h"
#include "shell/QKLStatisticManager.h"
#include "shell/SchemeLink.h"

namespace qkl {
namespace {

std::string lowered(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A storyboard or class name: letters, digits and "_", nothing that could name a folder.
bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

std::optional<ArchiveValue> archiveFromBase64(std::string_view text) {
  std::optional<Bytes> bytes = base64Decode(text);
  if (!bytes || bytes->empty()) return std::nullopt;
  return unarchiveValue(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool isOfClass(const ArchiveValue& value, const std::string& expected) {
  if (expected == "NSArray") return value.kind() == ArchiveValue::Kind::kList;
  return value.kind() == ArchiveValue::Kind::kObject && value.className() == expected;
}

std::optional<RouteValue> converted(const RouteParameter& parameter, const std::string& text) {
  switch (parameter.type) {
    case RouteValueType::kText:
      return RouteValue(text);
    case RouteValueType::kBoolean:
      return RouteValue(SchemeLink::boolValue(text));
    case RouteValueType::kInteger: {
      int64_t number = 0;
      const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
      auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return RouteValue(number);
    }
    case RouteValueType::kArchive: {
      std::optional<ArchiveValue> archive = archiveFromBase64(text);
      if (!archive || !isOfClass(*archive, parameter.archiveClass)) {
        QKL_LOG_WARNING("link value \"@{}\" is not an archived {}; ignored", parameter.name, parameter.archiveClass);
        return std::nullopt;
      }
      return RouteValue(std::move(*archive));
    }
  }
  return std::nullopt;
}

}  // namespace

QKLSchemeNavigator::QKLSchemeNavigator(std::optional<std::string> appScheme) {
  if (appScheme && !appScheme->empty()) appScheme_ = lowered(*appScheme);
}

void QKLSchemeNavigator::addComponent(const std::string& host, const std::string& className,
                                      std::vector<RouteParameter> parameters) {
  schemeMap_[lowered(host)] = Route{className, std::move(parameters)};
}

std::optional<std::string> QKLSchemeNavigator::classForComponent(const std::optional<std::string>& host) const {
  if (!host) return std::nullopt;
  auto it = schemeMap_.find(*host);
  if (it == schemeMap_.end()) return std::nullopt;
  return it->second.className;
}

const std::vector<RouteParameter>* QKLSchemeNavigator::parametersForComponent(const std::string& host) const {
  auto it = schemeMap_.find(host);
  return it == schemeMap_.end() ? nullptr : &it->second.parameters;
}

void QKLSchemeNavigator::openURL(const std::string& url) { dispatchContollerWithScheme(url, false); }

void QKLSchemeNavigator::openURLWithHideBrowserToolBar(const std::string& url) {
  dispatchContollerWithScheme(url, true);
}

std::optional<LinkDispatch> QKLSchemeNavigator::dispatchFor(const std::string& url, bool hideToolBar) const {
  std::optional<SchemeLink> link = SchemeLink::parse(url);
  if (!link) return std::nullopt;
  LinkDispatch dispatch;
  dispatch.url = url;
  auto present = link->query.find("present");
  dispatch.present = present != link->query.end() && SchemeLink::boolValue(present->second);

  if (link->scheme == "qkl" || (appScheme_ && link->scheme == *appScheme_)) {
    std::string host = lowered(link->host);
    if (host == "layout") {
      auto viewModel = link->query.find("viewModel");
      auto storyboard = link->query.find("storyboard");
      if (viewModel == link->query.end() || storyboard == link->query.end()) return std::nullopt;
      if (!isPlainName(storyboard->second)) return std::nullopt;
      std::optional<ArchiveValue> model = archiveFromBase64(viewModel->second);
      if (!model || model->kind() != ArchiveValue::Kind::kObject) return std::nullopt;
      dispatch.kind = LinkDispatch::Kind::kLayout;
      dispatch.layoutStoryboard = storyboard->second;
      dispatch.layoutViewModel = std::move(*model);
      return dispatch;
    }
    auto route = schemeMap_.find(host);
    if (route == schemeMap_.end()) route = schemeMap_.find("default");
    if (route == schemeMap_.end()) return std::nullopt;
    dispatch.kind = LinkDispatch::Kind::kRoute;
    dispatch.className = route->second.className;
    for (const auto& [key, text] : link->query) {
      if (text.empty()) continue;
      if (key == "title") {
        dispatch.values.emplace_back("title", RouteValue(text));
        continue;
      }
      bool archived = key.starts_with('@');
      std::string name = archived ? key.substr(1) : key;
      for (const RouteParameter& parameter : route->second.parameters) {
        if (parameter.name != name || archived != (parameter.type == RouteValueType::kArchive)) continue;
        if (auto value = converted(parameter, text)) dispatch.values.emplace_back(name, std::move(*value));
        break;
      }
    }
    return dispatch;
  }
  if (link->scheme == "http" || link->scheme == "https") {
    dispatch.kind = LinkDispatch::Kind::kWeb;
    auto hidden = link->query.find("navigationButtonsHidden");
    dispatch.navigationButtonsHidden =
        hidden != link->query.end() ? SchemeLink::boolValue(hidden->second) : hideToolBar;
    return dispatch;
  }
  dispatch.kind = LinkDispatch::Kind::kExternal;
  return dispatch;
}

void QKLSchemeNavigator::dispatchContollerWithScheme(const std::string& url, bool hideToolBar) {
  std::optional<LinkDispatch> dispatch = dispatchFor(url, hideToolBar);
  if (!dispatch) return;
  std::string sourceClass = presenter_ ? presenter_->sourceClassName() : std::string();
  std::string sourceTitle = presenter_ ? presenter_->sourceTitle() : std::string();
  if (dispatch->kind == LinkDispatch::Kind::kRoute && dispatch->present && !sourceClass.empty() &&
      sourceClass == dispatch->className) {
    return;
  }
  if (presenter_) presenter_->show(*dispatch);
  if (dispatch->kind == LinkDispatch::Kind::kExternal) return;
  if (statistics_) {
    std::map<std::string, std::string> attributes;
    if (!sourceTitle.empty()) attributes["name"] = sourceTitle + "页面入口";
    statistics_->eventWithJumpUrl(url, attributes);
  }
}

}  // namespace qkl
