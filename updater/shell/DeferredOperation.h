#pragma once

#include "updater/services/tasks/Operation.h"
#include "updater/shell/NetworkOperations.h"

#include <functional>
#include <memory>
#include <mutex>

namespace orv {

// An operation made on its worker thread from operations that may have to be loaded first
// (NetworkModule), and then run there: the thread that adds it never waits for the load. When
// the operations cannot be had, `unavailable` reports the failure instead.
class DeferredOperation : public Operation {
  public:
    using Make = std::function<std::unique_ptr<Operation>(const NetworkOperations&)>;

    DeferredOperation(NetworkSource source, Make make, std::function<void()> unavailable);

    void main() override;
    void cannotStart() override;

  protected:
    void wake() override;

  private:
    NetworkSource source_;
    Make make_;
    std::function<void()> unavailable_;
    std::mutex mutex_;
    std::unique_ptr<Operation> operation_;  // once made
};

}  // namespace orv
