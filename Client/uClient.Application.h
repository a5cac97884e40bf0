#pragma once
// The program's application object: an exception that leaves an event handler is shown to
// the user instead of ending the program.

#include <QApplication>

class TClientApplication : public QApplication
{
    Q_OBJECT
public:
    TClientApplication(int &AArgc, char **AArgv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};

// Shows the message of an exception that no handler caught.
void ShowUnhandledException(const QString &AMessage);
