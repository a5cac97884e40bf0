/*
 * Implements what the tabbed screens have in common: the busy overlay, the question before unsaved
 * edits are lost, and the way a close request is handled. On a tab the close event is refused and
 * passed to the tab manager, while BeforeClose answers whether the tab may go. SetFormIsBusy keeps
 * the busy flag and the overlay in step, and closeEvent reads that flag. Derived screens take part
 * by overriding HasUnsavedChanges and the empty hooks.
 */
#include "fClient.Base.h"

#include "cxtvnPanel.h"
#include "fClient.Base.Main.h"
#include "uClient.SaveInFlight.h"
#include "uClient.TDIManager.h"
#include "Shared.TranslationManager.h"
#include "uColor.h"
#include "uGeneral.h"
#include "tvnGridView.h"
#include "uMessageDialog.h"
#include "uMessagePresenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPalette>
#include <QProgressBar>
#include <QResizeEvent>

#include <algorithm>

namespace {
// The bar's place on the overlay at design size; it follows the overlay's edges on all
// four sides, up to its largest size.
constexpr int kDesignWidth = 512;
constexpr int kDesignHeight = 350;
constexpr int kBarLeft = 19;
constexpr int kBarTop = 66;
constexpr int kBarWidth = 216;
constexpr int kBarHeight = 21;
constexpr int kBarMaxWidth = 400;
constexpr int kBarMaxHeight = 60;
} // namespace

TInitializeData TInitializeData::Create(int)
{
    TInitializeData result;
    result.ExtraInfo = 0;
    return result;
}

TfrmClientBase::TfrmClientBase(QWidget *AParent) : TfrmBaseShared(AParent)
{
    setObjectName(QStringLiteral("frmClientBase"));
    setAttribute(Qt::WA_StyledBackground, true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clGray));
    setPalette(palette);
    setAutoFillBackground(true);

    // resizeEvent uses the overlay and its bar without a null test, so both must exist before the
    // first resize event. The bar is a child of the overlay, so showing or hiding the overlay
    // covers both.
    pnlBusy = new TcxtvnPanel(this);
    pnlBusy->setObjectName(QStringLiteral("pnlBusy"));
    pnlBusy->SetTransparent(true);
    pnlBusy->setFrameShape(QFrame::NoFrame);
    pnlBusy->setFocusPolicy(Qt::NoFocus);
    pnlBusy->setGeometry(0, 0, kDesignWidth, kDesignHeight);
    pnlBusy->hide();

    pbProgressOverall = new QProgressBar(pnlBusy);
    pbProgressOverall->setObjectName(QStringLiteral("pbProgressOverall"));
    pbProgressOverall->setGeometry(kBarLeft, kBarTop, kBarWidth, kBarHeight);
    pbProgressOverall->setMaximumSize(kBarMaxWidth, kBarMaxHeight);
    pbProgressOverall->setTextVisible(true);
    pbProgressOverall->setAlignment(Qt::AlignCenter);
    QPalette barPalette = pbProgressOverall->palette();
    barPalette.setColor(QPalette::Highlight, ToQColor(TColor(139)));
    barPalette.setColor(QPalette::Base, ToQColor(clGray));
    pbProgressOverall->setPalette(barPalette);
    pbProgressOverall->setRange(0, 100);
    pbProgressOverall->setValue(0);
    pbProgressOverall->setEnabled(false);
    // The overlay already has this size, so resizeEvent measures any growth of the screen from the
    // design size.
    resize(kDesignWidth, kDesignHeight);
}

TfrmClientBase::~TfrmClientBase() = default;

void TfrmClientBase::SetMenuAction(TtvnMMAction *Value)
{
    FMenuAction = Value;
}

void TfrmClientBase::SetSourceId(int Value)
{
    FSourceId = Value;
}

void TfrmClientBase::AfterCreate(bool &)
{
    ReadSwitches(CmdLineParams());
}

void TfrmClientBase::ReadSwitches(const QStringList &AParams)
{
    // Both flags are assigned on each call, so a list without a switch also clears an earlier
    // setting.
    FTestMode = FindCmdLineSwitch(QStringLiteral("testmode"), AParams);
    FTesterUI = FindCmdLineSwitch(QStringLiteral("testerui"), AParams);
}

void TfrmClientBase::AfterShow()
{
}

bool TfrmClientBase::BeforeClose()
{
    // The tab goes once the running save has been answered.
    if (SaveInFlight(this)) {
        CloseAfterSave(this);
        return false;
    }
    // Reached only while no save is running, so the question is not asked about edits that a save
    // is just taking.
    return MayLoseChanges(QStringLiteral("The changes have not been saved. Close and lose them?"));
}

bool TfrmClientBase::MaySwitchRecord()
{
    return MayLoseChanges(QStringLiteral("The changes have not been saved. Switch and lose them?"));
}

bool TfrmClientBase::MayLoseChanges(const QString &AQuestion)
{
    // This must come before HasUnsavedChanges. Text in an open cell editor is not in its cell yet,
    // and without the commit it could be lost without a question.
    for (TtvnGridView *grid : findChildren<TtvnGridView *>())
        grid->CommitEditor();
    if (!HasUnsavedChanges())
        return true;
    // The action is held by a guarded pointer. It is null when none was set or when it has been
    // destroyed, and the application's name then serves as caption.
    const QString caption = FMenuAction ? FMenuAction->Caption() : QCoreApplication::applicationName();
    // Only mrYes allows the loss; with every other result the screen or record stays.
    return ShowMessageDialog(Translate(caption), Translate(AQuestion), mtConfirmation, {mdbYes, mdbNo}, mdbNo, false, 460,
                             true)
           == mrYes;
}

void TfrmClientBase::InitializeForm()
{
}

void TfrmClientBase::InitializeData(const TInitializeData &)
{
}

void TfrmClientBase::FinalizeData(const TInitializeData &)
{
}

void TfrmClientBase::SetFormIsBusy(bool Value)
{
    FFormIsBusy = Value;
    if (!Value) {
        pnlBusy->hide();
        pbProgressOverall->setEnabled(false);
        // Leaving the range 0 to 0 ends the marquee.
        pbProgressOverall->setRange(0, 100);
        return;
    }
    // A screen may keep the overlay in a part of its own (it then covers only that part).
    pnlBusy->setGeometry(pnlBusy->parentWidget()->rect());
    pnlBusy->show();
    pnlBusy->raise();
    // The centre is taken from the size just given to the overlay. With an overlay of 512 x 350
    // and a bar of 216 x 21 the bar goes to 148, 165.
    const int left = pnlBusy->width() / 2 - pbProgressOverall->width() / 2;
    const int top = pnlBusy->height() / 2 - pbProgressOverall->height() / 2;
    pbProgressOverall->move(left, top);
    pbProgressOverall->setEnabled(true);
    // An empty range runs the marquee.
    pbProgressOverall->setRange(0, 0);
}

void TfrmClientBase::SetBusyText(const QString &Value)
{
    FBusyText = Value;
    pbProgressOverall->setFormat(Value);
    // repaint() draws at once, so the new text appears even when the caller keeps the GUI thread
    // working afterwards.
    pbProgressOverall->repaint();
}

void TfrmClientBase::resizeEvent(QResizeEvent *AEvent)
{
    TfrmBaseShared::resizeEvent(AEvent);
    // An overlay that was moved into a part of the screen does not follow the screen's size; it is
    // fitted to its parent at the next SetFormIsBusy(true).
    if (pnlBusy->parentWidget() != this)
        return;
    const QSize oldSize = pnlBusy->size();
    pnlBusy->setGeometry(rect());
    // Anchored on all four sides: the bar keeps its distances to the overlay's edges,
    // within its largest size.
    const int dw = pnlBusy->width() - oldSize.width();
    const int dh = pnlBusy->height() - oldSize.height();
    if (dw != 0 || dh != 0) {
        const QRect bar = pbProgressOverall->geometry();
        // If the overlay grows from 512 to 612, a bar of 216 becomes 316. A growth of 300 would
        // give 516, which is held at 400.
        pbProgressOverall->resize(std::clamp(bar.width() + dw, 0, kBarMaxWidth),
                                  std::clamp(bar.height() + dh, 0, kBarMaxHeight));
    }
}

IClientMainForm *TfrmClientBase::MainForm()
{
    // IClientMainForm is a plain C++ interface, so dynamic_cast is used rather than qobject_cast.
    // A missing main form and one without the interface both give null.
    auto *mainForm = dynamic_cast<IClientMainForm *>(ApplicationMainForm());
    if (!mainForm) {
        ShowMessageBox(QStringLiteral("fBase::Critical Error:\nUnable to locate MainForm Interface.\nApplication will close."),
                       Translate(QStringLiteral("Error")), mbxOK | mbxIconError);
        // The quit is queued, so the caller goes on running first and has to cope with the
        // nullptr.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return nullptr;
    }
    return mainForm;
}

QString TfrmClientBase::Translate(const QString &AText) const
{
    return TranslateText(AText);
}

void TfrmClientBase::closeEvent(QCloseEvent *AEvent)
{
    // Modal, or a window of its own: the ordinary close.
    if (IsShownModal() || isWindow()) {
        TfrmBaseShared::closeEvent(AEvent);
        return;
    }
    // As a tab the screen is not closed now: its tab goes once this request has been
    // handled. A busy screen stays.
    AEvent->ignore();
    if (FFormIsBusy)
        return;
    // Without a manager nothing further happens and the screen stays open.
    if (const auto manager = GetTDIManager())
        manager->CloseFormDeferred(this);
}
