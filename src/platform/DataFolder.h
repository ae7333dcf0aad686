#ifndef QKL_PLATFORM_DATAFOLDER_H_
#define QKL_PLATFORM_DATAFOLDER_H_

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/Error.h"

// The client's data folder: where its databases, defaults, keychain file, logs and staged
// uploads live (the phone's Library folder). Thread-safe.

namespace qkl {

// The folder in use: the one given to setDataFolder(), else "$XDG_DATA_HOME/qkl", else
// "~/.local/share/qkl" (a relative "qkl" folder when neither HOME nor XDG_DATA_HOME is set).
// The folder need not exist yet; see createDataFolder().
std::filesystem::path dataFolder();

// Makes `folder` the data folder (the app's --data-dir option). An empty path restores the
// default. Call it before anything reads the folder (defaults, keychain, stores).
void setDataFolder(const std::filesystem::path& folder);

// Creates the data folder and its parents when missing, and makes the data folder private to its
// owner (mode 0700) even when it existed already: the stores inside hold session tokens. Call it
// at start-up before anything writes there. Returns the error otherwise.
std::optional<Error> createDataFolder();

// A name that stays one folder inside its parent: not empty, ".", "..", nor holding a '/' or a
// NUL. Stores are opened under such names only.
bool isPlainFolderName(const std::string& name);

}  // namespace qkl

#endif  // QKL_PLATFORM_DATAFOLDER_H_
