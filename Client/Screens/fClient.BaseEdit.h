#pragma once
// The base of the modal edit dialogs: the page control pcBase for the dialog's pages and a
// bottom bar with Cancel and Save. A derived dialog builds its pages on pcBase in its own
// constructor; the form is translated when first shown and after each language change.
// Save closes with mrOk and Cancel (also Escape and the close box) with mrCancel, unless the
// dialog takes a button over: SetButtonModalResult(btnSave, mrNone) and connect its own
// handler, which closes with done(mrOk) when it is finished.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QAbstractButton;
class QFrame;
class QPushButton;
class QTabWidget;
class TIvTranslator;

namespace Ui {
class TfrmBaseEdit;
}

class TfrmBaseEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBaseEdit(QWidget *AParent = nullptr);
    ~TfrmBaseEdit() override;

    // True when the program was started with "testerui" ("-" or "/", any case): the dialogs
    // then show their tester-only controls.
    bool TesterUI() const { return FTesterUI; }
    void SetTesterUI(bool AValue) { FTesterUI = AValue; }
    // Sets TesterUI from the given parameters as the constructor does from the command line.
    void ReadSwitches(const QStringList &AParams);

    // AText through the translation dictionary (for the dialogs' messages).
    QString Translate(const QString &AText) const;

    // The modal result a bottom-bar button closes the dialog with; mrNone: the dialog
    // handles the button itself.
    static int ButtonModalResult(const QAbstractButton *AButton);
    static void SetButtonModalResult(QAbstractButton *AButton, int AModalResult);

    QFrame *Panel1 = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSave = nullptr;
    QTabWidget *pcBase = nullptr;
    TIvTranslator *itTranslator = nullptr;

public Q_SLOTS:
    // Escape and the close box: as a click on Cancel (closes with mrCancel when Cancel is
    // not available).
    void reject() override;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ButtonClicked(QAbstractButton *AButton);

    std::unique_ptr<Ui::TfrmBaseEdit> ui;
    bool FTesterUI = false;
    bool FFirstShown = false;
};
