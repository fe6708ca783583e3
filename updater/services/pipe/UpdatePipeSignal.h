#pragma once

#include <string>

namespace orv {

// The browser's side of the update pipe: one open-close of the FIFO is one signal.
class UpdatePipeSignal {
  public:
    // Signals the updater listening on the FIFO at `path`. False, without waiting, when nobody
    // listens there or the path is not a FIFO of this user with mode 0600 (another user's reader,
    // also one on an own FIFO that was open to others, is never taken for an updater of this one).
    static bool send(const std::string& path);
};

}  // namespace orv
