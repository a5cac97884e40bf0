// Every text of the program, in each of its languages, reads whole in the message dialog: the
// dialog is as high as its wrapped message takes.

#include "uMessageDialog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

#ifdef KRD_RESOURCES_DIR

TEST(MessageTextFit, EveryTextOfEveryLanguageReadsWholeInTheMessageDialog)
{
    QFile file(QStringLiteral(KRD_RESOURCES_DIR "/translation.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("Translations")).toArray();
    ASSERT_GT(entries.size(), 100);
    int checked = 0;
    for (const QJsonValue &entry : entries) {
        for (const QJsonValue &language : entry.toArray()) {
            const QString text = language.toString();
            if (text.isEmpty())
                continue;
            SCOPED_TRACE(text.toStdString());
            // As the screens ask: the program's width, with and without an icon.
            for (const TMsgDlgType type : {mtError, mtCustom}) {
                TMessageDialogRequest request;
                request.Caption = QStringLiteral("Caption");
                request.Message = text;
                request.DlgType = type;
                request.Buttons = {mdbYes, mdbNo, mdbCancel};
                request.DefaultButton = mdbNo;
                request.Styled = true;
                request.Width = 460;
                const TMessageDialogForm form(request);
                const QLabel *label = form.MessageLabel();
                ASSERT_TRUE(label);
                // The label lays its text out itself; the room it was given holds that.
                EXPECT_LE(label->heightForWidth(label->width()), label->height());
                EXPECT_LE(label->geometry().bottom(), form.BottomBar()->geometry().top());
                EXPECT_LE(label->geometry().right(), form.width());
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 200);
}

#endif
