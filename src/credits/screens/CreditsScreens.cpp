/*
 * Registers three credit screens by name, each with the same services.
 */
#include "credits/screens/CreditsScreens.h"

#include "credits/screens/CreditExchangeController.h"
#include "credits/screens/CreditsScreenServices.h"
#include "credits/screens/QKLCreditHistoryController.h"
#include "credits/screens/QKLTopCreditsController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerCreditsScreens(ScreenRegistry& registry, const CreditsScreenServices& services) {
  CreditsScreenServices made = services;
  // Set on a copy, as the argument is const, and before the add calls, so each screen receives
  // services that point back to this registry.
  made.screens = &registry;
  registry.add<QKLTopCreditsController>("QKLTopCreditsController", made);
  registry.add<QKLCreditHistoryController>("QKLCreditHistoryController", made);
  registry.add<CreditExchangeController>("CreditExchangeController", made);
}

}  // namespace qkl
