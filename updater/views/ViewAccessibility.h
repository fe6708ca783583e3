#pragma once

namespace orv {

// Makes the state view's own widgets readable by assistive technology: the view as a pane,
// the progress indicator as a progress bar with its value, the link button as a link, the
// images as (unnamed) graphics. Text fields are labels, which Qt presents as static text.
class ViewAccessibility {
  public:
    // Installs the interfaces' factory once; later calls do nothing.
    static void install();
};

}  // namespace orv
