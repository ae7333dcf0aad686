/*
 * Fetches a ranking, publishes its rows and the date that came with them, and turns raw values
 * into what the screen displays. fetchTopCrediList is the asynchronous part and the one that
 * writes the shared properties; medalForRow, weekRange, overlayAlpha and rulesAddress are static
 * and work from their arguments alone.
 */
#include "credits/QKLTopCreditsViewModel.h"

#include <algorithm>
#include <ctime>

#include "common/PathParameters.h"
#include "foundation/ErrorReason.h"
#include "protocol/config/ConfigTypes.h"

namespace qkl {

QKLTopCreditsViewModel::QKLTopCreditsViewModel(CreditsServices services) : services_(std::move(services)) {}

QKLTopCreditsViewModel::~QKLTopCreditsViewModel() { *alive_ = false; }

Signal<QKLTopCreditsViewModel::TopList> QKLTopCreditsViewModel::fetchTopCrediList() {
  std::weak_ptr<bool> alive = alive_;
  return services_.send(std::make_shared<QKLGetSchoolTeacherCreditRankReq>())
      .flattenMap([this, alive](const std::shared_ptr<ProtocolStruct>& value) {
        // A reply of another kind is a failure, not an empty ranking.
        auto reply = std::dynamic_pointer_cast<QKLGetSchoolTeacherCreditRankRsp>(value);
        if (!reply) return Signal<TopList>::error(errorWithCode(-2, std::string("服务器返回数据错误")));
        TopList list;
        if (reply->topList()) {
          for (const auto& tuple : *reply->topList()) {
            // Null entries are dropped, so a subscriber can dereference each element it gets.
            if (tuple) list.push_back(tuple);
          }
        }
        // The subscriber gets its list even after this object is gone; only the properties need it
        // alive. The date is set first, so whoever reacts to topList already finds the date of the
        // same reply.
        if (!alive.expired()) {
          dateString_.setValue(reply->prevMonday());
          if (reply->topList()) topList_.setValue(list);
        }
        return Signal<TopList>::just(list);
      });
}

QKLTopCreditsViewModel::Medal QKLTopCreditsViewModel::medalForRow(const TopList& list, size_t row) {
  // Relies on equal ranks being adjacent: ranks 1, 1, 3 give row 0 the "1", row 1 nothing and row
  // 2 the "3".
  if (row >= list.size() || !list[row]) return {};
  const int64_t rank = list[row]->rank();
  // Only the first row of a tie carries the medal.
  if (row > 0 && list[row - 1] && list[row - 1]->rank() == rank) return {};
  switch (rank) {
    case 1:
      return {"r", "1"};
    case 2:
      return {"y", "2"};
    case 3:
      return {"g", "3"};
    default:
      return {};
  }
}

std::string QKLTopCreditsViewModel::weekRange(const std::string& prevMonday) {
  // Eight plain digits guarantee that the std::stoi calls below cannot throw.
  if (prevMonday.size() != 8 || !std::all_of(prevMonday.begin(), prevMonday.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "";
  }
  std::tm day{};
  day.tm_year = std::stoi(prevMonday.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(prevMonday.substr(4, 2)) - 1;
  day.tm_mday = std::stoi(prevMonday.substr(6, 2));
  // A negative value lets mktime work out whether daylight saving time applies on that day.
  day.tm_isdst = -1;
  // Kept because mktime rewrites the struct: 30 February comes back as a day in March, and the
  // month no longer matches.
  const int year = day.tm_year;
  const int month = day.tm_mon;
  const int dayOfMonth = day.tm_mday;
  const std::time_t start = std::mktime(&day);
  // mktime carries a 13th month or a 32nd day over; such a text is not a date.
  if (start == static_cast<std::time_t>(-1) || day.tm_year != year || day.tm_mon != month || day.tm_mday != dayOfMonth) {
    return "";
  }
  const std::time_t end = start + 6 * 24 * 60 * 60;
  auto format = [](std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m月%d日", &local);
    return std::string(text);
  };
  return format(start) + "-" + format(end);
}

double QKLTopCreditsViewModel::overlayAlpha(double y) {
  if (y <= 64) return 0;
  // The opacity grows with the offset until the cap: y = 80 gives 16 / 64 = 0.25, and from about y
  // = 85 it stays at 0.33.
  return std::min((y - 64) / 64, 0.33);
}

std::string QKLTopCreditsViewModel::rulesAddress(const std::string& domain, const std::string& qua) {
  // A host only: nothing in it may turn the address into another page or scheme.
  if (domain.empty() || domain.find_first_of("/?#@\\ ") != std::string::npos) return "";
  return URLByAppendingParameters("https://" + domain + "/apph5/bdgz.html", {{"qua", qua}});
}

}  // namespace qkl
