/*
 * Gives each screen a translator, a holder for its actions and a way to run modally. ShowModal
 * blocks in a local event loop; a non-zero SetModalResult, closing the form or destroying it ends
 * that loop. The first show translates once more, to reach controls added after the base
 * constructor ran.
 */
#include "Shared.Base.Form.h"

#include "Shared.TranslationManager.h"
#include "uColor.h"
#include "uGeneral.Win.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPalette>
#include <QPointer>
#include <QShowEvent>

namespace {
constexpr int kModalResultCancel = 2;
}

TfrmBaseShared::TfrmBaseShared(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("frmBaseShared"));
    TervaneTranslator = new TIvTranslator(this);
    TervaneTranslator->setObjectName(QStringLiteral("TervaneTranslator"));
    alBase = new QObject(this);
    alBase->setObjectName(QStringLiteral("alBase"));
    resize(512, 350);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(palette);
    FSelectedPresetName.clear();
    SetDisplayDragImage(this);
}

TfrmBaseShared::~TfrmBaseShared()
{
    // A form freed while its modal loop runs must not leave the loop waiting.
    if (FModalLoop)
        FModalLoop->exit(kModalResultCancel);
}

int TfrmBaseShared::GetHelpId()
{
    return -1;
}

void TfrmBaseShared::RefreshData()
{
}

void TfrmBaseShared::ApplyPreset(TPresetData *APreset)
{
    if (APreset)
        FSelectedPresetName = APreset->Name;
}

int TfrmBaseShared::ShowModal()
{
    if (FModalLoop)
        return 0;
    FModalResult = 0;
    setWindowFlag(Qt::Dialog, true);
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    FModalLoop = &loop;
    QPointer<TfrmBaseShared> guard(this);
    // A result set while show() ran came before SetModalResult could see the loop, so nothing
    // would end the wait.
    if (FModalResult == 0)
        loop.exec();
    // The form was destroyed during the loop, so its members may no longer be touched.
    if (!guard)
        return kModalResultCancel;
    FModalLoop = nullptr;
    hide();
    return FModalResult;
}

void TfrmBaseShared::SetModalResult(int Value)
{
    FModalResult = Value;
    if (Value != 0 && FModalLoop)
        FModalLoop->exit(Value);
}

void TfrmBaseShared::showEvent(QShowEvent *AEvent)
{
    // Controls made by the screen's own constructor exist only now.
    if (!FFirstShown) {
        FFirstShown = true;
        SetDisplayDragImage(this);
        TervaneTranslator->Translate();
    }
    QWidget::showEvent(AEvent);
}

void TfrmBaseShared::closeEvent(QCloseEvent *AEvent)
{
    if (FModalLoop) {
        // A result already set, say 1, is kept; a close without one counts as cancel (2).
        if (FModalResult == 0)
            SetModalResult(kModalResultCancel);
        AEvent->accept();
        return;
    }
    QWidget::closeEvent(AEvent);
}
