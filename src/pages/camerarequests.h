#pragma once

#include "sources/reqmsg.h"

#include <functional>

// Where the page's camera buttons send their requests: the camera client's queue, or a
// poster a test installs to read the requests back. GUI thread only.
namespace CameraRequests {

using Poster = std::function<void(const ReqMsg &msg)>;

// An empty poster restores the camera client.
void setPoster(Poster poster);
void post(const ReqMsg &msg);

} // namespace CameraRequests
