// Enter is never destructive: in every field of every dialog the program registers, Enter
// (twice, as an impatient user presses it) sends no DELETE and asks no delete question, and
// the button Enter presses by default is the dialog's Save or OK, never a Delete or Remove.

#include "journey/DialogSweep.h"

#include <QDialog>
#include <QPushButton>
#include <QRegularExpression>

namespace {

using namespace Journey;

// Dialogs (launcher name) or fields ("launcher/field") with a fault of their own that this
// check finds, left out until it is mended: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults{};
    return faults;
}

const QRegularExpression &Destructive()
{
    static const QRegularExpression words(QStringLiteral("delete|remove|verwijder"), QRegularExpression::CaseInsensitiveOption);
    return words;
}

class EnterSweepTest : public TJourneyTest
{
protected:
    int DeleteCount() const { return Requests("DELETE", {}).size(); }
    QStringList DeleteQuestions() const
    {
        QStringList questions;
        for (const auto &record : FPresenter->Records)
            if (Destructive().match(record.Text).hasMatch() || Destructive().match(record.Caption).hasMatch())
                questions << record.Caption + QStringLiteral(": ") + record.Text;
        return questions;
    }
    int RequestCount() const { return Requests({}, {}).size(); }

    // The default button of the shown dialog: Save or OK where it has one, never one that
    // deletes or removes.
    void CheckDefaultButton(const QString &AName, QDialog &ADialog)
    {
        QPushButton *byDefault = nullptr;
        bool hasSaveOrOk = false;
        for (QPushButton *button : ADialog.findChildren<QPushButton *>()) {
            if (!button->isVisible())
                continue;
            if (button->isDefault())
                byDefault = button;
            if (button->objectName() == QLatin1String("btnSave") || button->objectName().compare(QLatin1String("btnOk"), Qt::CaseInsensitive) == 0)
                hasSaveOrOk = true;
        }
        if (!byDefault)
            return;
        EXPECT_FALSE(Destructive().match(byDefault->objectName()).hasMatch() || Destructive().match(byDefault->text()).hasMatch())
            << AName.toStdString() << ": Enter presses " << byDefault->objectName().toStdString();
        if (hasSaveOrOk) {
            EXPECT_TRUE(byDefault->objectName() == QLatin1String("btnSave")
                        || byDefault->objectName().compare(QLatin1String("btnOk"), Qt::CaseInsensitive) == 0)
                << AName.toStdString() << ": Enter presses " << byDefault->objectName().toStdString() << ", not Save or OK";
        }
    }

    // Opens the dialog until Enter has been pressed in each of its fields; a dialog that Enter
    // closes is opened again for the next field.
    template <class TLauncher>
    void Sweep(const QString &AName, TLauncher &ALauncher)
    {
        const TDialogRecord record = SweepRecords().value(AName);
        QList<TFieldPlace> fields;
        int next = 0;
        bool known = false;   // the fields are listed on the first opening
        for (int opening = 0; opening < 60; ++opening) {
            bool finished = false;
            TModalSteps steps(5000);
            steps.WhenAnyModalShown([&](QWidget &AWidget) {
                auto *dialog = qobject_cast<QDialog *>(&AWidget);
                ASSERT_NE(dialog, nullptr) << AName.toStdString();
                WaitForServerQuiet([this] { return RequestCount(); });
                if (!known) {
                    CheckDefaultButton(AName, *dialog);
                    fields = FieldsOf(dialog);
                    known = true;
                    EXPECT_FALSE(fields.isEmpty()) << AName.toStdString() << " has no field";
                }
                for (; next < fields.size(); ++next) {
                    const TFieldPlace &place = fields[next];
                    QWidget *field = ShowField(dialog, place);
                    if (!field)
                        continue;   // not there on this opening (shown by an earlier step)
                    if (const QString fault = KnownFaults().value(AName + QLatin1Char('/') + place.Name); !fault.isEmpty()) {
                        std::cout << "[ SKIPPED  ] " << AName.toStdString() << '/' << place.Name.toStdString() << ": "
                                  << fault.toStdString() << '\n';
                        continue;
                    }
                    const int deletes = DeleteCount();
                    const int questions = DeleteQuestions().size();
                    if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                        std::cout << AName.toStdString() << " " << place.Name.toStdString() << std::endl;
                    Focus(field);
                    for (int press = 0; press < 2 && dialog->isVisible(); ++press) {
                        Press(Qt::Key_Return);
                        QTest::qWait(30);
                    }
                    EXPECT_EQ(DeleteCount(), deletes) << AName.toStdString() << ": Enter in " << place.Name.toStdString() << " deleted";
                    EXPECT_EQ(DeleteQuestions().size(), questions)
                        << AName.toStdString() << ": Enter in " << place.Name.toStdString() << " asked "
                        << DeleteQuestions().value(questions).toStdString();
                    if (!dialog->isVisible()) {
                        ++next;
                        return;   // opened again for the next field
                    }
                }
                finished = true;
                CloseDialog(dialog);
            });
            OpenDialog(ALauncher, record);
            EXPECT_TRUE(steps.AllRan()) << AName.toStdString() << " did not open";
            if (finished || !steps.AllRan() || HasFatalFailure())
                break;
        }
        WaitForServerQuiet([this] { return RequestCount(); });
        EXPECT_EQ(DeleteCount(), 0) << AName.toStdString();
    }
};

TEST_F(EnterSweepTest, EnterInAnyFieldOfAnyDialogDeletesNothing)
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
        FPresenter->Records.clear();
        Sweep(AName, ALauncher);
        swept << AName;
    });
    EXPECT_FALSE(swept.isEmpty());
}

} // namespace
