#pragma once

#include <QString>

#include <vector>

namespace orv {

class StateView;

// Drives a state view the way the workflow controller does at each refresh, so that the
// renderer and the tests see the screens the running updater shows.
class ControllerScript {
  public:
    struct Inputs {
        QString localVersion = QStringLiteral("2.1.1620.400");
        QString offeredVersion = QStringLiteral("2.2.1705.120");
        QString releaseNotes = QStringLiteral("https://orvbrowser.example/releases/2.2.1705.120");
        int progressPercent = 42;
        QString progressLine;  // empty: made from the string table (see progressLine())
    };

    // One refresh for `state`: changeStateView, setWarnningColor(false), then the state's
    // own calls (texts, warning look, version line).
    static void refresh(StateView& view, int state, const Inputs& inputs);

    // The states the updater passes through on its usual way to `state` (0 to 8).
    static std::vector<int> pathTo(int state);

    // Runs the whole path to `state`, with the check result and progress reports that
    // happen between the refreshes.
    static void runTo(StateView& view, int state, const Inputs& inputs);

    // A progress line in the updater's format: 12 of 30 MB, 1 MB/s, 15 s left.
    static QString progressLine();
};

}  // namespace orv
