#ifndef QKL_PLATFORM_ATOMICFILE_H_
#define QKL_PLATFORM_ATOMICFILE_H_

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>

#include "foundation/Bytes.h"
#include "foundation/Error.h"

// Whole-file reads and crash-safe whole-file writes. Thread-safe; concurrent writers of one
// path each leave a complete file (the last rename wins).

namespace qkl {

// How far a write must have gone before it returns.
enum class Durability {
  kFlushed,  // on disk, the rename included: survives a power loss
  kCache,    // handed to the system only: for files that are fetched again when found damaged
};

// Replaces `path` with `contents` so that a failed write leaves the old file and a reader never
// sees a mix: the bytes go to a temporary file in the same folder, which is given `mode`, (for
// kFlushed) flushed to disk, and then renamed over `path`. The folder must exist.
// Returns none on success, else the error (and the old file is untouched).
std::optional<Error> writeFileAtomically(const std::filesystem::path& path, ByteView contents,
                                         mode_t mode = 0644, Durability durability = Durability::kFlushed);

// The whole contents of `path`, or none when it is missing, unreadable or larger than
// `maxSize` bytes.
std::optional<Bytes> readFile(const std::filesystem::path& path, size_t maxSize = 64u << 20);

// Removes temporary files that a write of `path` interrupted by a crash left behind.
void removeStaleTemporaryFiles(const std::filesystem::path& path);

}  // namespace qkl

#endif  // QKL_PLATFORM_ATOMICFILE_H_
