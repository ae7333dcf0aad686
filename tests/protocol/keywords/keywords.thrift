// Test-only definitions: field names that are C++ keywords (the stock C++ generator cannot
// compile these, so they stay out of the comparison with it).
namespace cocoa PT

struct Keywords {
  1: optional i32 operator,
  2: optional string template,
}
