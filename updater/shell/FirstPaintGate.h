#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

namespace orv {

// Holds work back until a window has been painted for the first time and one event-loop turn
// has passed, so that the work does not compete with the window's first frame. A window that is
// never painted (not shown, or mapped where nothing of it is seen) opens the gate `latest` after
// the gate was made; without a window the gate is open from the start.
class FirstPaintGate : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kLatest{2000};

    explicit FirstPaintGate(QWidget* window, std::chrono::milliseconds latest = kLatest,
                            QObject* parent = nullptr);

    // Runs `work` at once when the gate is open; otherwise when it opens, in the order given.
    void run(std::function<void()> work);
    bool isOpen() const { return open_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void open();

    QPointer<QWidget> window_;
    QTimer latest_;
    bool open_ = false;
    bool painted_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace orv
