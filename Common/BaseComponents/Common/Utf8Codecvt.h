#pragma once
#include <cwchar>
#include <locale>

namespace common {

// Makes wide file streams read and write UTF-8, whatever the C locale says. Wide characters
// are whole code points; malformed input stops the stream with an error instead of guessing.
class utf8_codecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
public:
    explicit utf8_codecvt(std::size_t refs = 0)
        : std::codecvt<wchar_t, char, std::mbstate_t>(refs) {}

protected:
    result do_out(state_type& state, const intern_type* from, const intern_type* fromEnd,
                  const intern_type*& fromNext, extern_type* to, extern_type* toEnd,
                  extern_type*& toNext) const override;
    result do_in(state_type& state, const extern_type* from, const extern_type* fromEnd,
                 const extern_type*& fromNext, intern_type* to, intern_type* toEnd,
                 intern_type*& toNext) const override;
    result do_unshift(state_type& state, extern_type* to, extern_type* toEnd,
                      extern_type*& toNext) const override;
    int do_encoding() const noexcept override { return 0; }
    bool do_always_noconv() const noexcept override { return false; }
    int do_length(state_type& state, const extern_type* from, const extern_type* end,
                  std::size_t max) const override;
    int do_max_length() const noexcept override { return 4; }
};

// The classic locale with the UTF-8 facet: the program's global locale.
std::locale MakeUtf8Locale();

} // namespace common
