#ifndef QKL_CREDITS_QKLTOPCREDITSVIEWMODEL_H_
#define QKL_CREDITS_QKLTOPCREDITSVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "credits/CreditsServices.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"

class QKLCreditRankTuple;

namespace qkl {

// Last week's ranking of the school's teachers by the credits they earned. topList and
// dateString stay none until the reply; a reply without a list leaves topList none.
// Main thread only.
class QKLTopCreditsViewModel : public ReactiveViewModel {
 public:
  using TopList = std::vector<std::shared_ptr<QKLCreditRankTuple>>;

  explicit QKLTopCreditsViewModel(CreditsServices services);
  ~QKLTopCreditsViewModel() override;

  // On subscription asks the ranking; the list, then completion, or the request's error.
  Signal<TopList> fetchTopCrediList();

  const Property<std::optional<TopList>>& topList() const { return topList_; }
  const Property<std::optional<std::string>>& dateString() const { return dateString_; }

  // The medal of the row at `row`: image "r", "y" or "g" with the place for places 1 to 3, but
  // only on the first row of a tie; empty texts otherwise.
  struct Medal {
    std::string image;
    std::string number;
  };
  static Medal medalForRow(const TopList& list, size_t row);
  // Rows of odd places are white, those of even places light grey.
  static bool isWhiteRow(int64_t rank) { return rank % 2 != 0; }
  // "MM月dd日-MM月dd日" of the week that begins on `prevMonday` ("yyyyMMdd", local time) and
  // ends six days of 24 hours later; "" when it does not read as such a date.
  static std::string weekRange(const std::string& prevMonday);
  // The black overlay of the navigation bar at the vertical content offset `y`.
  static double overlayAlpha(double y);
  // The rules page on the service's web host `domain` ("host" or "host:port"), over https, with
  // the client identity `qua`; "" without a host.
  static std::string rulesAddress(const std::string& domain, const std::string& qua);

 private:
  const CreditsServices services_;
  Property<std::optional<TopList>> topList_{std::nullopt};
  Property<std::optional<std::string>> dateString_{std::nullopt};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_QKLTOPCREDITSVIEWMODEL_H_
