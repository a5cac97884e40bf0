#pragma once
// What a screenshot of a screen shows, checked whether or not the picture is kept: the page is
// drawn (not one flat colour) inside its window, and every caption shown on it is inside the
// window and whole. KRD_SCREENSHOT_DIR=dir keeps the pictures to look at.

#include <QAbstractScrollArea>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

// The number of colours of the picture's part APart (in AWindow's coordinates), sampled.
inline int ColoursIn(const QPixmap &APicture, const QRect &APart)
{
    const QImage image = APicture.toImage();
    const qreal ratio = APicture.devicePixelRatio();
    const QRect pixels = QRect((QPointF(APart.topLeft()) * ratio).toPoint(), (QSizeF(APart.size()) * ratio).toSize())
                         & image.rect();
    QSet<QRgb> colours;
    for (int y = pixels.top(); y <= pixels.bottom(); y += 2)
        for (int x = pixels.left(); x <= pixels.right(); x += 2)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// Checks APage of AWindow as shown now and gives the captions (label texts) it shows; saves the
// window's picture as PREFIX-ANAME-SCALE.png when KRD_SCREENSHOT_DIR is set.
inline QStringList CheckShownPage(QWidget *AWindow, QWidget *APage, const QString &APrefix, const QString &AName)
{
    const QPixmap picture = AWindow->grab();
    EXPECT_FALSE(picture.isNull()) << AName.toStdString();
    EXPECT_TRUE(APage->isVisible()) << AName.toStdString();
    const QRect page(APage->mapTo(AWindow, QPoint(0, 0)), APage->size());
    EXPECT_TRUE(AWindow->rect().contains(page)) << AName.toStdString() << ": the page reaches out of its window";
    EXPECT_GT(ColoursIn(picture, page), 2) << AName.toStdString() << ": the page is drawn in one colour";

    QStringList captions;
    for (QLabel *label : APage->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(AWindow) || label->text().trimmed().isEmpty())
            continue;
        const std::string name = AName.toStdString() + ", " + label->objectName().toStdString();
        bool scrolled = false;
        for (QWidget *parent = label->parentWidget(); parent && parent != APage; parent = parent->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea *>(parent);
        if (!scrolled) {
            const QRect place(label->mapTo(AWindow, QPoint(0, 0)), label->size());
            EXPECT_TRUE(AWindow->rect().contains(place)) << name << ": outside the window";
        }
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name << ": \"" << label->text().toStdString()
                                                                 << "\" is cut";
        }
        captions << label->text();
    }

    const QString folder = qEnvironmentVariable("KRD_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        picture.save(folder + QStringLiteral("/%1-%2-%3.png").arg(APrefix, AName, scale));
    }
    return captions;
}
