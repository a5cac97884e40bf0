#include "fClient.BaseEdit.h"

#include "Shared.TranslationManager.h"
#include "cxtvnEditors.h"
#include "uGeneral.h"
#include "tvnWindowFit.h"
#include "uMessagePresenter.h"
#include "uClient.SaveInFlight.h"

#include "ui_fClient_BaseEdit.h"

namespace {
constexpr char ModalResultProperty[] = "ModalResult";
}

TfrmBaseEdit::TfrmBaseEdit(QWidget *AParent) : QDialog(AParent), ui(std::make_unique<Ui::TfrmBaseEdit>())
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    btnCancel = ui->btnCancel;
    btnSave = ui->btnSave;
    pcBase = ui->pcBase;
    SetButtonModalResult(btnCancel, mrCancel);
    SetButtonModalResult(btnSave, mrOk);
    connect(btnCancel, &QPushButton::clicked, this, [this] { ButtonClicked(btnCancel); });
    connect(btnSave, &QPushButton::clicked, this, [this] { ButtonClicked(btnSave); });
    // Save waits while an editor holds what it could not take, rather than saving another
    // value; Enter, which presses the default button, waits as well.
    InstallSaveGuard(btnSave);
    InstallEnterGuard(this);
    itTranslator = new TIvTranslator(this);
    itTranslator->setObjectName(QStringLiteral("itTranslator"));
    FTesterUI = FindCmdLineSwitch(QStringLiteral("testerui"));
}

TfrmBaseEdit::~TfrmBaseEdit() = default;

void TfrmBaseEdit::ReadSwitches(const QStringList &AParams)
{
    FTesterUI = FindCmdLineSwitch(QStringLiteral("testerui"), AParams);
}

QString TfrmBaseEdit::Translate(const QString &AText) const
{
    return TranslateText(AText);
}

int TfrmBaseEdit::ButtonModalResult(const QAbstractButton *AButton)
{
    return AButton ? AButton->property(ModalResultProperty).toInt() : mrNone;
}

void TfrmBaseEdit::SetButtonModalResult(QAbstractButton *AButton, int AModalResult)
{
    if (AButton)
        AButton->setProperty(ModalResultProperty, AModalResult);
}

void TfrmBaseEdit::ButtonClicked(QAbstractButton *AButton)
{
    const int result = ButtonModalResult(AButton);
    if (result != mrNone)
        done(result);
}

void TfrmBaseEdit::reject()
{
    // The running save's answer decides: saved, it closes the dialog; refused, the dialog
    // stays with its message and what was typed.
    if (SaveInFlight(this))
        return;
    if (!btnCancel->isHidden() && btnCancel->isEnabled())
        btnCancel->click();
    else
        done(mrCancel);
}

void TfrmBaseEdit::showEvent(QShowEvent *AEvent)
{
    // The derived dialog's pages exist only now.
    if (!FFirstShown) {
        FFirstShown = true;
        itTranslator->Translate();
        // A dialog larger than the screen (a small screen, a large scale) shrinks to it; its
        // pages scroll, and Save and Cancel stay in reach.
        const QSize room = AvailableClientSize(this);
        if (minimumWidth() > room.width() || minimumHeight() > room.height())
            setMinimumSize(minimumSize().boundedTo(room));   // a fixed size that is too large
        KeepFittedToScreen(this, ui->lytBase, pcBase);
    }
    QDialog::showEvent(AEvent);
}
