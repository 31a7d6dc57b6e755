#pragma once

#include <QString>

namespace host {

// Commands of the help viewer.
namespace help_command {
// Shows the topic that carries a given keyword (&H101).
inline constexpr int Key = 257;
} // namespace help_command

struct HelpRequest {
    QString helpFile;
    int command = 0;
    QString key;

    friend bool operator==(const HelpRequest&, const HelpRequest&) = default;
};

// The help viewer: shows a help file in a window of its own and returns at once, without
// waiting for the user. It never raises: a help file that cannot be shown, or one without
// the topic asked for, is reported inside the viewer's window.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void show(const HelpRequest& request) = 0;
};

} // namespace host
