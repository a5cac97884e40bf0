#include "uMessagePresenter.h"

#include "uMessageDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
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

// What of AWindow a user clicks or types into, as far as it shows: the note keeps off it. The
// grid holding AControl (a cell's editor) is left out: the note stands over the cells beside
// the one it speaks of rather than far away from it.
QList<QRect> EditorRects(QWidget *AWindow, QWidget *AControl, QWidget *ANote)
{
    QList<QRect> rects;
    for (QWidget *widget : AWindow->findChildren<QWidget *>()) {
        if (widget == ANote || widget == AControl || widget->window() != AWindow || !widget->isVisible()
            || !(widget->focusPolicy() & Qt::ClickFocus) || qobject_cast<QScrollArea *>(widget))
            continue;
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->isAncestorOf(AControl))
            continue;
        const QRect visible = widget->visibleRegion().boundingRect();
        if (!visible.isEmpty())
            rects << visible.translated(widget->mapToGlobal(QPoint(0, 0)));
    }
    return rects;
}

// How far APlace lies from AControl (0: touching it), the places below it counted nearer.
qint64 Distance(const QRect &APlace, const QRect &AControl)
{
    const qint64 dx = std::max({0, AControl.left() - APlace.right() - 1, APlace.left() - AControl.right() - 1});
    const qint64 dy = std::max({0, AControl.top() - APlace.bottom() - 1, APlace.top() - AControl.bottom() - 1});
    const qint64 below = APlace.top() > AControl.bottom() ? 0 : 1;
    return (dx * dx + dy * dy) * 4 + below * 2 + (APlace.left() == AControl.left() ? 0 : 1);
}

// The note beside the control, inside its window (and the screen), its text wrapped to the room
// there is, over no other editor of the window where there is room for that.
void PlaceNote(QLabel *ANote, QWidget *AControl)
{
    const QRect control = GlobalRect(AControl);
    QWidget *window = AControl->window();
    QRect area = GlobalRect(window);
    if (const QScreen *screen = window->screen())
        area &= screen->availableGeometry();
    // A line of about sixty characters reads best; a longer text wraps.
    const int widest = std::min(area.width(), ANote->fontMetrics().averageCharWidth() * 60);
    ANote->setWordWrap(false);
    ANote->setMinimumSize(0, 0);
    ANote->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize size = ANote->sizeHint();
    if (size.width() > widest) {
        ANote->setWordWrap(true);
        size = QSize(widest, ANote->heightForWidth(widest));
    }
    ANote->setFixedSize(size);
    // Never over the control, nor over the control the keys go to now (a date is read when it
    // is left, and the note would hide the next field).
    QWidget *focused = QApplication::focusWidget();
    const QRect typing = focused && focused != AControl && focused->window() == window ? GlobalRect(focused) : QRect();
    const QList<QRect> editors = EditorRects(window, AControl, ANote);
    const auto fits = [&](const QRect &APlace, bool AOffEditors) {
        if (!area.contains(APlace) || APlace.intersects(control) || APlace.intersects(typing))
            return false;
        return !AOffEditors || std::none_of(editors.cbegin(), editors.cend(), [&](const QRect &E) { return APlace.intersects(E); });
    };
    // The nearest place beside it that covers no editor.
    const int step = std::max(4, ANote->fontMetrics().height() / 4);
    QRect best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    const auto consider = [&](const QPoint &ATopLeft) {
        const QRect place(ATopLeft, size);
        const qint64 distance = Distance(place, control);
        if (distance < bestDistance && fits(place, true)) {
            best = place;
            bestDistance = distance;
        }
    };
    const int x = std::max(area.left(), std::min(control.left(), area.right() + 1 - size.width()));
    consider(QPoint(x, control.bottom() + 1));
    consider(QPoint(x, control.top() - size.height()));
    consider(QPoint(control.right() + 1, control.top()));
    consider(QPoint(control.left() - size.width(), control.top()));
    if (bestDistance > 0)
        for (int top = area.top(); top + size.height() <= area.bottom() + 1; top += step)
            for (int left = area.left(); left + size.width() <= area.right() + 1; left += step)
                consider(QPoint(left, top));
    if (best.isNull()) {
        // No such room: below the control, else above it, else to its right.
        const QList<QRect> places{QRect(QPoint(x, control.bottom() + 1), size), QRect(QPoint(x, control.top() - size.height()), size),
                                  QRect(QPoint(std::min(control.right() + 1, area.right() + 1 - size.width()), control.top()), size)};
        best = places.first();
        if (const auto free = std::find_if(places.begin(), places.end(), [&](const QRect &p) { return fits(p, false); });
            free != places.end())
            best = *free;
        else if (const auto inside = std::find_if(places.begin(), places.end(),
                                                  [&](const QRect &p) { return area.contains(p) && !p.intersects(control); });
                 inside != places.end())
            best = *inside;
    }
    ANote->move(best.topLeft());
}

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
    }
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
