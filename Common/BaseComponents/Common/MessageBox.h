#pragma once
#include <string>

#include <boost/format.hpp>

namespace common {

// A task-modal message box whose text is a printf-style format. With show-at-construction
// and a format that expects no arguments it shows at once; otherwise the caller feeds the
// arguments with % and calls Show.
class MessageBox {
public:
    MessageBox(const std::wstring& format, const std::wstring& caption, unsigned flags = 0,
               void* owner = nullptr, bool showAtConstruction = true);
    ~MessageBox();

    template <class T>
    MessageBox& operator%(const T& argument) {
        formatter_ % argument;
        return *this;
    }

    int Show();
    int GetResult() const { return result_; }

private:
    boost::wformat formatter_;
    std::wstring caption_;
    void* owner_;
    unsigned flags_;
    bool showAtConstruction_;
    int result_ = 0;
};

} // namespace common
