#pragma once

#include <QObject>

#include <concepts>
#include <cstddef>

namespace orv {

// Where an operation's reports go: an observer that implements `Interface` and is a QObject, whose
// thread runs the reports. Only such an observer converts to a target, so a report always names a
// method the observer has, with the parameters it takes.
template <typename Interface>
class ReportTarget {
  public:
    ReportTarget() = default;
    ReportTarget(std::nullptr_t) {}
    template <typename Observer>
    requires std::derived_from<Observer, QObject> && std::derived_from<Observer, Interface>
    ReportTarget(Observer* observer) : context_(observer), observer_(observer) {}

    // The object whose thread runs the reports; its destruction drops the ones not yet run.
    QObject* context() const { return context_; }
    Interface* observer() const { return observer_; }

  private:
    QObject* context_ = nullptr;
    Interface* observer_ = nullptr;
};

}  // namespace orv
