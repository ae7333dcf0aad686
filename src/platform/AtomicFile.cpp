/*
 * Writes whole files by filling a hidden temporary file beside the target and renaming it over the
 * target, and reads whole files back under a size limit. A write that fails once the temporary
 * file exists unlinks it and returns the system's error code. Files left by a crash are found
 * through the same name prefix the writer uses, so both sides must keep building it in one place.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "foundation/Uuid.h"

namespace qkl {
namespace {

// Temporary files are hidden siblings: ".<name>.tmp-<random>".
std::string temporaryPrefix(const std::filesystem::path& path) {
  return "." + path.filename().string() + ".tmp-";
}

Error posixError(int code, const std::string& what, const std::filesystem::path& path) {
  return Error{"NSPOSIXErrorDomain", code, what + " " + path.string() + ": " + std::strerror(code), {}};
}

}  // namespace

std::optional<Error> writeFileAtomically(const std::filesystem::path& path, ByteView contents,
                                         mode_t mode, Durability durability) {
  const bool flushed = durability == Durability::kFlushed;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::filesystem::path temp = folder / (temporaryPrefix(path) + randomText(10));

  // O_EXCL refuses a name that already exists, so two writers never fill the same temporary file.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return posixError(errno, "cannot create", temp);

  auto fail = [&](const char* what) {
    // errno is saved first because close() and unlink() may overwrite it.
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return posixError(code, what, temp);
  };

  // open() applies the umask; the caller's mode must hold exactly (0600 for secrets).
  if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of");
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    done += static_cast<size_t>(n);
  }
  if (flushed && ::fsync(fd) != 0) return fail("cannot flush");
  // close() can report a late write error, so the file is dropped instead of renamed. The
  // descriptor is not closed a second time.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return posixError(code, "cannot close", temp);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    return posixError(code, "cannot rename onto", path);
  }
  // Make the rename itself durable.
  if (!flushed) return std::nullopt;
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

std::optional<Bytes> readFile(const std::filesystem::path& path, size_t maxSize) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Bytes bytes;
  uint8_t buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked before the bytes are added, so a file of exactly maxSize bytes is accepted. An empty
    // file gives empty bytes, not none.
    if (bytes.size() + static_cast<size_t>(n) > maxSize) {
      ::close(fd);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

// The prefix also matches the temporary file of a write still in progress, whose rename would then
// fail, so call this when no write of the path is running.
void removeStaleTemporaryFiles(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const std::string prefix = temporaryPrefix(path);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

}  // namespace qkl
