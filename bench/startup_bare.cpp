// A bare Qt Widgets program, the start-up benchmark's second anchor: a window that reports
// its first paint (as the start-up benchmark's children do) and ends.

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class TBareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QMetaObject::invokeMethod(qApp, [] {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }, Qt::QueuedConnection);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TBareWindow window;
    window.resize(1024, 768);
    window.show();
    return application.exec();
}
