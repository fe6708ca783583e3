// The default application's opening is judged by the opener's own result.
#include "tests/support/QtTestSupport.h"
#include "updater/shell/PackageOpener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <optional>

namespace orv {
namespace {

// The result `done` gets for a package opened by `opener` (run as `opener PATH`).
std::optional<bool> openWith(const QString& path, const QString& opener, int patience = 10000) {
    QObject context;
    std::optional<bool> result;
    int calls = 0;
    PackageOpener::openWithDefaultApplication(
        path, &context,
        [&](bool opened) {
            result = opened;
            ++calls;
        },
        opener, patience);
    EXPECT_FALSE(result.has_value());  // never before the event loop runs
    test::processEventsUntil([&] { return result.has_value(); });
    QCoreApplication::processEvents();
    EXPECT_LE(calls, 1);
    return result;
}

TEST(PackageOpener, DefaultApplicationCountsOnlyWhenTheOpenerSucceeds) {
    test::application<QCoreApplication>();
    QTemporaryDir dir;
    const QString package = dir.filePath("OrvBrowser.pkg");
    std::ofstream(package.toStdString()) << "package";
    // An opener that runs the program it found in the foreground, as xdg-open does on a bare
    // desktop.
    const QString foreground = dir.filePath("foreground-opener");
    std::ofstream(foreground.toStdString()) << "#!/bin/sh\nexec sleep 30\n";
    QFile::setPermissions(foreground, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case {
        QString opener;
        int patience;
        bool opened;
    };
    for (const Case& c : {
             Case{"true", 10000, true},                    // it took the package
             Case{"false", 10000, false},                  // nothing could open it
             Case{"/nonexistent/xdg-open", 10000, false},  // no opener at all
             Case{foreground, 300, true},  // still showing the package in the foreground
         }) {
        EXPECT_EQ(openWith(package, c.opener, c.patience), c.opened) << qPrintable(c.opener);
    }
    // A missing package is never handed over.
    EXPECT_EQ(openWith(dir.filePath("missing.pkg"), QStringLiteral("true")), false);
}

}  // namespace
}  // namespace orv
