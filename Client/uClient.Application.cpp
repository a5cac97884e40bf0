/*
 * Wraps Qt's event delivery so that an Exception or std::exception from a handler ends in an error
 * box and the event loop goes on.
 */
#include "uClient.Application.h"

#include "uExceptions.h"
#include "uMessagePresenter.h"

TClientApplication::TClientApplication(int &AArgc, char **AArgv)
    : QApplication(AArgc, AArgv)
{
}

bool TClientApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const Exception &E) {
        ShowUnhandledException(E.Message());
    } catch (const std::exception &E) {
        ShowUnhandledException(QString::fromUtf8(E.what()));
    }
    // After an exception the event counts as not handled.
    return false;
}

void ShowUnhandledException(const QString &AMessage)
{
    ShowMessageBox(AMessage, QCoreApplication::applicationName(), mbxOK | mbxIconError);
}
