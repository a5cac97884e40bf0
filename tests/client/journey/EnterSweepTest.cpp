// Enter is never destructive: in every field and grid of every dialog and screen the program
// registers, Enter (twice, as an impatient user presses it) sends no DELETE and asks no delete
// question (a dialog Enter opens from a screen is left with Escape), and
// the button Enter presses by default is the dialog's Save or OK, never a Delete or Remove.

#include "journey/DialogSweep.h"

#include <QPushButton>
#include <QRegularExpression>

namespace {

using namespace Journey;

// Dialogs (launcher name), screens (class name) or fields ("name/field") with a fault of their own that this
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

class EnterSweepTest : public TSweepTest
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

    // The default button of the shown dialog: Save or OK where it has one, never one that
    // deletes or removes.
    void CheckDefaultButton(const QString &AName, QWidget &ADialog)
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

    // Opens the dialog or screen until Enter has been pressed in each of its fields; a dialog
    // that Enter closes is opened again for the next field.
    void Sweep(const TSweptDialog &ADialog)
    {
        const std::string name = ADialog.Name.toStdString();
        QList<TFieldPlace> fields;
        int next = 0;
        bool known = false;   // the fields are listed on the first opening
        for (int opening = 0; opening < 60; ++opening) {
            bool finished = false;
            const bool opened = ADialog.Use([&](QWidget &AWindow) {
                if (!known) {
                    if (!ADialog.Screen)
                        CheckDefaultButton(ADialog.Name, AWindow);
                    fields = FieldsOf(&AWindow);
                    known = true;
                    EXPECT_FALSE(fields.isEmpty()) << name << " has no field";
                }
                for (; next < fields.size(); ++next) {
                    const TFieldPlace &place = fields[next];
                    QWidget *field = ShowField(&AWindow, place);
                    if (!field)
                        continue;   // not there on this opening (shown by an earlier step)
                    if (const QString fault = KnownFaults().value(ADialog.Name + QLatin1Char('/') + place.Name); !fault.isEmpty()) {
                        std::cout << "[ SKIPPED  ] " << name << '/' << place.Name.toStdString() << ": " << fault.toStdString() << '\n';
                        continue;
                    }
                    const int deletes = DeleteCount();
                    const int questions = DeleteQuestions().size();
                    if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                        std::cout << name << " " << place.Name.toStdString() << std::endl;
                    Focus(field);
                    for (int press = 0; press < 2 && AWindow.isVisible(); ++press) {
                        Press(Qt::Key_Return);
                        QTest::qWait(30);
                    }
                    EXPECT_EQ(DeleteCount(), deletes) << name << ": Enter in " << place.Name.toStdString() << " deleted";
                    EXPECT_EQ(DeleteQuestions().size(), questions)
                        << name << ": Enter in " << place.Name.toStdString() << " asked " << DeleteQuestions().value(questions).toStdString();
                    if (!AWindow.isVisible()) {
                        ++next;
                        return;   // opened again for the next field
                    }
                }
                // Enter walks a batch row as Tab does and may tick "Confirmed": a change that
                // closing rightly asks about, answered here by dropping it.
                if (AWindow.inherits("TfrmEditMPRAnimals"))
                    FPresenter->Answers = {mrOk};
                finished = true;
            });
            FPresenter->Answers.clear();
            EXPECT_TRUE(opened) << name << " did not open";
            if (finished || !opened || HasFatalFailure())
                break;
        }
        WaitForServerQuiet([this] { return RequestCount(); });
        EXPECT_EQ(DeleteCount(), 0) << name;
    }
};

TEST_F(EnterSweepTest, EnterInAnyFieldOfAnyDialogOrScreenDeletesNothing)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) { Sweep(ADialog); });
}

} // namespace
