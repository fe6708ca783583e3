#pragma once

#include <QString>

namespace orv {

// What a package download reports, in this order: for each response startTransfer and then
// refreshUpdate, refreshUpdate for the blocks, and at the end finishPackage (when the package is
// stored) and finishDownload.
class DownloadObserver {
  public:
    virtual ~DownloadObserver() = default;

    // A response starts a body with `percentage` of the package kept from before (0, or
    // OrvVersionUpdateOperation::kUnknownProgress, for a whole body).
    virtual void startTransfer(int percentage) = 0;
    // The share of the package received so far, or kUnknownProgress.
    virtual void refreshUpdate(int percentage) = 0;
    // The verified package is stored at `path`.
    virtual void finishPackage(const QString& path) = 0;
    virtual void finishDownload(bool completed) = 0;
};

}  // namespace orv
