#include "uMessageDialog.h"

#include "tvnGradientPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

struct TButtonInfo { const char *Caption; int Result; };
constexpr TButtonInfo CButtons[] = {
    {"Yes", mrYes}, {"No", mrNo}, {"OK", mrOk}, {"Cancel", mrCancel}, {"Abort", mrAbort}, {"Retry", mrRetry},
    {"Ignore", mrIgnore}, {"All", mrAll}, {"No to All", mrNoToAll}, {"Yes to All", mrYesToAll}, {"Help", mrNone},
    {"Close", mrClose},
};

constexpr int CIconSize = 32;

bool IsArrowKey(int AKey)
{
    return AKey == Qt::Key_Left || AKey == Qt::Key_Right || AKey == Qt::Key_Up || AKey == Qt::Key_Down;
}

// Takes every key while the keys typed before the box showed are taken from the queue: they
// were meant for the window under it (the grid's next cell, a field), not as an answer.
class TTypeAheadSink : public QObject
{
public:
    explicit TTypeAheadSink(QWidget *ABox) : FBox(ABox) {}

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // Keys for the windows under the box are the platform's to refuse (they are blocked).
        auto *widget = qobject_cast<QWidget *>(AWatched);
        if (!widget || widget->window() != FBox)
            return false;
        switch (AEvent->type()) {
        case QEvent::ShortcutOverride:
            // Taken here, so no shortcut acts on it either.
            AEvent->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }

private:
    QWidget *FBox;
};

// An arrow key never moves to another button: only a click, Tab or the button's own key chooses
// an answer other than the default one.
class TArrowKeySink : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        return AEvent->type() == QEvent::KeyPress && IsArrowKey(static_cast<QKeyEvent *>(AEvent)->key());
    }
};

QPixmap DialogIcon(TMsgDlgType ADlgType)
{
    QStyle::StandardPixmap kind;
    switch (ADlgType) {
    case mtWarning: kind = QStyle::SP_MessageBoxWarning; break;
    case mtError: kind = QStyle::SP_MessageBoxCritical; break;
    case mtInformation: kind = QStyle::SP_MessageBoxInformation; break;
    case mtConfirmation: kind = QStyle::SP_MessageBoxQuestion; break;
    default: return QPixmap();
    }
    return QApplication::style()->standardIcon(kind).pixmap(CIconSize, CIconSize);
}

} // namespace

QString MessageDialogButtonCaption(int AButton)
{
    if (AButton < 0 || AButton > 11)
        return QStringLiteral("<NA>");
    return QString::fromLatin1(CButtons[AButton].Caption);
}

int MessageDialogButtonResult(int AButton)
{
    if (AButton < 0 || AButton > 11)
        return mrNone;
    return CButtons[AButton].Result;
}

int MessageDialogIcon(TMsgDlgType ADlgType)
{
    switch (ADlgType) {
    case mtWarning: return 32515;
    case mtError: return 32513;
    case mtInformation: return 32516;
    case mtConfirmation: return 32514;
    default: return 0;
    }
}

int MessageDialogBeep(TMsgDlgType ADlgType)
{
    switch (ADlgType) {
    case mtWarning: return 48;
    case mtError: return 16;
    case mtInformation: return 64;
    case mtConfirmation: return 32;
    default: return 0;
    }
}

int ShowMessageDialog(const QString &ACaption, const QString &AMessage, TMsgDlgType ADlgType,
                      const QList<TMessageDialogButton> &AButtons, TMessageDialogButton ADefaultButton,
                      bool AKeepClose, int AWidth, bool AStyled)
{
    TMessageDialogRequest request;
    request.Caption = ACaption;
    request.Message = AMessage;
    request.DlgType = ADlgType;
    request.Buttons = AButtons;
    request.DefaultButton = ADefaultButton;
    request.KeepClose = AKeepClose;
    request.Width = AWidth;
    request.Styled = AStyled;
    return MessagePresenter().MessageDialog(request);
}

TMessageDialogForm::TMessageDialogForm(const TMessageDialogRequest &ARequest, QWidget *AParent) : QDialog(AParent)
{
    setWindowTitle(ARequest.Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPointSize(8);
    setFont(formFont);
    const QFontMetrics formMetrics(formFont);

    FBackground = new TtvnGradientPanel(this);
    FBackground->setObjectName(QStringLiteral("GradientPanel"));
    FBackground->GradientStyle()->SetDirection(drLeftRight);
    FBackground->GradientStyle()->SetSteps(255);
    const TColor gradientBegin = ARequest.Styled ? 0xD3D3D3 : clWhite;
    const TColor gradientEnd = ARequest.Styled ? 0x808080 : clWhite;
    FBackground->GradientStyle()->SetColorBegin(gradientBegin);
    FBackground->GradientStyle()->SetColorEnd(gradientEnd);
    QPalette panelPalette = FBackground->palette();
    panelPalette.setColor(QPalette::WindowText, Qt::black);
    FBackground->setPalette(panelPalette);
    // The styled white text on the light end of the grey gradient cannot be read: the text
    // takes a colour that keeps its contrast over the whole gradient.
    const QColor messageColor = ReadableTextColor(ARequest.Styled ? QColor(Qt::white) : QColor(Qt::black),
                                                  ToQColor(gradientBegin), ToQColor(gradientEnd));

    FBottomBar = new QWidget(FBackground);
    FBottomBar->setObjectName(QStringLiteral("BottomBar"));
    if (ARequest.Styled) {
        QPalette barPalette = FBottomBar->palette();
        barPalette.setColor(QPalette::Window, ToQColor(0x808080));
        FBottomBar->setPalette(barPalette);
        FBottomBar->setAutoFillBackground(true);
    }

    int iconWidth = 0, iconHeight = 0;
    const QPixmap icon = DialogIcon(ARequest.DlgType);
    if (!icon.isNull()) {
        FIcon = new QLabel(FBackground);
        FIcon->setObjectName(QStringLiteral("Image"));
        FIcon->setPixmap(icon);
        iconWidth = CIconSize;
        iconHeight = CIconSize;
        FIcon->setGeometry(10, 10, iconWidth, iconHeight);
    }

    const int n = int(ARequest.Buttons.size());
    int widest = 0;
    for (TMessageDialogButton b : ARequest.Buttons)
        widest = std::max(widest, formMetrics.horizontalAdvance(MessageDialogButtonCaption(b)));
    FButtonWidth = std::max(widest + 18, 65);
    const int rowWidth = n * FButtonWidth + (n - 1) * 10 + 10;

    int formWidth = ARequest.Width;
    const int textWidth = formMetrics.horizontalAdvance(ARequest.Message);
    if (textWidth + 170 < formWidth)
        formWidth = textWidth + 170;
    if (formWidth < rowWidth + 20)
        formWidth = rowWidth + 20;
    // The buttons stand 25 apart and 22 from the right edge: never cut the first one off,
    // and keep it as far from the left edge.
    const int laidOutRow = n > 0 ? n * FButtonWidth + (n - 1) * 25 + 2 * 22 : 0;
    formWidth = std::max(formWidth, laidOutRow);

    FMessage = new QLabel(FBackground);
    FMessage->setObjectName(QStringLiteral("Message"));
    FMessage->setWordWrap(true);
    FMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->setText(ARequest.Message);
    {
        QPalette labelPalette = FMessage->palette();
        labelPalette.setColor(QPalette::WindowText, messageColor);
        FMessage->setPalette(labelPalette);
    }
    const int labelLeft = iconWidth + 20;
    const int labelTop = textWidth + 20 < formWidth ? 20 : 10;
    const int labelWidth = formWidth - iconWidth - 30;
    const QFontMetrics labelMetrics(FMessage->font());
    const QRect measured = labelMetrics.boundingRect(QRect(0, 0, std::max(labelWidth, 1), 100000),
                                                     Qt::TextWordWrap | Qt::TextExpandTabs, ARequest.Message);
    const int labelHeight = std::max(measured.height(), iconHeight);
    FMessage->setGeometry(labelLeft, labelTop, labelWidth, labelHeight);
    const int clientHeight = labelHeight + 65;

    setFixedSize(formWidth, clientHeight);
    FBackground->setGeometry(0, 0, formWidth, clientHeight);
    FBottomBar->setGeometry(0, clientHeight - 45, formWidth, 45);

    auto *arrowKeys = new TArrowKeySink(this);
    for (int i = 0; i < n; ++i) {
        const TMessageDialogButton value = ARequest.Buttons[i];
        auto *button = new QPushButton(MessageDialogButtonCaption(value), FBottomBar);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        const int right = formWidth - 22 - (n - 1 - i) * (FButtonWidth + 25);
        button->setGeometry(right - FButtonWidth, 10, FButtonWidth, 25);
        if (ARequest.Styled) {
            // The product's look: dark red with white text in every state.
            button->setStyleSheet(QStringLiteral(
                "QPushButton { background-color: rgb(139, 0, 0); color: white; border: 1px solid rgb(139, 0, 0);"
                " font-size: 15px; }"
                "QPushButton:hover, QPushButton:pressed { background-color: rgb(139, 0, 0); color: white; }"
                "QPushButton:focus { border: 1px dotted white; }"));
        }
        const int result = MessageDialogButtonResult(value);
        connect(button, &QPushButton::clicked, this, [this, result] {
            // A button without a modal result (Help) leaves the dialog open.
            if (result != mrNone)
                done(result);
        });
        if (value == ARequest.DefaultButton) {
            button->setDefault(true);
            button->setFocus();
        } else {
            button->setDefault(false);
        }
        button->installEventFilter(arrowKeys);
        FButtons.append(button);
    }

    // Without a Cancel button the title bar cannot close the dialog, unless asked to keep
    // Close; a dialog without buttons keeps it (nothing else could close it).
    FCloseEnabled = n == 0 || ARequest.KeepClose || ARequest.Buttons.contains(mdbCancel);
    if (!FCloseEnabled)
        setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void TMessageDialogForm::reject()
{
    // No button is a cancel button: Escape does not close the dialog.
}

void TMessageDialogForm::closeEvent(QCloseEvent *AEvent)
{
    if (!FCloseEnabled) {
        AEvent->ignore();
        return;
    }
    AEvent->accept();
    done(mrCancel);
}

void TMessageDialogForm::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape || IsArrowKey(AEvent->key())) {
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

int ExecuteMessageDialog(const TMessageDialogRequest &ARequest)
{
    TMessageDialogForm form(ARequest);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        form.move(area.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    form.setWindowModality(Qt::ApplicationModal);
    {
        // Keys typed before the box showed answer nothing: shown, it first takes what is queued
        // (the window under it no longer gets it) and drops every key of it.
        TTypeAheadSink sink(&form);
        qApp->installEventFilter(&sink);
        form.show();
        form.raise();
        form.activateWindow();
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        qApp->removeEventFilter(&sink);
    }
    if (MessageDialogBeep(ARequest.DlgType) != 0)
        QApplication::beep();
    // Shown: the focus on the default button, as built.
    for (QPushButton *button : form.Buttons())
        if (button->isDefault())
            button->setFocus(Qt::ActiveWindowFocusReason);
    return form.isVisible() ? form.exec() : form.result();
}
