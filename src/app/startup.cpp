#include "app/startup.h"

#include <QApplication>
#include <QTimer>

int runApplication(int argc, char *argv[], std::function<void()> afterStart)
{
    QApplication app(argc, argv);
    if (afterStart)
        QTimer::singleShot(0, &app, afterStart);
    return app.exec();
}
