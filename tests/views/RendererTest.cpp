#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace orv {
namespace {

// The review tool draws the whole window, buttons included, in every state it can show
// (StartCheck to DownloadSuccessAppNotRunning) and the quit confirmation, in all
// twelve languages, and finds nothing clipped or overlapping, at both densities.
TEST(StateViewRendererTest, DrawsEveryScreenInEveryLanguageWithNothingClipped) {
    for (int scale : {1, 2}) {
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        QProcess renderer;
        renderer.setProcessChannelMode(QProcess::ForwardedChannels);
        renderer.start(QStringLiteral(ORV_STATE_VIEW_RENDERER),
                       {out.path(), QStringLiteral("--scale"), QString::number(scale)});
        ASSERT_TRUE(renderer.waitForFinished(240000));  // upper bound against a hang
        EXPECT_EQ(renderer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(renderer.exitCode(), 0) << "scale " << scale;

        const QDir dir(out.path());
        QStringList expected;
        for (const char* language :
             {"en", "zh_CN", "zh_TW", "es", "de", "fr", "pt_BR", "ru", "ja", "ko", "ar", "he"}) {
            for (const char* screen :
                 {"state1_StartCheck", "state2_CheckFailed", "state3_CheckUpdate",
                  "state4_CheckNoNeedUpdate", "state5_StartDownload", "state6_DownloadFailed",
                  "state7_DownloadSuccessAppRunning", "state8_DownloadSuccessAppNotRunning",
                  "state3_CheckUpdate_focused", "package_not_opened", "quit_sheet"}) {
                expected << QStringLiteral("%1_%2.png")
                                .arg(QLatin1String(language), QLatin1String(screen));
            }
        }
        expected.sort();
        EXPECT_EQ(dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), expected);
        for (const QString& name : expected) {
            const QImage image(dir.filePath(name));
            EXPECT_EQ(image.size(), QSize(470, 292) * scale) << qPrintable(name);
        }
        // The focus on the default button shows: the active window's Download button differs
        // from the inactive one's, and nothing else does.
        const QImage inactive(dir.filePath(QStringLiteral("en_state3_CheckUpdate.png")));
        const QImage active(dir.filePath(QStringLiteral("en_state3_CheckUpdate_focused.png")));
        const QRect download(365, 240, 90, 42);  // around the action button
        QRect changed;
        for (int y = 0; y < active.height(); ++y) {
            for (int x = 0; x < active.width(); ++x) {
                if (active.pixel(x, y) != inactive.pixel(x, y)) {
                    changed |= QRect(x / scale, y / scale, 1, 1);
                }
            }
        }
        EXPECT_FALSE(changed.isEmpty()) << "scale " << scale;
        EXPECT_TRUE(download.contains(changed)) << "scale " << scale;
    }
}

}  // namespace
}  // namespace orv
