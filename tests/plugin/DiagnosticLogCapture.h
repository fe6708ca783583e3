#pragma once

#include <string>
#include <vector>

namespace orv {

// Sets the plug-in's diagnostics variable (on: "1", off: unset) for its lifetime and collects
// what the process writes to stderr meanwhile.
class DiagnosticLogCapture {
  public:
    explicit DiagnosticLogCapture(bool on);
    ~DiagnosticLogCapture();
    DiagnosticLogCapture(const DiagnosticLogCapture&) = delete;
    DiagnosticLogCapture& operator=(const DiagnosticLogCapture&) = delete;

    // The lines written since the last call.
    std::vector<std::string> take();

  private:
    int saved_ = -1;  // the process's own stderr
    int file_ = -1;   // where stderr goes meanwhile
    long read_ = 0;
};

}  // namespace orv
