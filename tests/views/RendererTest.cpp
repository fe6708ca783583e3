#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

namespace orv {
namespace {

// The review tool writes the nine screens in both languages and finds no clipped text.
TEST(StateViewRendererTest, WritesEighteenScreens) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess renderer;
    renderer.setProcessChannelMode(QProcess::ForwardedChannels);
    renderer.start(QStringLiteral(ORV_STATE_VIEW_RENDERER), {out.path()});
    ASSERT_TRUE(renderer.waitForFinished(120000));  // upper bound against a hang
    EXPECT_EQ(renderer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(renderer.exitCode(), 0);

    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 18) << qPrintable(files.join(QLatin1Char(' ')));
    for (const char* language : {"en", "zh_CN"}) {
        for (int state = 0; state <= 8; ++state) {
            const QString prefix =
                QStringLiteral("%1_state%2_").arg(QLatin1String(language)).arg(state);
            const auto match = std::find_if(files.begin(), files.end(),
                                            [&](const QString& f) { return f.startsWith(prefix); });
            ASSERT_NE(match, files.end()) << qPrintable(prefix);
            const QImage image(QDir(out.path()).filePath(*match));
            EXPECT_EQ(image.size(), QSize(470, 292)) << qPrintable(*match);
        }
    }
}

}  // namespace
}  // namespace orv
