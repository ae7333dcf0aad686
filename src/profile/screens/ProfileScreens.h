#ifndef QKL_PROFILE_SCREENS_PROFILESCREENS_H_
#define QKL_PROFILE_SCREENS_PROFILESCREENS_H_

#include "profile/screens/ProfileScreenServices.h"

namespace qkl {

class ScreenRegistry;

// Registers the profile's screens with the services they use: the profile tabs under the names
// the tab bar asks for ("QKLUserProfileViewModel", "QKLUserProfileForVisitorModel"), the
// feedback conversation and the local about page; and the cells of the "Table" storyboard.
void registerProfileScreens(ScreenRegistry& registry, ProfileScreenServices services);

// The "Table" storyboard: every settings-style cell of the declarative tables.
void registerTableStoryboard();

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_PROFILESCREENS_H_
