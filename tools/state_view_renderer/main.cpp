// Renders the update window as its users see it, in every state and language, to PNG files:
//   orv_state_view_renderer OUTDIR [--scale 2]
// Each screen is the real window driven by its controller, buttons included; the quit
// confirmation is drawn over the window of a running download. Texts that are clipped or run
// into each other are reported, and the exit status is then 1.
#include "tests/support/screens/ScreenDriver.h"
#include "tools/state_view_renderer/ScreenCheck.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/workflow/UpdateState.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>

#include <cstdio>
#include <cstring>

namespace {

const char* const kLanguages[] = {"en",    "zh_CN", "zh_TW", "es", "de", "fr",
                                  "pt_BR", "ru",    "ja",    "ko", "ar", "he"};

QImage render(QWidget& widget, int scale) {
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The window with the sheet hanging from its top edge, as a sheet is shown.
QImage renderWithSheet(QWidget& window, QMessageBox& sheet, int scale) {
    QImage image = render(window, scale);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(), window.size()), QColor(0, 0, 0, 40));
    const QImage front = render(sheet, scale);
    const QPoint at((window.width() - sheet.width()) / 2, 0);
    painter.fillRect(QRect(at + QPoint(2, 2), sheet.size()), QColor(0, 0, 0, 50));
    painter.drawImage(at, front);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(QRect(at, sheet.size()).adjusted(0, 0, -1, -1));
    return image;
}

bool save(const QImage& image, const QDir& out, const QString& name) {
    if (!image.save(out.filePath(name), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        return false;
    }
    return true;
}

int report(const QString& screen, const QStringList& problems) {
    for (const QString& problem : problems) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(screen), qPrintable(problem));
    }
    return static_cast<int>(problems.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int scale = 1;
    const char* outDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            scale = std::atoi(argv[++i]) == 2 ? 2 : 1;
        } else {
            outDir = argv[i];
        }
    }
    if (outDir == nullptr) {
        std::fprintf(stderr, "usage: %s OUTDIR [--scale 2]\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(outDir));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", outDir);
        return 1;
    }

    int problems = 0;
    for (const char* language : kLanguages) {
        if (!orv::UpdateApplication::prepare(QLocale(QLatin1String(language)))) {
            std::fprintf(stderr, "no string table for %s\n", language);
            return 1;
        }
        orv::ScreenDriver driver;
        for (std::int32_t state = orv::StartCheck; state <= orv::DownloadSuccessAppNotRunning;
             ++state) {
            QWidget& window = driver.driveTo(state).window();
            const QString name = QStringLiteral("%1_state%2_%3.png")
                                     .arg(QLatin1String(language))
                                     .arg(state)
                                     .arg(QLatin1String(orv::updateStateName(state)));
            problems += report(name, orv::ScreenCheck::windowProblems(window));
            if (!save(render(window, scale), out, name)) {
                return 1;
            }
        }
        // The active window shows its keyboard focus: on the action, the default button.
        {
            orv::UpdateWindow& focused = driver.driveTo(orv::CheckUpdate);
            orv::ScreenDriver::activate(focused);
            const QString name =
                QStringLiteral("%1_state3_CheckUpdate_focused.png").arg(QLatin1String(language));
            if (!save(render(focused.window(), scale), out, name)) {
                return 1;
            }
        }
        {
            QWidget& window = driver.openFailure().window();
            const QString name =
                QStringLiteral("%1_package_not_opened.png").arg(QLatin1String(language));
            problems += report(name, orv::ScreenCheck::windowProblems(window));
            if (!save(render(window, scale), out, name)) {
                return 1;
            }
        }
        QMessageBox* sheet = driver.openQuitSheet();
        const QString name = QStringLiteral("%1_quit_sheet.png").arg(QLatin1String(language));
        if (sheet == nullptr) {
            std::fprintf(stderr, "%s: no quit confirmation\n", qPrintable(name));
            return 1;
        }
        auto* window = qobject_cast<QWidget*>(sheet->parent());
        problems += report(name, orv::ScreenCheck::sheetProblems(*sheet, window->width()));
        if (!save(renderWithSheet(*window, *sheet, scale), out, name)) {
            return 1;
        }
    }
    return problems == 0 ? 0 : 1;
}
