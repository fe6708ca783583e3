#pragma once

namespace orv {

// Makes the state view's own widgets readable by assistive technology: the view as a pane,
// the progress indicator as a progress bar with its value, the link button as a link, the
// images as (unnamed) graphics, text fields as static text (invisible while empty), the status
// announcer as a notification.
class ViewAccessibility {
  public:
    // Installs the interfaces' factory once; later calls do nothing.
    static void install();
};

}  // namespace orv
