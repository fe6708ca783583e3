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
    using Unavailable = std::function<void(DeferredOperation&)>;

    DeferredOperation(NetworkSource source, Make make, Unavailable unavailable);

    // An `unavailable` that reports (observer->*method)(args...) as the operation's failure,
    // without waiting.
    template <typename Interface, typename... Params, typename... Args>
    static Unavailable failure(ReportTarget<Interface> observer,
                               void (Interface::*method)(Params...), Args... args) {
        return [observer, method, args...](DeferredOperation& operation) {
            operation.report(observer, method, Delivery::NoWait, args...);
        };
    }

    void main() override;
    void cannotStart() override;

  protected:
    void wake() override;

  private:
    NetworkSource source_;
    Make make_;
    Unavailable unavailable_;
    std::mutex mutex_;
    std::unique_ptr<Operation> operation_;  // once made
};

}  // namespace orv
