#pragma once
// The application's message box: a small modal window with a gradient background, the
// icon of the dialog type, the word-wrapped message and a row of buttons, optionally in
// the product's dark-red style. Shown through the message presenter.

#include "tvnMenuUtils.h"
#include "uMessagePresenter.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TtvnGradientPanel;

QString MessageDialogButtonCaption(int AButton);   // "<NA>" outside 0..11
int MessageDialogButtonResult(int AButton);        // the button's modal result (0 outside)
int MessageDialogIcon(TMsgDlgType ADlgType);        // the system icon id, 0 for none
int MessageDialogBeep(TMsgDlgType ADlgType);        // the sound type

// Shows the dialog through the presenter; returns the modal result.
int ShowMessageDialog(const QString &ACaption, const QString &AMessage, TMsgDlgType ADlgType,
                      const QList<TMessageDialogButton> &AButtons, TMessageDialogButton ADefaultButton,
                      bool AKeepClose, int AWidth, bool AStyled);

// The dialog window itself, built as the on-screen presenter shows it.
class TMessageDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageDialogForm(const TMessageDialogRequest &ARequest, QWidget *AParent = nullptr);

    // Whether the title bar's close box and Alt+F4 close the dialog.
    bool CloseEnabled() const { return FCloseEnabled; }
    TtvnGradientPanel *Background() const { return FBackground; }
    QWidget *BottomBar() const { return FBottomBar; }
    QLabel *Icon() const { return FIcon; }
    QLabel *MessageLabel() const { return FMessage; }
    const QList<QPushButton *> &Buttons() const { return FButtons; }
    int ButtonWidth() const { return FButtonWidth; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    TtvnGradientPanel *FBackground = nullptr;
    QWidget *FBottomBar = nullptr;
    QLabel *FIcon = nullptr;
    QLabel *FMessage = nullptr;
    QList<QPushButton *> FButtons;
    int FButtonWidth = 0;
    bool FCloseEnabled = true;
};

// Builds, shows modally and frees the dialog; the on-screen presenter's message dialog.
int ExecuteMessageDialog(const TMessageDialogRequest &ARequest);
