#include "uMessagePresenter.h"

#include "uMessageDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The on-screen presenter: real modal windows.
class TScreenMessagePresenter final : public IMessagePresenter
{
public:
    int MessageDialog(const TMessageDialogRequest &ARequest) override { return ExecuteMessageDialog(ARequest); }

    void ShowMessage(const QString &AText) override
    {
        QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), AText, QMessageBox::Ok);
        box.exec();
    }

    int ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags) override
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (AFlags & 0xF0) {
        case mbxIconError: icon = QMessageBox::Critical; break;
        case mbxIconQuestion: icon = QMessageBox::Question; break;
        case mbxIconWarning: icon = QMessageBox::Warning; break;
        case mbxIconInformation: icon = QMessageBox::Information; break;
        default: break;
        }
        struct TButton { QMessageBox::StandardButton Button; int Id; };
        QList<TButton> buttons;
        switch (AFlags & 0x0F) {
        case mbxOKCancel: buttons = {{QMessageBox::Ok, idOK}, {QMessageBox::Cancel, idCancel}}; break;
        case mbxAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, idAbort}, {QMessageBox::Retry, idRetry}, {QMessageBox::Ignore, idIgnore}};
            break;
        case mbxYesNoCancel:
            buttons = {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}, {QMessageBox::Cancel, idCancel}};
            break;
        case mbxYesNo: buttons = {{QMessageBox::Yes, idYes}, {QMessageBox::No, idNo}}; break;
        case mbxRetryCancel: buttons = {{QMessageBox::Retry, idRetry}, {QMessageBox::Cancel, idCancel}}; break;
        default: buttons = {{QMessageBox::Ok, idOK}}; break;
        }
        QMessageBox box(icon, ACaption, AText);
        for (const TButton &b : buttons)
            box.addButton(b.Button);
        const int defaultIndex = (AFlags & mbxDefButton3) ? 2 : (AFlags & mbxDefButton2) ? 1 : 0;
        if (defaultIndex < buttons.size())
            box.setDefaultButton(buttons[defaultIndex].Button);
        const auto clicked = QMessageBox::StandardButton(box.exec());
        for (const TButton &b : buttons)
            if (b.Button == clicked)
                return b.Id;
        return idCancel;
    }

    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override
    {
        bool ok = false;
        const QString value = QInputDialog::getText(nullptr, ACaption, APrompt, QLineEdit::Normal, AValue, &ok);
        if (ok)
            AValue = value;
        return ok;
    }

    bool ChooseFile(const TFileDialogRequest &ARequest, QString &AFileName) override
    {
        QFileDialog dialog(ARequest.Owner);
        if (!ARequest.Title.isEmpty())
            dialog.setWindowTitle(ARequest.Title);
        const bool save = ARequest.Kind == fdkSave;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QStringList filters = FileDialogNameFilters(ARequest.Filter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        dialog.setDefaultSuffix(ARequest.DefaultExt);
        if (!ARequest.FileName.isEmpty()) {
            const QFileInfo offered(ARequest.FileName);
            if (ARequest.FileName.contains(QLatin1Char('/')) || ARequest.FileName.contains(QLatin1Char('\\')))
                dialog.setDirectory(offered.absolutePath());
            dialog.selectFile(offered.fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        AFileName = dialog.selectedFiles().constFirst();
        if (save)
            AFileName = AddDefaultExtension(AFileName, ARequest.DefaultExt);
        return true;
    }
};

std::shared_ptr<IMessagePresenter> &Installed()
{
    static std::shared_ptr<IMessagePresenter> presenter;
    return presenter;
}

} // namespace

IMessagePresenter &MessagePresenter()
{
    static TScreenMessagePresenter screen;
    if (const auto &p = Installed())
        return *p;
    return screen;
}

std::shared_ptr<IMessagePresenter> SetMessagePresenter(std::shared_ptr<IMessagePresenter> APresenter)
{
    std::shared_ptr<IMessagePresenter> former = std::move(Installed());
    Installed() = std::move(APresenter);
    return former;
}

void ShowMessage(const QString &AText)
{
    MessagePresenter().ShowMessage(AText);
}

int ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags)
{
    return MessagePresenter().ShowMessageBox(AText, ACaption, AFlags);
}

bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    return MessagePresenter().InputQuery(ACaption, APrompt, AValue);
}

QString InputBox(const QString &ACaption, const QString &APrompt, const QString &ADefault)
{
    QString value = ADefault;
    if (!InputQuery(ACaption, APrompt, value))
        return ADefault;
    return value;
}

bool ChooseFile(const TFileDialogRequest &ARequest, QString &AFileName)
{
    return MessagePresenter().ChooseFile(ARequest, AFileName);
}

void ShowNote(QWidget *AControl, const QString &AText)
{
    MessagePresenter().ShowNote(AControl, AText);
}

namespace {

QRect GlobalRect(const QWidget *AWidget)
{
    return QRect(AWidget->mapToGlobal(QPoint(0, 0)), AWidget->size());
}

// What of AWindow the note keeps off, as far as it shows: the enabled controls a user clicks
// or types into (of a grid its cells), and with AButtons also the buttons and tabs. AControl, what holds
// it and the grid holding it (a cell's editor) are left out: the note stands over the cells
// beside the one it speaks of rather than far away from it.
QList<QRect> EditorRects(QWidget *AWindow, QWidget *AControl, QWidget *ANote, bool AButtons)
{
    QList<QRect> rects;
    for (QWidget *widget : AWindow->findChildren<QWidget *>()) {
        const bool tabs = qobject_cast<QTabBar *>(widget) != nullptr;
        if (widget == ANote || widget == AControl || widget->window() != AWindow || !widget->isVisible()
            || !widget->isEnabled() || !(tabs ? AButtons : (widget->focusPolicy() & Qt::ClickFocus) != 0)
            || widget->isAncestorOf(AControl) || AControl->isAncestorOf(widget) || qobject_cast<QScrollArea *>(widget))
            continue;
        if (!AButtons && qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QCheckBox *>(widget)
            && !qobject_cast<QRadioButton *>(widget))
            continue;
        QWidget *part = widget;
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            part = view->viewport();
        const QRect visible = part->visibleRegion().boundingRect();
        if (!visible.isEmpty())
            rects << visible.translated(part->mapToGlobal(QPoint(0, 0)));
    }
    return rects;
}

// The control the keys go to after AControl with Tab (after the grid holding a cell's editor).
QWidget *NextEditor(QWidget *AControl)
{
    QWidget *from = AControl;
    for (QWidget *p = AControl->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QAbstractItemView *>(p) || p->focusProxy() == from)
            from = p;
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() != from->window() || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)
            || w->focusProxy() || from->isAncestorOf(w) || qobject_cast<QTabBar *>(w))
            continue;
        if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w))
            continue;
        return w;
    }
    return nullptr;
}

// How far APlace lies from AControl (0: touching it), the places below it counted nearer.
qint64 Distance(const QRect &APlace, const QRect &AControl)
{
    const qint64 dx = std::max({0, AControl.left() - APlace.right() - 1, APlace.left() - AControl.right() - 1});
    const qint64 dy = std::max({0, AControl.top() - APlace.bottom() - 1, APlace.top() - AControl.bottom() - 1});
    const qint64 below = APlace.top() > AControl.bottom() ? 0 : 1;
    return (dx * dx + dy * dy) * 4 + below * 2 + (APlace.left() == AControl.left() ? 0 : 1);
}

// The sizes the note may take, widest first: its text on one line (at most about sixty
// characters wide), then wrapped to more lines, never narrower than about fifteen characters,
// so it still reads.
QList<QSize> NoteSizes(QLabel *ANote, int AWidest)
{
    const QFontMetrics metrics = ANote->fontMetrics();
    const int frame = ANote->frameWidth() + ANote->margin();
    const int extra = 2 * frame;
    const int natural = metrics.horizontalAdvance(ANote->text());
    const int narrowest = std::min(natural, metrics.averageCharWidth() * 15);
    QList<QSize> sizes;
    for (int lines = 1, room = natural; lines <= 8 && (lines == 1 || room > narrowest); ++lines) {
        room = std::min(AWidest - extra, std::max(narrowest, (natural + lines - 1) / lines));
        if (room <= 0)
            break;
        const QRect text = lines == 1 && natural <= room
                               ? QRect(QPoint(0, 0), metrics.size(0, ANote->text()))
                               : metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, ANote->text());
        const QSize size(std::max(text.width(), room) + extra, text.height() + extra);
        if (sizes.isEmpty() || size.width() < sizes.last().width())
            sizes << size;
    }
    return sizes;
}

// The note beside the control, on its screen, its text wrapped to the room there is, over no
// other editor of the window where there is such a place: inside the window first, else beyond
// its edge. Where there is none it lies over what it must, but never over the control, the
// control the keys go to now nor the one they go to next.
void PlaceNote(QLabel *ANote, QWidget *AControl)
{
    const QRect control = GlobalRect(AControl);
    QWidget *window = AControl->window();
    const QRect windowRect = GlobalRect(window);
    QRect screen = windowRect;
    if (const QScreen *s = window->screen())
        screen = s->availableGeometry();
    const QRect inside = windowRect & screen;
    const int widest = std::min(screen.width(), ANote->fontMetrics().averageCharWidth() * 60);
    const QList<QSize> sizes = NoteSizes(ANote, widest);
    if (sizes.isEmpty())
        return;

    // A date is read when it is left: the note then speaks of the field left, and must not hide
    // the one the keys are in now.
    QList<QRect> kept{control};
    if (QWidget *focused = QApplication::focusWidget(); focused && focused != AControl && focused->window() == window)
        kept << GlobalRect(focused);
    const QList<QRect> editors = EditorRects(window, AControl, ANote, false);
    const QList<QRect> buttons = EditorRects(window, AControl, ANote, true);
    const auto clear = [](const QRect &APlace, const QList<QRect> &ATaken) {
        return std::none_of(ATaken.cbegin(), ATaken.cend(), [&](const QRect &T) { return APlace.intersects(T); });
    };
    // The places worth trying for a note of ASize: beside the control, and against the edges
    // of what it keeps off and of the area (the nearest free place touches one of them).
    const auto placesOf = [&](const QSize &ASize, const QList<QRect> &ATaken, const QRect &AArea) {
        QList<int> xs{control.left(), control.right() + 1, control.left() - ASize.width(), control.right() + 1 - ASize.width(),
                      AArea.left(), AArea.right() + 1 - ASize.width()};
        QList<int> ys{control.top(), control.bottom() + 1, control.top() - ASize.height(), control.bottom() + 1 - ASize.height(),
                      AArea.top(), AArea.bottom() + 1 - ASize.height()};
        for (const QRect &T : ATaken) {
            xs << T.right() + 1 << T.left() - ASize.width();
            ys << T.bottom() + 1 << T.top() - ASize.height();
        }
        QList<QRect> places;
        for (int y : ys)
            for (int x : xs)
                if (const QRect place(QPoint(x, y), ASize); AArea.contains(place))
                    places << place;
        return places;
    };
    // A line more costs as much as lying a line and a half further away; leaving the window
    // as much as lying four lines away.
    const qint64 line = ANote->fontMetrics().height();
    const qint64 perLine = (line * 3 / 2) * (line * 3 / 2) * 4;
    const qint64 outside = (line * 4) * (line * 4) * 4;
    QRect best;
    qint64 bestCost = std::numeric_limits<qint64>::max();
    for (const QList<QRect> *keepOff : {&buttons, &editors}) {
        const QList<QRect> taken = kept + *keepOff;
        for (const QRect &area : {inside, screen}) {
            for (qsizetype i = 0; i < sizes.size(); ++i)
                for (const QRect &place : placesOf(sizes[i], taken, area)) {
                    const qint64 cost = Distance(place, control) + perLine * i + (inside.contains(place) ? 0 : outside);
                    if (cost < bestCost && clear(place, taken)) {
                        best = place;
                        bestCost = cost;
                    }
                }
        }
        if (!best.isNull())
            break;
    }
    if (best.isNull()) {
        // No free place at all: the narrowest note over as few editors as can be, off the
        // control and the ones typed into now and next.
        QList<QRect> never = kept;
        if (QWidget *next = NextEditor(AControl))
            never << GlobalRect(next);
        const QSize size = sizes.last();
        qint64 bestCovered = std::numeric_limits<qint64>::max();
        for (const QRect &place : placesOf(size, never + editors, screen)) {
            if (!clear(place, never))
                continue;
            qint64 covered = 0;
            for (const QRect &E : editors)
                if (const QRect over = E & place; !over.isEmpty())
                    covered += qint64(over.width()) * over.height();
            if (covered < bestCovered || (covered == bestCovered && Distance(place, control) < bestCost)) {
                best = place;
                bestCovered = covered;
                bestCost = Distance(place, control);
            }
        }
        if (best.isNull())
            best = QRect(QPoint(std::max(screen.left(), std::min(control.left(), screen.right() + 1 - size.width())),
                                control.bottom() + 1),
                         size);
    }
    ANote->setWordWrap(best.width() - 2 * (ANote->frameWidth() + ANote->margin())
                       < ANote->fontMetrics().horizontalAdvance(ANote->text()));
    ANote->setFixedSize(best.size());
    ANote->move(best.topLeft());
}

// Hides the note when what it speaks of goes out of sight (its page or screen is left), where
// it would lie over the editors shown then.
class TNoteWatch final : public QObject
{
public:
    explicit TNoteWatch(QLabel *ANote) : QObject(ANote), FNote(ANote) { setObjectName(QStringLiteral("EditorNoteWatch")); }

    void Watch(QWidget *AControl)
    {
        // A cell's editor closes when its value is taken; the note stays while its grid shows.
        QWidget *watched = AControl;
        for (QWidget *p = AControl->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (qobject_cast<QAbstractItemView *>(p))
                watched = p;
        if (FWatched == watched)
            return;
        if (FWatched)
            FWatched->removeEventFilter(this);
        FWatched = watched;
        watched->installEventFilter(this);
        connect(watched, &QObject::destroyed, FNote, &QWidget::hide, Qt::UniqueConnection);
    }

    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        if (AObject == FWatched && AEvent->type() == QEvent::Hide)
            FNote->hide();
        return false;
    }

private:
    QLabel *FNote;
    QPointer<QWidget> FWatched;
};

} // namespace

void IMessagePresenter::ShowNote(QWidget *AControl, const QString &AText)
{
    if (!AControl || AText.isEmpty())
        return;
    // One note a window, beside the control: a tool-tip window never takes the focus, so the
    // keys typed next still reach the editors, and it lets every click through to what lies
    // under it.
    QWidget *window = AControl->window();
    auto *note = window->findChild<QLabel *>(QStringLiteral("EditorNote"), Qt::FindDirectChildrenOnly);
    if (!note) {
        note = new QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        note->setObjectName(QStringLiteral("EditorNote"));
        note->setAttribute(Qt::WA_ShowWithoutActivating);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setFocusPolicy(Qt::NoFocus);
        note->setForegroundRole(QPalette::ToolTipText);
        note->setBackgroundRole(QPalette::ToolTipBase);
        note->setAutoFillBackground(true);
        note->setFrameShape(QFrame::Box);
        note->setMargin(3);
        auto *timer = new QTimer(note);
        timer->setObjectName(QStringLiteral("EditorNoteTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
        new TNoteWatch(note);
    }
    if (auto *watch = note->findChild<QObject *>(QStringLiteral("EditorNoteWatch"), Qt::FindDirectChildrenOnly))
        static_cast<TNoteWatch *>(watch)->Watch(AControl);
    note->setText(AText);
    PlaceNote(note, AControl);
    note->show();
    if (auto *timer = note->findChild<QTimer *>(QStringLiteral("EditorNoteTimer")))
        timer->start(6000);
}

QStringList FileDialogNameFilters(const QString &AFilter)
{
    QStringList result;
    const QStringList parts = AFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // The platform's "*.*" means every file, also one without a dot.
            patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        result.append(QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(QLatin1Char(' '))));
    }
    return result;
}

QString AddDefaultExtension(const QString &AFileName, const QString &ADefaultExt)
{
    if (AFileName.isEmpty() || ADefaultExt.isEmpty())
        return AFileName;
    const QString name = QFileInfo(AFileName).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('.')))
        return AFileName;
    return AFileName + QLatin1Char('.') + ADefaultExt;
}

// ---- TRecordingMessagePresenter ----

int TRecordingMessagePresenter::MessageDialog(const TMessageDialogRequest &ARequest)
{
    TRecord r{rkMessageDialog, ARequest.Caption, ARequest.Message, ARequest, 0, QString(), {}};
    Records.append(r);
    if (!Answers.empty()) {
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    return MessageDialogButtonResult(ARequest.DefaultButton);
}

void TRecordingMessagePresenter::ShowMessage(const QString &AText)
{
    Records.append({rkShowMessage, QString(), AText, {}, 0, QString(), {}});
}

int TRecordingMessagePresenter::ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags)
{
    Records.append({rkMessageBox, ACaption, AText, {}, AFlags, QString(), {}});
    if (!Answers.empty()) {
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    return (AFlags & 0x0F) == mbxYesNo || (AFlags & 0x0F) == mbxYesNoCancel ? idYes : idOK;
}

bool TRecordingMessagePresenter::InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    Records.append({rkInputQuery, ACaption, APrompt, {}, 0, AValue, {}});
    bool ok = false;
    if (!Answers.empty()) {
        ok = Answers.front() != 0;
        Answers.pop_front();
    }
    if (ok && !InputValues.empty()) {
        AValue = InputValues.front();
        InputValues.pop_front();
    }
    return ok;
}

bool TRecordingMessagePresenter::ChooseFile(const TFileDialogRequest &ARequest, QString &AFileName)
{
    Records.append({rkFileDialog, ARequest.Title, ARequest.FileName, {}, 0, QString(), ARequest});
    if (FileNames.empty())
        return false;
    const QString chosen = FileNames.front();
    FileNames.pop_front();
    if (chosen.isEmpty())
        return false;
    AFileName = chosen;
    return true;
}

void TRecordingMessagePresenter::ShowNote(QWidget *AControl, const QString &AText)
{
    Records.append({rkNote, QString(), AText, {}, 0, QString(), {}});
    IMessagePresenter::ShowNote(AControl, AText);
}

TMessagePresenterScope::TMessagePresenterScope(std::shared_ptr<IMessagePresenter> APresenter)
    : FFormer(SetMessagePresenter(std::move(APresenter)))
{
}

TMessagePresenterScope::~TMessagePresenterScope()
{
    SetMessagePresenter(std::move(FFormer));
}
