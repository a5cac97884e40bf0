#pragma once
// Every message box of the program goes through one replaceable presenter: the
// application's message dialog and the plain message, question and input boxes. Tests
// install a recording presenter that answers instead of blocking.

#include "uMessageDialogTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class QWidget;


// The buttons of the message dialog (ordinals 0 to 11).
enum TMessageDialogButton : int {
    mdbYes, mdbNo, mdbOK, mdbCancel, mdbAbort, mdbRetry, mdbIgnore, mdbAll, mdbNoToAll, mdbYesToAll, mdbHelp, mdbClose
};

// The modal results the buttons return.
enum TModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
    mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};

struct TMessageDialogRequest
{
    QString Caption;
    QString Message;
    TMsgDlgType DlgType = mtInformation;
    QList<TMessageDialogButton> Buttons;
    TMessageDialogButton DefaultButton = mdbOK;
    bool KeepClose = false;
    int Width = 460;
    bool Styled = true;
};

// Buttons and icon of the plain message box (values as the platform's message box takes them).
enum TMessageBoxFlag : int {
    mbxOK = 0x0, mbxOKCancel = 0x1, mbxAbortRetryIgnore = 0x2, mbxYesNoCancel = 0x3, mbxYesNo = 0x4,
    mbxRetryCancel = 0x5, mbxIconError = 0x10, mbxIconQuestion = 0x20, mbxIconWarning = 0x30,
    mbxIconInformation = 0x40, mbxDefButton2 = 0x100, mbxDefButton3 = 0x200
};
// The answers of the plain message box.
enum TMessageBoxResult : int { idOK = 1, idCancel = 2, idAbort = 3, idRetry = 4, idIgnore = 5, idYes = 6, idNo = 7 };

// The open and save dialogs. Filters are written as pairs of description and patterns, all
// separated by "|", patterns by ";": "XLS file|*.xls|All files|*.*" ("*.*" is every file).
enum TFileDialogKind : int { fdkOpen, fdkSave };

struct TFileDialogRequest
{
    TFileDialogKind Kind = fdkOpen;
    QString Title;             // empty: the platform's own title
    QString Filter;            // empty: every file
    QString DefaultExt;        // without the dot; added to a saved name typed without extension
    QString FileName;          // the name offered (a folder may precede it)
    QWidget *Owner = nullptr;  // the window the dialog is modal to
};

class IMessagePresenter
{
public:
    virtual ~IMessagePresenter() = default;
    // The application's message dialog; returns the modal result.
    virtual int MessageDialog(const TMessageDialogRequest &ARequest) = 0;
    // The platform's plain message (OK only).
    virtual void ShowMessage(const QString &AText) = 0;
    // The platform's message box with buttons and icon from AFlags; returns an id*.
    virtual int ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags) = 0;
    // The platform's input box; true with the typed value on OK.
    virtual bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) = 0;
    // An open or save dialog; true with the chosen file's full path when the user confirms.
    virtual bool ChooseFile(const TFileDialogRequest &ARequest, QString &AFileName) = 0;
    // A note beside AControl that takes no focus, key or click (a key an editor refused, a value
    // it could not take), lies over no other editor where there is room, and goes by itself.
    virtual void ShowNote(QWidget *AControl, const QString &AText);
};

// The presenter in use (the on-screen one unless replaced).
IMessagePresenter &MessagePresenter();
// Installs APresenter (nil: the on-screen one again); returns the former one.
std::shared_ptr<IMessagePresenter> SetMessagePresenter(std::shared_ptr<IMessagePresenter> APresenter);

void ShowMessage(const QString &AText);
int ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags);
bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue);
// The typed value, or ADefault when the box is cancelled.
QString InputBox(const QString &ACaption, const QString &APrompt, const QString &ADefault);

// The file chooser: true with the chosen path in AFileName; AFileName is left alone on cancel.
//   QString name;
//   if (ChooseFile({fdkOpen, QString(), QStringLiteral("BasisRunder files|*.*")}, name)) ...
//   TFileDialogRequest save{fdkSave, TranslateText("Save Cowcount"), "XLS file|*.xls", "xls", fileName, this};
//   if (ChooseFile(save, name)) ...
bool ChooseFile(const TFileDialogRequest &ARequest, QString &AFileName);
void ShowNote(QWidget *AControl, const QString &AText);
// The filter in the form Qt's file dialog takes: "XLS file (*.xls)", one entry a line.
QStringList FileDialogNameFilters(const QString &AFilter);
// AFileName with ".ADefaultExt" added when its name has no extension (nothing for an empty
// name or extension).
QString AddDefaultExtension(const QString &AFileName, const QString &ADefaultExt);

// Records every box and answers from a queue: the next queued answer, else the dialog's
// default button, OK, or a cancelled input box. File dialogs take the next queued file
// name; an empty name, or none queued, cancels the dialog.
class TRecordingMessagePresenter : public IMessagePresenter
{
public:
    enum TKind { rkMessageDialog, rkShowMessage, rkMessageBox, rkInputQuery, rkFileDialog, rkNote };
    struct TRecord
    {
        TKind Kind;
        QString Caption;
        QString Text;
        TMessageDialogRequest Request;   // for the message dialog
        int Flags = 0;                   // for the message box
        QString Value;                   // for the input box: the value offered
        TFileDialogRequest FileRequest;  // for the file dialog (its Title is also Caption)
    };

    QList<TRecord> Records;
    std::deque<int> Answers;             // dialog results, message box ids, input OK (1) or cancel (0)
    std::deque<QString> InputValues;     // values typed into input boxes
    std::deque<QString> FileNames;       // files chosen in file dialogs; empty: cancel

    int MessageDialog(const TMessageDialogRequest &ARequest) override;
    void ShowMessage(const QString &AText) override;
    int ShowMessageBox(const QString &AText, const QString &ACaption, int AFlags) override;
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override;
    bool ChooseFile(const TFileDialogRequest &ARequest, QString &AFileName) override;
    // Recorded, and shown as on screen (it blocks nothing).
    void ShowNote(QWidget *AControl, const QString &AText) override;
};

// Installs a presenter for the lifetime of the object, then restores the former one.
class TMessagePresenterScope
{
public:
    explicit TMessagePresenterScope(std::shared_ptr<IMessagePresenter> APresenter);
    ~TMessagePresenterScope();
    TMessagePresenterScope(const TMessagePresenterScope &) = delete;
    TMessagePresenterScope &operator=(const TMessagePresenterScope &) = delete;

private:
    std::shared_ptr<IMessagePresenter> FFormer;
};
