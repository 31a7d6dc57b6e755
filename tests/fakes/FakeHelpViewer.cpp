#include "tests/fakes/FakeHelpViewer.h"

namespace host {

void FakeHelpViewer::show(const HelpRequest& request) {
    requests.append(request);
}

} // namespace host
