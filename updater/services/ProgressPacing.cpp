/*
 * Lets a block's report through only when its percentage or second differs from the last one
 * admitted.
 */
#include "updater/services/ProgressPacing.h"

namespace orv {

bool ProgressPacing::admits(Report report, int percentage, std::int64_t second) {
    const Shown next{percentage, second};
    if (report == Report::Block && shown_ == next) {
        return false;
    }
    shown_ = next;
    return true;
}

}  // namespace orv
