#pragma once

namespace host {

// Whether the X display named by DISPLAY accepts a connection.
bool x11DisplayReachable();

} // namespace host
