// Renders the state view in each state 0 to 8, in English and in Chinese, to PNG files:
//   orv_state_view_renderer OUTDIR [--scale 2]
// Reports texts that do not fit their fields and exits with 1 if there are any.
#include "tools/state_view_renderer/ControllerScript.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/shell/UpdateState.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>

namespace {

// Problems with the visible texts: clipped fields, a state line or link past the panel.
int reportFit(const orv::StateView& view, const char* screen) {
    int problems = 0;
    for (const auto* field : view.findChildren<orv::TextField*>()) {
        if (!field->isHidden() && !field->textFitsFrame()) {
            std::fprintf(stderr, "%s: %s clipped: \"%s\"\n", screen,
                         qPrintable(field->objectName()), qPrintable(field->stringValue()));
            ++problems;
        }
    }
    const int panelRight = orv::StateView::kPanelRect.x() + orv::StateView::kPanelRect.width();
    const auto* line = view.updateDescription();
    if (!line->isHidden() && line->geometry().right() >= panelRight) {
        std::fprintf(stderr, "%s: state line runs past the panel\n", screen);
        ++problems;
    }
    const auto* link = view.detailLinkButton();
    if (!link->isHidden() && link->geometry().right() >= panelRight) {
        std::fprintf(stderr, "%s: link runs past the panel\n", screen);
        ++problems;
    }
    return problems;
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
    for (const char* language : {"en", "zh_CN"}) {
        if (!orv::TranslationLoader::install(QLocale(QLatin1String(language)))) {
            std::fprintf(stderr, "no string table for %s\n", language);
            return 1;
        }
        for (int state = 0; state <= 8; ++state) {
            orv::StateView view(QRect(0, 0, 470, 292), QStringLiteral("2.1.1620.400"));
            orv::ControllerScript::runTo(view, state, {});
            view.ensurePolished();

            QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(view.palette().color(QPalette::Window));
            view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

            const QString name = QStringLiteral("%1_state%2_%3.png")
                                     .arg(QLatin1String(language))
                                     .arg(state)
                                     .arg(QLatin1String(orv::updateStateName(state)));
            problems += reportFit(view, qPrintable(name));
            if (!image.save(out.filePath(name), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return problems == 0 ? 0 : 1;
}
