#pragma once

namespace orv {

// Makes the update window readable by assistive technology as a frame named by its title,
// and the quit confirmation as an alert named by its message. Their labels and buttons are read as
// Qt presents them.
class WindowAccessibility {
  public:
    // Installs the interfaces' factory once; later calls do nothing.
    static void install();
};

}  // namespace orv
