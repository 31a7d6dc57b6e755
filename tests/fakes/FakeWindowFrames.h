#pragma once

#include "host/WindowFrames.h"

namespace host {

// Window frames for tests: none, as on a display without a window manager, unless a test
// scripts the frame that every window gets.
class FakeWindowFrames final : public WindowFrames {
public:
    std::optional<QMarginsF> frame;
    int asked = 0;

    std::optional<QMarginsF> frameOf(QWindow&) override {
        ++asked;
        return frame;
    }
};

} // namespace host
