#ifndef QKL_COMMON_ROUTEVALUE_H_
#define QKL_COMMON_ROUTEVALUE_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "foundation/KeyedArchiveValue.h"

namespace qkl {

// How a route reads one query entry of a link.
enum class RouteValueType {
  kText,
  kInteger,  // decimal digits with an optional sign; other text drops the entry
  kBoolean,  // SchemeLink::boolValue()
  kArchive,  // "@name": Base64 of a keyed archive whose root is an object of `archiveClass`
};

// One parameter a route lets a link set; every other entry of a link is ignored.
struct RouteParameter {
  std::string name;  // without the "@" of archived values
  RouteValueType type = RouteValueType::kText;
  std::string archiveClass;  // kArchive only
};

using RouteValue = std::variant<std::string, int64_t, bool, ArchiveValue>;

// A screen that a link can open takes the values its route declares through this. Values arrive
// before the screen's view loads; "title" is set on the screen itself by the navigator.
class RouteTarget {
 public:
  virtual ~RouteTarget() = default;
  virtual void setRouteValue(const std::string& name, const RouteValue& value) = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_ROUTEVALUE_H_
