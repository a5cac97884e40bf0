/*
 * Gives the main window its basic look and runs its two hooks from the event loop. The constructor
 * and showEvent post private events to the window itself, and event() turns them into the hook
 * calls. Because the creation event is delivered after construction, the virtual call reaches the
 * derived class. The main form is kept in a guarded pointer that becomes null when the window is
 * destroyed.
 */
#include "fClient.Base.Main.h"

#include "Shared.TranslationManager.h"
#include "uColor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QShowEvent>

namespace {
// The main window's own messages, posted so that the hooks run after the constructor and
// the show step have returned.
const QEvent::Type kAfterCreateEvent = QEvent::Type(QEvent::User + 2);
// The two types must differ from each other and from other user events sent to this window, since
// event() consumes them.
const QEvent::Type kAfterShowEvent = QEvent::Type(QEvent::User + 6);

QPointer<QWidget> &MainFormPointer()
{
    static QPointer<QWidget> mainForm;
    return mainForm;
}
} // namespace

QWidget *ApplicationMainForm()
{
    return MainFormPointer();
}

void SetApplicationMainForm(QWidget *AForm)
{
    MainFormPointer() = AForm;
}

TfrmBaseMain::TfrmBaseMain(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmBaseMain"));
    resize(635, 336);
    setMinimumSize(400, 250);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clGray));
    setPalette(palette);
    setAutoFillBackground(true);
    QFont font = this->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    IvTranslator = new TIvTranslator(this);
    IvTranslator->setObjectName(QStringLiteral("IvTranslator"));
    // A later window takes this place only when the pointer is null, for instance after the first
    // one was destroyed.
    if (!ApplicationMainForm())
        SetApplicationMainForm(this);
    QCoreApplication::postEvent(this, new QEvent(kAfterCreateEvent));
}

TfrmBaseMain::~TfrmBaseMain() = default;

QString TfrmBaseMain::Translate(const QString &AText) const
{
    return TranslateText(AText);
}

bool TfrmBaseMain::event(QEvent *AEvent)
{
    if (AEvent->type() == kAfterCreateEvent) {
        DoAfterCreate();
        return true;
    }
    if (AEvent->type() == kAfterShowEvent) {
        DoAfterShow();
        return true;
    }
    return QWidget::event(AEvent);
}

void TfrmBaseMain::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    // The derived window's controls exist only now.
    if (!FFirstShown) {
        FFirstShown = true;
        IvTranslator->Translate();
    }
    // Spontaneous show events come from the window system, as when a minimized window is restored,
    // and do not run the hook.
    if (!AEvent->spontaneous())
        QCoreApplication::postEvent(this, new QEvent(kAfterShowEvent));
}
