// Every screen and every dialog fits on the screen and shows its texts whole, on a small and a
// large screen at 100 % and 150 %. The screens come from the screen registry (opened through
// the menu commands that name them), the dialogs from the dialog launchers. Each combination
// of screen size and scale runs in a process of its own (the scale is fixed when the
// application starts).

#include "DemoServerTest.h"

#include "Shared.ClientMenuManager.h"
#include "Shared.ManagerContainer.h"
#include "Shared.TDIManager.h"
#include "cxtvnDateEdit.h"
#include "cxtvnEditors.h"
#include "cxtvnIntegerEdit.h"
#include "tvnBandedHeaderView.h"
#include "Shared.TranslationManager.h"
#include "fClient.Farms.h"
#include "fClient.Main.h"
#include "journey/Journey.h"
#include "uClient.MPR.Datasource.h"
#include "tvnActionMenu.h"
#include "tvnMenuActions.h"
#include "tvnMenuEditorEx.h"
#include "uClient.DialogLaunchers.h"
#include "uClient.MenuManager.h"
#include "uClient.Program.h"
#include "uClient.RegisterManagers.h"
#include "uClient.TDIManager.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QValidator>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QtMath>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr char CChildVariable[] = "KRD_SCREENFIT_CHILD";

// Clipped texts and other faults that belong to a screen's own form and are not mended yet, by "window/control"
// (a control without a name is known by its text). Remove an entry once its form is mended.
const QSet<QString> &KnownFaults()
{
    static const QSet<QString> faults{
        // The animal number sits left of the right-aligned numbers beside it.
        QStringLiteral("Animal/edtNumber"),
        QStringLiteral("Animal 1/edtNumber"),
    };
    return faults;
}

QString Plain(QString AText)
{
    // A single "&" marks the mnemonic and is not drawn; "&&" is one ampersand.
    AText.replace(QLatin1String("&&"), QString(QChar(0x1)));
    AText.remove(QLatin1Char('&'));
    AText.replace(QChar(0x1), QLatin1Char('&'));
    return AText;
}

int WidestLine(const QFontMetrics &AMetrics, const QString &AText)
{
    int widest = 0;
    for (const QString &line : AText.split(QLatin1Char('\n')))
        widest = std::max(widest, AMetrics.horizontalAdvance(line));
    return widest;
}

QString NameOf(QWidget *AWidget, const QString &AText)
{
    return AWidget->objectName().isEmpty() ? QStringLiteral("'%1'").arg(AText) : AWidget->objectName();
}

// The room a line edit gives its text: its contents without the frame, the text margins and
// the buttons inside it (a date editor's drop-down button, a clear button).
int LineEditTextRoom(const QLineEdit *AEdit)
{
    QStyleOptionFrame option;
    option.initFrom(AEdit);
    option.rect = AEdit->rect();
    option.lineWidth = AEdit->hasFrame() ? AEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, AEdit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect room = AEdit->style()->subElementRect(QStyle::SE_LineEditContents, &option, AEdit);
    room = room.marginsRemoved(AEdit->textMargins());
    for (QWidget *button : AEdit->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!button->isVisibleTo(AEdit))
            continue;
        if (button->geometry().center().x() > AEdit->width() / 2)
            room.setRight(std::min(room.right(), button->geometry().left() - 1));
        else
            room.setLeft(std::max(room.left(), button->geometry().right() + 1));
    }
    constexpr int CHorizontalMargin = 2;   // the line edit's own space beside its text
    return room.width() - 2 * CHorizontalMargin;
}

// An editor of a date, a time or a number, or a read-only value: what it shows must be read
// whole.
bool IsValueEditor(const QLineEdit *AEdit)
{
    return qobject_cast<const QAbstractSpinBox *>(AEdit->parentWidget()) ||
           qobject_cast<const TcxtvnDateEdit *>(AEdit) || qobject_cast<const TcxCurrencyEdit *>(AEdit) ||
           qobject_cast<const TcxtvnIntegerEdit *>(AEdit) || qobject_cast<const TcxMaskEdit *>(AEdit) ||
           AEdit->validator() || !AEdit->inputMask().isEmpty() || AEdit->isReadOnly();
}

// The layout that holds AWidget as one of its items (nullptr when none does).
QLayout *HoldingLayout(QWidget *AWidget)
{
    QWidget *parent = AWidget->parentWidget();
    if (!parent || !parent->layout())
        return nullptr;
    std::function<QLayout *(QLayout *)> find = [&](QLayout *ALayout) -> QLayout * {
        for (int i = 0; i < ALayout->count(); ++i) {
            QLayoutItem *item = ALayout->itemAt(i);
            if (item->widget() == AWidget)
                return ALayout;
            if (QLayout *inner = item->layout())
                if (QLayout *found = find(inner))
                    return found;
        }
        return nullptr;
    };
    return find(parent->layout());
}

// A date or a choice in a row of controls (not in a form's field column, whose fields share
// the column's width) that stretches far beyond its widest value: the row's free room belongs
// to a spacer, not to the editor.
void CheckTooWide(QWidget *AWidget, int AHave, int ANeed, const QString &AKey, const QString &AText,
                  QStringList &AFaults)
{
    constexpr int CTimes = 3;
    constexpr int CSlack = 200;
    if (ANeed <= 0 || AHave <= CTimes * ANeed || AHave - ANeed <= CSlack)
        return;
    if (!qobject_cast<QHBoxLayout *>(HoldingLayout(AWidget)))
        return;
    if (KnownFaults().contains(AKey))
        return;
    AFaults << QStringLiteral("%1 (%2) \"%3\": %4 px, far too wide for %5")
                   .arg(AKey, QLatin1String(AWidget->metaObject()->className()), AText)
                   .arg(AHave)
                   .arg(ANeed);
}

// An editor of a number: numbers line up at the right, in every editor of a screen alike.
bool IsNumberEditor(const QLineEdit *AEdit)
{
    const QValidator *validator = AEdit->validator();
    return qobject_cast<const TcxSpinEdit *>(AEdit->parentWidget()) || qobject_cast<const QSpinBox *>(AEdit->parentWidget()) ||
           qobject_cast<const QDoubleSpinBox *>(AEdit->parentWidget()) || qobject_cast<const TcxtvnIntegerEdit *>(AEdit) ||
           qobject_cast<const TcxCurrencyEdit *>(AEdit) || qobject_cast<const TcxNumberValidator *>(validator) ||
           qobject_cast<const QIntValidator *>(validator) || qobject_cast<const QDoubleValidator *>(validator);
}

// The controls of AWindow (below ARoot) whose text is wider than the room they give it.
void CheckTexts(QWidget *AWindow, QWidget *ARoot, const QString &AWindowName, QStringList &AFaults)
{
    const auto fault = [&](QWidget *w, const QString &AText, int AHave, int ANeed) {
        const QString key = AWindowName + QLatin1Char('/') + NameOf(w, AText);
        if (KnownFaults().contains(key))
            return;
        AFaults << QStringLiteral("%1 (%2) \"%3\": %4 px for %5").arg(key, QLatin1String(w->metaObject()->className()),
                                                                  AText).arg(AHave).arg(ANeed);
    };
    for (QWidget *w : ARoot->findChildren<QWidget *>()) {
        if (w->window() != AWindow || !w->isVisibleTo(AWindow) || w->width() <= 0)
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->wordWrap() || !label->pixmap().isNull() ||
                (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(text)))
                continue;
            const QString shown = label->buddy() || label->textFormat() != Qt::PlainText ? Plain(text) : text;
            const int need = WidestLine(fm, shown) + 2 * label->margin() + std::max(0, label->indent());
            if (label->contentsRect().width() < need)
                fault(w, shown, label->contentsRect().width(), need);
        } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
            if (!box->text().isEmpty() && box->width() < box->minimumSizeHint().width())
                fault(w, Plain(box->text()), box->width(), box->minimumSizeHint().width());
        } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            if (!radio->text().isEmpty() && radio->width() < radio->minimumSizeHint().width())
                fault(w, Plain(radio->text()), radio->width(), radio->minimumSizeHint().width());
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            const QString text = Plain(button->text());
            if (text.isEmpty())
                continue;
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            const int need = WidestLine(fm, text) + icon + 8;
            if (button->width() < need)
                fault(w, text, button->width(), need);
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QString title = Plain(group->title());
            if (title.isEmpty())
                continue;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | (group->isCheckable() ? QStyle::SC_GroupBoxCheckBox
                                                                                    : QStyle::SC_None);
            option.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
            const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, group);
            QFont titleFont = group->font();
            const int need = QFontMetrics(titleFont).horizontalAdvance(title);
            const int have = std::min(label.width(), group->width() - std::max(0, label.left()));
            if (have < need)
                fault(w, title, have, need);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Its shown text and, in the open list, its longest item.
            auto *checks = qobject_cast<TcxCheckComboBox *>(combo);
            QString widest = checks ? checks->CheckedText() : combo->currentText();
            // Measured as the combo box measures its items.
            int widestWidth = fm.boundingRect(widest).width();
            for (int i = 0; i < combo->count(); ++i) {
                const int width = fm.boundingRect(combo->itemText(i)).width() +
                                  (combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4);
                if (width > widestWidth) {
                    widest = combo->itemText(i);
                    widestWidth = width;
                }
            }
            if (widest.isEmpty())
                continue;
            const int need = ComboWidthFor(combo, widestWidth);
            if (combo->width() < need)
                fault(w, widest, combo->width(), need);
            CheckTooWide(combo, combo->width(), need, AWindowName + QLatin1Char('/') + NameOf(w, widest), widest,
                         AFaults);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (IsNumberEditor(edit) && !(edit->alignment() & Qt::AlignRight)) {
                QWidget *owner = qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) ? edit->parentWidget() : edit;
                const QString key = AWindowName + QLatin1Char('/') + NameOf(owner, edit->displayText());
                if (!KnownFaults().contains(key))
                    AFaults << QStringLiteral("%1 (%2) \"%3\": a number not aligned to the right like the others")
                                   .arg(key, QLatin1String(owner->metaObject()->className()), edit->displayText());
            }
            if (!IsValueEditor(edit) || edit->displayText().isEmpty())
                continue;
            QWidget *owner = qobject_cast<QAbstractSpinBox *>(edit->parentWidget()) ? edit->parentWidget() : edit;
            const int need = fm.horizontalAdvance(edit->displayText()) + 1;   // and the cursor
            const int have = LineEditTextRoom(edit);
            if (have < need)
                fault(owner, edit->displayText(), have, need);
            if (qobject_cast<TcxtvnDateEdit *>(edit))
                CheckTooWide(edit, have, need, AWindowName + QLatin1Char('/') + NameOf(owner, edit->displayText()),
                             edit->displayText(), AFaults);
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const int need = WidestLine(header->fontMetrics(), text) + margin;
                if (header->sectionSize(i) < need)
                    fault(w, QStringLiteral("column %1 %2").arg(i).arg(text), header->sectionSize(i), need);
            }
            // A band's caption over the columns it spans.
            auto *banded = qobject_cast<TtvnBandedHeaderView *>(header);
            if (!banded || banded->BandRowHeight() == 0)
                continue;
            for (const QString &band : banded->Bands()) {
                const QRect rect = banded->BandRect(band);
                const QString caption = banded->BandCaption(band);
                if (rect.isEmpty() || caption.isEmpty())
                    continue;
                const int need = WidestLine(header->fontMetrics(), caption) + margin;
                if (rect.width() < need)
                    fault(w, QStringLiteral("band %1").arg(caption), rect.width(), need);
            }
        }
    }
}

void CheckFrame(QWidget *AWindow, const QString &AWindowName, QStringList &AFaults)
{
    const QRect area = AWindow->screen()->availableGeometry();
    const QRect frame = AWindow->frameGeometry();
    if (!area.contains(frame))
        AFaults << QStringLiteral("%1: the frame %2,%3 %4x%5 leaves the screen's %6x%7")
                       .arg(AWindowName)
                       .arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())
                       .arg(area.width())
                       .arg(area.height());
}

// A window that fits the screen shows its content without sideways scrolling: a shown
// horizontal scroll bar of its own scroll area (a dialog's pages, a screen in the tabbed area)
// means a row of it is wider than the screen gives. Lists and editors scroll on their own.
void CheckScrolling(QWidget *AWindow, const QString &AWindowName, QStringList &AFaults)
{
    QTest::qWait(50);   // the window lays itself out again (and shows or hides its scroll bars)
    for (QScrollArea *area : AWindow->findChildren<QScrollArea *>()) {
        if (area->window() != AWindow || !area->isVisibleTo(AWindow) || !area->horizontalScrollBar()->isVisibleTo(AWindow))
            continue;
        const int need = area->widget() ? area->widget()->minimumSizeHint().expandedTo(area->widget()->minimumSize()).width() : 0;
        AFaults << QStringLiteral("%1/%2: scrolls sideways, %3 px for %4").arg(AWindowName, area->objectName())
                       .arg(area->viewport()->width()).arg(need);
    }
    for (QScrollBar *bar : AWindow->findChildren<QScrollBar *>(QStringLiteral("TDIHorizontalScrollBar")))
        if (bar->isVisibleTo(AWindow))
            AFaults << QStringLiteral("%1: the screen scrolls sideways, %2 px more than the window has")
                           .arg(AWindowName).arg(bar->maximum());
}

// Nested page controls: an inner row of tabs must not repeat the caption of the tab it sits on
// (two rows that both read "General").
void CheckTabCaptions(QWidget *AWindow, const QString &AWindowName, QStringList &AFaults)
{
    for (QTabWidget *outer : AWindow->findChildren<QTabWidget *>()) {
        if (outer->window() != AWindow || !outer->isVisibleTo(AWindow) || !outer->tabBar()->isVisibleTo(AWindow) ||
            !outer->currentWidget())
            continue;
        const QString caption = Plain(outer->tabText(outer->currentIndex()));
        QList<QTabWidget *> inner = outer->currentWidget()->findChildren<QTabWidget *>();
        if (auto *self = qobject_cast<QTabWidget *>(outer->currentWidget()))
            inner.prepend(self);
        for (QTabWidget *tabs : inner) {
            if (!tabs->isVisibleTo(AWindow) || !tabs->tabBar()->isVisibleTo(AWindow))
                continue;
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i) && Plain(tabs->tabText(i)) == caption)
                    AFaults << QStringLiteral("%1/%2: the tab \"%3\" repeats the caption of the tab it is on")
                                   .arg(AWindowName, tabs->objectName(), caption);
        }
    }
}

void Screenshot(QWidget *AWindow, const QString &AName)
{
    const QString dir = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString config = qEnvironmentVariable("KRD_SCREENFIT_NAME");
    AWindow->grab().save(QDir(dir).filePath(QStringLiteral("fit-%1-%2.png").arg(config, AName)));
}

// The page containers of a form (tab widgets and stacked pages, not a library control's own).
QList<QWidget *> PageContainers(QWidget *ARoot)
{
    QList<QWidget *> containers;
    // A form whose root is a tab widget becomes a page of its dialog's own tabs.
    for (QWidget *w : QList<QWidget *>{ARoot} + ARoot->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QTabWidget *>(w) || (qobject_cast<QStackedWidget *>(w) && !qobject_cast<QTabWidget *>(w->parentWidget())))
            containers << w;
    }
    return containers;
}

// The nearest page container between AWidget and ARoot (nullptr when there is none).
QWidget *OuterContainer(QWidget *AWidget, QWidget *ARoot)
{
    QWidget *outer = nullptr;
    if (AWidget == ARoot)
        return outer;
    for (QWidget *p = AWidget->parentWidget(); p && p != ARoot; p = p->parentWidget())
        if (qobject_cast<QTabWidget *>(p) || qobject_cast<QStackedWidget *>(p))
            outer = p;
    return outer;
}

// Checks every page that is not shown now (the shown ones are checked by the caller), page
// by page as a user would open it, and leaves each container on the page it was on.
void CheckHiddenPages(QWidget *AWindow, QWidget *ARoot, const QString &AWindowName, QStringList &AFaults,
                      const std::function<void(const QString &)> &AScreenshot)
{
    for (QWidget *container : PageContainers(ARoot)) {
        if (OuterContainer(container, ARoot) || !container->isVisibleTo(AWindow))
            continue;   // a nested one is reached from its own page
        auto *tabs = qobject_cast<QTabWidget *>(container);
        auto *stack = tabs ? nullptr : qobject_cast<QStackedWidget *>(container);
        const int count = tabs ? tabs->count() : stack->count();
        const int shown = tabs ? tabs->currentIndex() : stack->currentIndex();
        for (int i = 0; i < count; ++i) {
            QWidget *page = tabs ? tabs->widget(i) : stack->widget(i);
            if (i != shown) {
                if (tabs && (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)))
                    continue;
                tabs ? tabs->setCurrentIndex(i) : stack->setCurrentIndex(i);
                QTest::qWait(400);   // a page may load its list when it shows
                const QString name = AWindowName + QLatin1Char('.') + page->objectName();
                CheckTexts(AWindow, page, name, AFaults);
                CheckScrolling(AWindow, name, AFaults);
                CheckTabCaptions(AWindow, name, AFaults);
                AScreenshot(page->objectName());
            }
            CheckHiddenPages(AWindow, page, AWindowName + QLatin1Char('.') + page->objectName(), AFaults, AScreenshot);
        }
        tabs ? tabs->setCurrentIndex(shown) : stack->setCurrentIndex(shown);
        QTest::qWait(100);
    }
}

class ScreenFitChild : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(CChildVariable))
            GTEST_SKIP() << "runs in a process of its own, started by ScreenFit";
        TDemoServerTest::SetUp();
        RegisterClientUnits();
        LoadLanguage();
        CreateManagerContainer();
        RegisterManagers(*GetManagerContainer());
    }
    void TearDown() override
    {
        if (!qEnvironmentVariableIsSet(CChildVariable))
            return;
        FWindow.reset();
        TTranslationManager::ReleaseInstance();
        TDemoServerTest::TearDown();
    }

    // The main window as the program starts it, logged in as the administrator; not shown yet.
    bool StartMainWindow()
    {
        const QStringList arguments{QStringLiteral("/server:") + ServerText(), QStringLiteral("/username:admin"),
                                    QStringLiteral("/password:admin"), QStringLiteral("/autologin"), QStringLiteral("/ns")};
        FWindow = std::make_unique<TfrmClientMain>(arguments);
        return !FWindow->StartFailed();
    }

    static void LoadLanguage()
    {
        if (QFile::exists(QStringLiteral(KRD_LANGUAGE_FILE)) && qEnvironmentVariableIsSet("KRD_SCREENFIT_LANGUAGE"))
            TTranslationManager::Instance()->LoadDictionary(QStringLiteral(KRD_LANGUAGE_FILE),
                                                            qEnvironmentVariableIntValue("KRD_SCREENFIT_LANGUAGE"));
    }

    // Runs AOpen (which shows a modal window and returns when it is closed); the window is
    // checked once its data had time to arrive, then cancelled.
    void CheckModal(const QString &AName, const std::function<void()> &AOpen)
    {
        bool seen = false;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || ++ticks < 8)
                return;
            timer.stop();
            seen = true;
            CheckFrame(modal, AName, FFaults);
            CheckTexts(modal, modal, AName, FFaults);
            CheckScrolling(modal, AName, FFaults);
            CheckTabCaptions(modal, AName, FFaults);
            Screenshot(modal, AName);
            CheckHiddenPages(modal, modal, AName, FFaults,
                             [&](const QString &APage) { Screenshot(modal, AName + QLatin1Char('.') + APage); });
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
        });
        timer.start();
        AOpen();
        timer.stop();
        if (!seen)
            FNotes << AName + QStringLiteral(": did not open");
    }

    std::unique_ptr<TfrmClientMain> FWindow;
    QStringList FFaults;
    QStringList FNotes;
};

TEST_F(ScreenFitChild, EveryScreenAndDialog)
{
    ASSERT_TRUE(StartMainWindow());
    FWindow->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 20000));
    QTest::qWait(200);
    LoadLanguage();   // the login took the user's language; the screens below open in this one
    CheckFrame(FWindow.get(), QStringLiteral("main window"), FFaults);

    QList<TtvnMMAction *> actions;
    for (int id = 0; id < 1000; ++id) {
        TtvnMMAction *action = nullptr;
        if (GetMenuManager()->FindAction(id, action) && action)
            actions << action;
    }
    const QStringList screens = RegisteredFormClasses();
    ASSERT_FALSE(screens.isEmpty());
    for (const QString &screenClass : screens) {
        SCOPED_TRACE(screenClass.toStdString());
        TtvnMMAction *action = nullptr;
        for (TtvnMMAction *a : actions)
            if (a->ClassFormName() == screenClass) {
                action = a;
                break;
            }
        if (!action) {
            FNotes << screenClass + QStringLiteral(": no menu command names it");
            continue;
        }
        QWidget *screen = nullptr;
        if (action->Modal()) {
            CheckModal(screenClass, [&] { GetTDIManager()->ExecuteForm(action, false); });
            continue;
        }
        screen = GetTDIManager()->OpenForm(action, false);
        if (!screen)
            screen = GetTDIManager()->FindFormByClassName(screenClass, true);
        ASSERT_TRUE(screen) << screenClass.toStdString();
        QTest::qWait(600);   // its lists arrive
        CheckFrame(FWindow.get(), screenClass, FFaults);
        CheckTexts(FWindow.get(), screen, screenClass, FFaults);
        CheckScrolling(FWindow.get(), screenClass, FFaults);
        CheckTabCaptions(FWindow.get(), screenClass, FFaults);
        Screenshot(FWindow.get(), screenClass);
        CheckHiddenPages(FWindow.get(), screen, screenClass, FFaults, [&](const QString &APage) {
            Screenshot(FWindow.get(), screenClass + QLatin1Char('.') + APage);
        });
    }

    TDialogSweepRecords records;
    records.FarmID = 1;
    records.MPRID = 1;
    records.SamplerID = 1;
    records.UserID = 1;
    records.GroupID = 1;
    const QList<TDialogLauncherEntry> dialogs = DialogLauncherEntries();
    ASSERT_FALSE(dialogs.isEmpty());
    for (const TDialogLauncherEntry &dialog : dialogs) {
        TDialogSweepRecords opened = records;
        CheckModal(dialog.Name, [&] { dialog.Open(opened); });
        if (dialog.Name == QLatin1String("Animal")) {
            opened.AnimalID = 1;   // an existing animal shows the lactation pages too
            CheckModal(dialog.Name + QStringLiteral(" 1"), [&] { dialog.Open(opened); });
        }
    }

    for (const QString &note : std::as_const(FNotes))
        std::cout << "note: " << note.toStdString() << std::endl;
    for (const QString &fault : std::as_const(FFaults))
        std::cout << "FAULT: " << fault.toStdString() << std::endl;
    EXPECT_TRUE(FFaults.isEmpty()) << FFaults.size() << " windows or texts do not fit";
}

TEST_F(ScreenFitChild, TheMainWindowShownMaximizedHasANormalSizeThatFits)
{
    ASSERT_TRUE(StartMainWindow());
    FWindow->showMaximized();   // as the program shows it
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 20000));
    QTest::qWait(200);
    const QRect area = FWindow->screen()->availableGeometry();
    const QRect normal = FWindow->normalGeometry();
    EXPECT_LE(normal.width(), area.width()) << normal.width() << "x" << normal.height();
    EXPECT_LE(normal.height(), area.height()) << normal.width() << "x" << normal.height();
    // The window's own size where it fits.
    EXPECT_GE(normal.width(), std::min(area.width(), 1008) * 9 / 10);
    EXPECT_GE(normal.height(), std::min(area.height(), 729) * 9 / 10);
}

} // namespace

namespace {

// Runs the child tests of AFilter in a process of its own on one screen of the size and scale.
void RunChild(int AWidth, int AHeight, const char *AScale, const QString &AFilter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("%1x%2@%3").arg(AWidth).arg(AHeight).arg(QLatin1String(AScale));
    SCOPED_TRACE(name.toStdString());
    const QString config = folder.filePath(name + QStringLiteral(".json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QJsonObject screen{{"name", "screen"}, {"x", 0}, {"y", 0}, {"width", AWidth}, {"height", AHeight},
                             {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
    file.write(QJsonDocument(QJsonObject{{"synchronousWindowSystemEvents", false},
                                         {"windowFrameMargins", true},
                                         {"screens", QJsonArray{screen}}})
                   .toJson());
    file.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(CChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("KRD_SCREENFIT_NAME"), name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(AScale));
    // Dutch texts are the longer ones (KRD_SCREENFIT_LANGUAGE=1033 for English screenshots).
    environment.insert(QStringLiteral("KRD_SCREENFIT_LANGUAGE"),
                       qEnvironmentVariable("KRD_SCREENFIT_LANGUAGE", QStringLiteral("1043")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + AFilter});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(600000);
    const QByteArray output = child.readAll();
    EXPECT_TRUE(finished);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    if (qEnvironmentVariableIsSet("KRD_SCREENFIT_VERBOSE"))
        std::cout << output.toStdString();
}

} // namespace

// Starts the sweep above for each screen and scale, each in a process of its own.
TEST(ScreenFit, EveryScreenAndDialogFitsOnSmallAndLargeScreensAt100And150Percent)
{
    if (qEnvironmentVariableIsSet(CChildVariable))
        GTEST_SKIP();
    struct Config { int Width; int Height; const char *Scale; };
    const Config configs[] = {{1366, 768, "1"}, {1366, 768, "1.5"}, {1600, 1000, "1"}, {1600, 1000, "1.5"}};
    for (const Config &c : configs)
        RunChild(c.Width, c.Height, c.Scale, QStringLiteral("ScreenFitChild.EveryScreenAndDialog"));
}

// The program shows its main window maximized; without a window manager (as the demo runs)
// nothing maximizes it, and it keeps its normal size.
TEST(ScreenFit, TheMainWindowShownMaximizedHasANormalSizeThatFitsAt150Percent)
{
    if (qEnvironmentVariableIsSet(CChildVariable))
        GTEST_SKIP();
    RunChild(1366, 768, "1.5", QStringLiteral("ScreenFitChild.TheMainWindowShownMaximizedHasANormalSizeThatFits"));
}

namespace {

// Where the pointer finds AWidget (or a part of it) at the centre of its rectangle.
bool ReachableAtItsCentre(QWidget *AWidget)
{
    QWidget *found = QApplication::widgetAt(AWidget->mapToGlobal(AWidget->rect().center()));
    return found && (found == AWidget || AWidget->isAncestorOf(found));
}

TEST_F(ScreenFitChild, TheFarmScreensSessionButtonsAreInSight)
{
    ASSERT_TRUE(StartMainWindow());
    FWindow->show();
    ASSERT_TRUE(QTest::qWaitFor([] { return GetTDIManager()->GetTabCount() == 1; }, 20000));
    // The whole screen, as the program's maximized window has it.
    const QRect frame = FWindow->frameGeometry();
    const QRect inner = FWindow->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    FWindow->setGeometry(FWindow->screen()->availableGeometry().marginsRemoved(margins));
    QTest::qWait(200);

    TtvnMMAction *action = nullptr;
    for (int id = 0; id < 1000 && !action; ++id) {
        TtvnMMAction *found = nullptr;
        if (GetMenuManager()->FindAction(id, found) && found && found->ClassFormName() == QLatin1String("TFrmClientFarms"))
            action = found;
    }
    ASSERT_NE(action, nullptr);
    auto *farms = qobject_cast<TFrmClientFarms *>(GetTDIManager()->OpenForm(action, false));
    ASSERT_NE(farms, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([farms] { return farms->CurrentID() > 0 && !farms->edtUBN->text().isEmpty(); }, 20000));
    QApplication::setActiveWindow(FWindow.get());

    // Twice: a visit to another page leaves them in sight.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Journey::ClickTab(farms->pgctrlMain, farms->tsMPR);
        ASSERT_TRUE(QTest::qWaitFor([farms] { return farms->MPRModel()->RowCount() > 0; }, 20000));
        QTest::qWait(300);
        Screenshot(FWindow.get(), QStringLiteral("TFrmClientFarms.tsMPR.round%1").arg(round));
        int checked = 0;
        for (QPushButton *button : farms->tsMPR->findChildren<QPushButton *>()) {
            if (!button->isVisibleTo(FWindow.get()))
                continue;
            ++checked;
            const QRect place(button->mapTo(FWindow.get(), QPoint(0, 0)), button->size());
            const QRect area(farms->parentWidget()->mapTo(FWindow.get(), QPoint(0, 0)), farms->parentWidget()->size());
            EXPECT_TRUE(area.contains(place)) << button->objectName().toStdString() << " lies out of sight";
            EXPECT_TRUE(ReachableAtItsCentre(button)) << button->objectName().toStdString() << " cannot be clicked";
        }
        EXPECT_GE(checked, 5);
        Journey::ClickTab(farms->pgctrlMain, farms->tsFarmData);
        QTest::qWait(300);
    }
}

} // namespace

// A small screen at a large scale: the farm screen's session page keeps its buttons in sight.
TEST(ScreenFit, TheFarmScreensSessionButtonsAreInSightAt150PercentOn1366x768)
{
    if (qEnvironmentVariableIsSet(CChildVariable))
        GTEST_SKIP();
    RunChild(1366, 768, "1.5", QStringLiteral("ScreenFitChild.TheFarmScreensSessionButtonsAreInSight"));
}
