#pragma once

#include <QObject>

class QSocketNotifier;

namespace orv {

// Turns SIGTERM, SIGINT and SIGHUP into a normal end of the event loop, so that running
// operations are stopped and cleaned up as on any other quit. One instance per process.
class QuitOnSignal : public QObject {
    Q_OBJECT
  public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

  private:
    static void handle(int signal);
    static int writeEnd_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orv
