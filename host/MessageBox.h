#pragma once

#include <QString>

namespace host {

// Button-and-icon codes and answers of the message box.
namespace style {
inline constexpr int Ok = 0;
inline constexpr int YesNoCancelQuestion = 35;
inline constexpr int YesNoQuestion = 36;
} // namespace style

namespace answer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace answer

// A modal message box; an empty title means the product name.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual int show(const QString& prompt, int style, const QString& title = {}) = 0;
};

} // namespace host
