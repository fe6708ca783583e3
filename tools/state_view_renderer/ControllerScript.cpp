#include "tools/state_view_renderer/ControllerScript.h"

#include "updater/views/StateView.h"

namespace orv {

namespace {

QString text(const char* key) {
    return StateView::currentLanguageDescription(QLatin1String(key), QString());
}

}  // namespace

QString ControllerScript::progressLine() {
    return QStringLiteral("%1 %2 %3\uFF0D%4 / %5MB(%6/%7)")
        .arg(text("IDS_DOWNLOAD_REST_TIME"))
        .arg(15)
        .arg(text("IDS_DOWNLOAD_TIME_UNIT"))
        .arg(12)
        .arg(30)
        .arg(QStringLiteral("1M"))
        .arg(text("IDS_DOWNLOAD_SHORT_TIME_UNIT"));
}

void ControllerScript::refresh(StateView& view, int state, const Inputs& inputs) {
    view.changeStateView(state);
    view.setWarnningColor(false);
    switch (state) {
        case 0:
            view.changeLocalVersion(inputs.localVersion);
            break;
        case 2:
            view.setWarnningColor(true);
            view.changeStateDescription(text("IDS_CHECK_UPDATE_FAILED"));
            break;
        case 3:
            view.changeStateDescription(text("IDS_UPDATE_DESCRIPTION_PREFIX") +
                                        inputs.offeredVersion +
                                        text("IDS_UPDATE_DESCRIPTION_SUFFIX"));
            break;
        case 4:
            view.changeStateDescription(text("IDS_CHECK_UPDATE_NO_NEED_UPDATE"));
            break;
        case 6:
            view.setWarnningColor(true);
            view.changeStateDescription(text("IDS_DOWNLOAD_FAILED"));
            break;
        case 7:
            view.changeStateDescription(text("IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING"));
            break;
        case 8:
            view.changeStateDescription(text("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"));
            break;
        default:
            break;
    }
}

std::vector<int> ControllerScript::pathTo(int state) {
    switch (state) {
        case 0:
            return {0};
        case 1:
            return {0, 1};
        case 2:
        case 3:
        case 4:
            return {0, 1, state};
        case 5:
            return {0, 1, 3, 5};
        case 6:
        case 7:
        case 8:
            return {0, 1, 3, 5, state};
        default:
            return {};
    }
}

void ControllerScript::runTo(StateView& view, int state, const Inputs& inputs) {
    for (int step : pathTo(state)) {
        if (step == 3) {
            view.setVersionInfolink(inputs.releaseNotes);
        }
        refresh(view, step, inputs);
        if (step == 5) {
            const int percent = state == 7 || state == 8 ? 100 : inputs.progressPercent;
            view.changeProgress(percent);
            view.changeProgressDescription(inputs.progressLine.isEmpty() ? progressLine()
                                                                         : inputs.progressLine);
        }
    }
}

}  // namespace orv
