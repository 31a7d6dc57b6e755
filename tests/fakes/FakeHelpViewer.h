#pragma once

#include "host/HelpViewer.h"

#include <QList>

namespace host {

// A help viewer that records every request and shows nothing.
class FakeHelpViewer final : public HelpViewer {
public:
    QList<HelpRequest> requests;

    void show(const HelpRequest& request) override;
};

} // namespace host
