// What you type is what is stored, for the free-text fields (not dates) of every dialog: text typed over a
// field's value and saved reaches the server in the posted record, and the dialog opened
// again shows it. A save the server refuses (the text is not valid for that field) is left
// alone; the dialog must then stay open, which the refused-save tests of the dialogs check.

#include "journey/DialogSweep.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Journey;

// Dialogs with a fault of their own that this check finds: launcher name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults{};
    return faults;
}

bool IsFreeText(QWidget *AField)
{
    auto *edit = qobject_cast<QLineEdit *>(AField);
    return edit && !edit->isReadOnly() && edit->inputMask().isEmpty() && !edit->validator()
           && edit->echoMode() == QLineEdit::Normal && edit->maxLength() >= 8
           && !edit->objectName().startsWith(QLatin1String("qt_")) && !edit->inherits("TcxtvnDateEdit");
}

bool Contains(const QJsonValue &AValue, const QString &AText)
{
    if (AValue.isString())
        return AValue.toString() == AText;
    if (AValue.isObject()) {
        for (const QJsonValue &member : AValue.toObject())
            if (Contains(member, AText))
                return true;
    }
    if (AValue.isArray())
        for (const QJsonValue &item : AValue.toArray())
            if (Contains(item, AText))
                return true;
    return false;
}

class TypedSweepTest : public TJourneyTest
{
protected:
    int Stored = 0;   // fields typed into and saved

    int RequestCount() const { return Requests({}, {}).size(); }

    template <class TLauncher>
    void Sweep(const QString &AName, TLauncher &ALauncher)
    {
        const TDialogRecord record = SweepRecords().value(AName);
        QList<TFieldPlace> fields;
        bool listed = false;
        for (int next = 0; !listed || next < fields.size(); ++next) {
            // Type into the field and save.
            QString typed;
            TFieldPlace place;
            bool saved = false;
            int from = 0;
            TModalSteps steps(5000);
            steps.WhenAnyModalShown([&](QWidget &ADialog) {
                WaitForServerQuiet([this] { return RequestCount(); });
                if (!listed) {
                    for (const TFieldPlace &candidate : FieldsOf(&ADialog))
                        if (IsFreeText(ShowField(&ADialog, candidate)))
                            fields << candidate;
                    listed = true;
                }
                QWidget *field = next < fields.size() ? ShowField(&ADialog, fields[next]) : nullptr;
                QWidget *save = SaveButton(&ADialog);
                if (!field || !save) {
                    CloseDialog(&ADialog);
                    return;
                }
                place = fields[next];
                typed = QStringLiteral("Jt%1 Ok").arg(next);
                Focus(field);
                SelectAllAndType(typed);
                from = RequestCount();
                Click(save);
                WaitForServerQuiet([this] { return RequestCount(); });
                saved = !ADialog.isVisible();
                if (ADialog.isVisible())
                    CloseDialog(&ADialog);
            });
            OpenDialog(ALauncher, record);
            ASSERT_TRUE(steps.AllRan()) << AName.toStdString() << " did not open";
            if (!saved)
                continue;   // refused: the text does not fit this field
            ++Stored;
            std::cout << "[ STORED   ] " << AName.toStdString() << '/' << place.Name.toStdString() << '\n';
            const QList<QJsonObject> all = Requests({}, {});
            bool posted = false;
            for (int i = from; i < all.size(); ++i)
                if (all[i].value(QStringLiteral("verb")).toString() != QLatin1String("GET") && Contains(BodyOf(all[i]), typed))
                    posted = true;
            EXPECT_TRUE(posted) << AName.toStdString() << ": " << place.Name.toStdString() << " typed but not posted";

            // Opened again, the dialog shows what was stored.
            QString shown;
            TModalSteps again(5000);
            again.WhenAnyModalShown([&](QWidget &ADialog) {
                WaitForServerQuiet([this] { return RequestCount(); });
                if (auto *field = qobject_cast<QLineEdit *>(ShowField(&ADialog, place)))
                    shown = field->text();
                CloseDialog(&ADialog);
            });
            OpenDialog(ALauncher, record);
            EXPECT_TRUE(again.AllRan());
            EXPECT_EQ(shown.toStdString(), typed.toStdString()) << AName.toStdString() << ": " << place.Name.toStdString();
        }
    }
};

TEST_F(TypedSweepTest, TextTypedIntoAnyFreeTextFieldIsStoredAndShownAgain)
{
    QStringList swept;
    ForEachDialogLauncher(DialogLaunchers(), [&](const QString &AName, auto &ALauncher) {
        if (KnownFaults().contains(AName)) {
            std::cout << "[ SKIPPED  ] " << AName.toStdString() << ": " << KnownFaults().value(AName).toStdString() << '\n';
            return;
        }
        if (!SweepRecords().contains(AName)) {
            ADD_FAILURE() << AName.toStdString() << " has no record to open on: add it to SweepRecords";
            return;
        }
        SCOPED_TRACE(AName.toStdString());
        Sweep(AName, ALauncher);
        swept << AName;
    });
    EXPECT_FALSE(swept.isEmpty());
    EXPECT_GE(Stored, 3);   // the sweep typed and saved, not only looked
}

} // namespace
