#pragma once
// The root of every tabbed screen. The tabbed-document manager talks to any screen through
// the two interfaces declared here (changed-data flag, help id, refresh; preset hand-over)
// and shows a screen modally through ShowModal. A form's lifetime is its owner's business:
// an interface pointer never frees a screen.

#include <QString>
#include <QWidget>

#include <functional>

class QEventLoop;
class TIvTranslator;

// A preset handed to a screen: a named set of values. Nothing in the shell creates one; the
// shell only passes it on.
class TPresetData
{
public:
    explicit TPresetData(const QString &AName = QString()) : Name(AName) {}
    virtual ~TPresetData() = default;

    QString Name;
};

class IPresetData
{
public:
    virtual ~IPresetData() = default;
    virtual void ApplyPreset(TPresetData *APreset) = 0;
};

class IBaseShared
{
public:
    virtual ~IBaseShared() = default;
    virtual bool GetDataHasChanged() = 0;
    virtual void SetDataHasChanged(bool Value) = 0;
    virtual int GetHelpId() = 0;
    virtual void RefreshData() = 0;
};

class TfrmBaseShared : public QWidget, public IPresetData, public IBaseShared
{
    Q_OBJECT
public:
    explicit TfrmBaseShared(QWidget *AParent = nullptr);
    ~TfrmBaseShared() override;

    // IBaseShared
    bool GetDataHasChanged() override { return FDataHasChanged; }
    void SetDataHasChanged(bool Value) override { FDataHasChanged = Value; }
    // -1: no help topic of its own.
    int GetHelpId() override;
    // A screen re-reads its data here; nothing to read in the base.
    void RefreshData() override;
    // IPresetData: remembers the preset's name (a nil preset changes nothing).
    void ApplyPreset(TPresetData *APreset) override;

    QString SelectedPresetName() const { return FSelectedPresetName; }
    // The screens' actions are children of this object.
    QObject *ActionList() const { return alBase; }
    // Keeps the screen's texts in the current language.
    TIvTranslator *Translator() const { return TervaneTranslator; }

    // Shows the form as a modal window and returns once it has a modal result (or was
    // closed, which gives mrCancel, 2). Not re-entrant: a form already shown modally
    // returns 0 at once.
    int ShowModal();
    bool IsShownModal() const { return FModalLoop != nullptr; }
    int ModalResult() const { return FModalResult; }
    // A non-zero result ends a running ShowModal.
    void SetModalResult(int Value);

    // Fired by the tabbed-document manager when the screen's tab becomes active or
    // inactive, with the form as sender.
    std::function<void(QObject *ASender)> OnActivate;
    std::function<void(QObject *ASender)> OnDeactivate;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    bool FDataHasChanged = false;
    QString FSelectedPresetName;
    TIvTranslator *TervaneTranslator = nullptr;
    QObject *alBase = nullptr;
    int FModalResult = 0;
    QEventLoop *FModalLoop = nullptr;
    bool FFirstShown = false;
};
