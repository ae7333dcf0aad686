// Keeps the library non-empty while its first files are being written.
namespace qkl {
const char* platformVersion() { return "1"; }
}  // namespace qkl
