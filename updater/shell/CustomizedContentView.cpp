#include "updater/shell/CustomizedContentView.h"

#include <QKeyEvent>

namespace orv {

CustomizedContentView::CustomizedContentView(QWidget* parent) : QWidget(parent) {}

bool CustomizedContentView::isCloseKey(int key, Qt::KeyboardModifiers modifiers) {
    return key == Qt::Key_W && modifiers.testFlag(Qt::ControlModifier) &&
           !modifiers.testFlag(Qt::ShiftModifier);
}

bool CustomizedContentView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isCloseKey(key->key(), key->modifiers())) {
            if (event->type() == QEvent::KeyPress) {
                window()->close();
            }
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

}  // namespace orv
