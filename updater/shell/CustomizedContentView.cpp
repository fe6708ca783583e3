/*
 * Turns keys that reach the view into a window close or a button click. event() sees them first
 * and takes the close key; the rest pass through QWidget::event() to keyPressEvent(), which
 * handles unmodified Enter and Escape and hands everything else to the base class.
 */
#include "updater/shell/CustomizedContentView.h"

#include <QKeyEvent>
#include <QPushButton>

namespace orv {

namespace {

// A button inside a hidden parent is not visible either, so it is never pressed from the keyboard.
bool pressable(const QAbstractButton* button) {
    return button != nullptr && button->isEnabled() && button->isVisible();
}

}  // namespace

CustomizedContentView::CustomizedContentView(QWidget* parent) : QWidget(parent) {}

bool CustomizedContentView::isCloseKey(int key, Qt::KeyboardModifiers modifiers) {
    return key == Qt::Key_W && modifiers.testFlag(Qt::ControlModifier) &&
           !modifiers.testFlag(Qt::ShiftModifier);
}

bool CustomizedContentView::event(QEvent* event) {
    // Accepting the ShortcutOverride makes Qt deliver the key as a normal KeyPress instead of
    // matching shortcuts; only that KeyPress closes the window.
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

void CustomizedContentView::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier; without this mask it would count as modified and
    // press nothing.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A focused button takes Enter as it takes Space; elsewhere the default one does.
            if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget()); pressable(focused)) {
                focused->click();
                return;
            }
            for (QPushButton* button : findChildren<QPushButton*>()) {
                if (button->isDefault() && pressable(button)) {
                    button->click();
                    return;
                }
            }
        } else if (event->key() == Qt::Key_Escape && pressable(escapeButton_)) {
            escapeButton_->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace orv
