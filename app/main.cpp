#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("korvan");
    QMainWindow window;
    window.setWindowTitle("korvan");
    window.resize(333, 269);
    window.show();
    return app.exec();
}
