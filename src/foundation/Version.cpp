// Keeps the library non-empty while its first files are being written.
namespace qkl {
const char* foundationVersion() { return "1"; }
}  // namespace qkl
