#pragma once

#include <QString>

namespace orv {

// What the update pipe listener reports: each message read, a null QString when its bytes are
// not UTF-8.
class PipeObserver {
  public:
    virtual ~PipeObserver() = default;

    virtual void finishReadPipe(const QString& message) = 0;
};

}  // namespace orv
