// What the updater's start-up is measured against: a Qt Widgets window with one label.

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label("A bare window");
    label.show();
    return application.exec();
}
