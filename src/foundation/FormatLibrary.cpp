// The formatting library's own code, compiled into our program instead of loaded from its shared
// library, as the logging library's is (LogLibrary.cpp): a start then maps, relocates and searches
// one library fewer. Every other file still sees its declarations only; the definitions are built
// here once, with the instantiations its shared build exports for `char` (a link error naming one
// of the library's symbols means a file began to use another part of it, to be added here).
#ifdef FMT_HEADER_ONLY
#error "the formatting library is compiled here only in its compiled-library form"
#endif

#include <fmt/format-inl.h>

FMT_BEGIN_NAMESPACE
namespace detail {

template FMT_API auto dragonbox::to_decimal(float x) noexcept -> dragonbox::decimal_fp<float>;
template FMT_API auto dragonbox::to_decimal(double x) noexcept -> dragonbox::decimal_fp<double>;

template FMT_API locale_ref::locale_ref(const std::locale& loc);
template FMT_API auto locale_ref::get<std::locale>() const -> std::locale;

template FMT_API auto thousands_sep_impl(locale_ref) -> thousands_sep_result<char>;
template FMT_API auto decimal_point_impl(locale_ref) -> char;

template FMT_API void buffer<char>::append(const char*, const char*);

template FMT_API void vformat_to(buffer<char>&, string_view, basic_format_args<FMT_BUFFER_CONTEXT(char)>,
                                 locale_ref);

}  // namespace detail
FMT_END_NAMESPACE
