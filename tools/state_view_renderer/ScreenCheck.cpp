#include "tools/state_view_renderer/ScreenCheck.h"

#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/ImageView.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <vector>

namespace orv {

namespace {

struct Box {
    QString name;
    QRect rect;  // in the window's coordinates
    bool text;
};

bool shown(const QWidget& widget, const QWidget& window) {
    return widget.isVisibleTo(&window);
}

QString nameOf(const QWidget& widget) {
    return widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                         : widget.objectName();
}

// Whether a button's title fits the button.
bool titleFits(const QAbstractButton& button) {
    return button.sizeHint().width() <= button.width() &&
           button.sizeHint().height() <= button.height();
}

}  // namespace

QStringList ScreenCheck::windowProblems(const QWidget& window) {
    QStringList problems;
    std::vector<Box> boxes;
    for (const auto* field : window.findChildren<TextField*>()) {
        if (!shown(*field, window) || field->stringValue().isEmpty()) {
            continue;
        }
        if (!field->textFitsFrame()) {
            problems << QStringLiteral("%1 clipped: \"%2\"").arg(nameOf(*field), field->text());
        }
        const QRect text = field->textBoundingRect().intersected(field->contentsRect());
        boxes.push_back(
            {nameOf(*field), QRect(field->mapTo(&window, text.topLeft()), text.size()), true});
    }
    for (const auto* button : window.findChildren<QAbstractButton*>()) {
        if (!shown(*button, window)) {
            continue;
        }
        if (!titleFits(*button)) {
            problems
                << QStringLiteral("%1 title clipped: \"%2\"").arg(nameOf(*button), button->text());
        }
        boxes.push_back(
            {nameOf(*button), QRect(button->mapTo(&window, QPoint(0, 0)), button->size()), true});
    }
    for (const QWidget* picture : window.findChildren<QWidget*>()) {
        if ((qobject_cast<const ImageView*>(picture) != nullptr ||
             qobject_cast<const ProgressIndicator*>(picture) != nullptr) &&
            shown(*picture, window)) {
            boxes.push_back({nameOf(*picture),
                             QRect(picture->mapTo(&window, QPoint(0, 0)), picture->size()), false});
        }
    }

    for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].text && !window.rect().contains(boxes[i].rect)) {
            problems << QStringLiteral("%1 runs out of the window").arg(boxes[i].name);
        }
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if ((boxes[i].text || boxes[j].text) && boxes[i].rect.intersects(boxes[j].rect)) {
                problems << QStringLiteral("%1 overlaps %2").arg(boxes[i].name, boxes[j].name);
            }
        }
    }

    if (const auto* view = window.findChild<StateView*>()) {
        // The state line and the link after it stay on the panel (on its left side when the
        // view is mirrored).
        const int panelEnd = StateView::kPanelRect.x() + StateView::kPanelRect.width();
        for (const QWidget* item : {static_cast<const QWidget*>(view->updateDescription()),
                                    static_cast<const QWidget*>(view->detailLinkButton())}) {
            const bool past = view->isRightToLeft()
                                  ? item->geometry().left() < view->width() - panelEnd
                                  : item->geometry().right() >= panelEnd;
            if (shown(*item, window) && past) {
                problems << QStringLiteral("%1 runs past the panel").arg(nameOf(*item));
            }
        }
        // The package's path shows whole, without scrolling.
        const QPlainTextEdit* path = view->packagePath();
        if (shown(*path, window) && path->verticalScrollBar()->maximum() > 0) {
            problems << QStringLiteral("packagePath clipped: \"%1\"").arg(path->toPlainText());
        }
    }
    return problems;
}

QStringList ScreenCheck::sheetProblems(const QMessageBox& sheet, int windowWidth) {
    QStringList problems;
    if (sheet.width() > windowWidth) {
        problems << QStringLiteral("sheet wider than the window (%1)").arg(sheet.width());
    }
    for (const auto* label : sheet.findChildren<QLabel*>()) {
        if (!shown(*label, sheet) || label->text().isEmpty()) {
            continue;
        }
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(label->width()) <= label->height()
                              : label->sizeHint().width() <= label->width();
        if (!fits) {
            problems << QStringLiteral("sheet text clipped: \"%1\"").arg(label->text());
        }
    }
    for (const auto* button : sheet.findChildren<QAbstractButton*>()) {
        if (shown(*button, sheet) && !titleFits(*button)) {
            problems << QStringLiteral("sheet button clipped: \"%1\"").arg(button->text());
        }
    }
    return problems;
}

}  // namespace orv
