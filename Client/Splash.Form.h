#pragma once
// The splash window: a borderless, per-pixel transparent window showing the splash picture
// with the product name, version and legal notice drawn on it. One at a time.

#include "uSplashHelper.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *AParent = nullptr);

    // Shows the splash unless "ns" or "am" is a switch of AArguments; "testsplash" waits until
    // it is closed when AMayWait. Nothing is shown when the picture is missing. A splash that
    // is up already stays.
    static void ShowSplash(const QStringList &AArguments, bool AMayWait = true);
    static void CloseSplash();
    static TfrmSplash *Current();

    // The folder of the program + "images/Splash-KRD3.png".
    static QString PictureFileName();
    // The picture to load for a device pixel ratio: "NAME@2x.png" beside AFileName above 100 %
    // when it exists, else AFileName.
    static QString PictureFileFor(const QString &AFileName, qreal ARatio);
    // Loads the picture and draws the labels at the screen's device pixel ratio; false when the
    // picture file is missing. ARatio 0: the ratio of the window's screen.
    bool Prepare(const QString &AFileName, qreal ARatio = 0);
    const QImage &Picture() const { return FPicture; }
    QList<TLabelData> Labels() const;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    // A splash that waits ("testsplash") closes on a click or a key.
    void mousePressEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    QImage FPicture;   // premultiplied, in device pixels
};
