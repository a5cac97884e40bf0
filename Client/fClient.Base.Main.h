#pragma once
// The base of the main window. Its two hooks run from the event loop, after the constructor
// or the show step has returned: the after-creation hook once, the after-show hook after
// every showing. The first TfrmBaseMain made becomes the application's main form.

#include <QWidget>

class TIvTranslator;

class TfrmBaseMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmBaseMain(QWidget *AParent = nullptr);
    ~TfrmBaseMain() override;

    // AText through the translation dictionary.
    QString Translate(const QString &AText) const;
    TIvTranslator *Translator() const { return IvTranslator; }

protected:
    // Runs after every showing of the form.
    virtual void DoAfterShow() {}
    // Runs once after creation.
    virtual void DoAfterCreate() {}

    bool event(QEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    TIvTranslator *IvTranslator = nullptr;
    bool FFirstShown = false;
};

// The application's main form: the window the screens ask for IClientMainForm; nullptr
// when there is none.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *AForm);
