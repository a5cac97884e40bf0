// A question about a row never outlives the row's identity: in every dialog and screen the
// program registers, every button that asks a question about a grid's focused row acts on the
// row that was asked about, found again by its identity after the question, or on nothing when
// it is gone, also when the list is loaded again while the question is open.
//
// For each window: the buttons that ask a question with a row of a grid focused are found (the
// question declined); each is accepted once to learn the request it sends and the row's
// identity in it (a column whose value the request names, one the next row does not share);
// then, with that request's answer held back, it is accepted for the first row and asked again
// for the last, and the held answer (and the reload it brings) arrives while that question is
// open. The second request must name the last row, or none be sent when it left the list.

#include "journey/DialogSweep.h"
#include "journey/OpenQuestion.h"

#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QRegularExpression>

#include <iostream>

namespace {

using namespace Journey;

// Dialogs (launcher name) or screens (class name) with a fault of their own that this check
// finds, left out until it is mended: name -> the fault.
const QMap<QString, QString> &KnownFaults()
{
    static const QMap<QString, QString> faults{};
    return faults;
}

constexpr int HeldMs = 1500;

struct TCandidate
{
    QString Tabs;      // the page the grid and the button are on
    int Page = -1;
    QString Grid;
    QString Button;
    QStringList Openers;   // the buttons that show it, in the order they are clicked
};

QString Describe(const TCandidate &ACandidate)
{
    return ACandidate.Grid + QLatin1Char('/') + ACandidate.Button;
}

bool Excluded(QPushButton *AButton)
{
    static const QRegularExpression closing(QStringLiteral("^btn(Save|Ok|Cancel|Close)$"), QRegularExpression::CaseInsensitiveOption);
    return closing.match(AButton->objectName()).hasMatch();
}

bool Own(QWidget *AWindow, QWidget *AWidget)
{
    return AWidget->window() == AWindow->window() && AWindow->isAncestorOf(AWidget) && AWidget->isVisible();
}

QList<QAbstractItemView *> GridsWithRows(QWidget *AWindow)
{
    QList<QAbstractItemView *> grids;
    for (QAbstractItemView *grid : AWindow->findChildren<QAbstractItemView *>())
        if (Own(AWindow, grid) && grid->isEnabled() && !grid->objectName().isEmpty() && grid->model()
            && grid->model()->rowCount() > 0 && grid->model()->columnCount() > 0)
            grids << grid;
    return grids;
}

QList<QPushButton *> Buttons(QWidget *AWindow)
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : AWindow->findChildren<QPushButton *>())
        // A button with a menu opens a popup, no question.
        if (Own(AWindow, button) && !button->objectName().isEmpty() && !Excluded(button) && !button->menu())
            buttons << button;
    return buttons;
}

// The texts of a row's cells, every column (hidden ones too).
QStringList RowTexts(QAbstractItemView *AGrid, int ARow)
{
    QStringList texts;
    const QAbstractItemModel *model = AGrid->model();
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(ARow, column).data(Qt::DisplayRole).toString().trimmed();
    return texts;
}

// The first row whose cells hold AValues at AColumns; -1 when none does.
int RowWith(QAbstractItemView *AGrid, const QList<int> &AColumns, const QStringList &AValues)
{
    for (int row = 0; row < AGrid->model()->rowCount(); ++row) {
        const QStringList texts = RowTexts(AGrid, row);
        bool same = true;
        for (int i = 0; i < AColumns.size() && same; ++i)
            same = texts.value(AColumns[i]) == AValues[i];
        if (same)
            return row;
    }
    return -1;
}

void Scalars(const QJsonValue &AValue, QStringList &AOut)
{
    if (AValue.isObject()) {
        const QJsonObject object = AValue.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            Scalars(it.value(), AOut);
    } else if (AValue.isArray()) {
        for (const QJsonValue &item : AValue.toArray())
            Scalars(item, AOut);
    } else if (AValue.isDouble()) {
        const double number = AValue.toDouble();
        AOut << (number == double(qint64(number)) ? QString::number(qint64(number)) : QString::number(number));
    } else if (AValue.isString()) {
        AOut << AValue.toString();
    }
}

// The values a request names: its query's and every scalar of its JSON body (object or array).
QStringList NamedValues(const QJsonObject &ARequest)
{
    QStringList values;
    Scalars(ARequest.value(QStringLiteral("query")), values);
    const QJsonValue body = ARequest.value(QStringLiteral("body"));
    if (body.isString()) {
        const QJsonDocument document = QJsonDocument::fromJson(body.toString().toUtf8());
        Scalars(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), values);
    } else {
        Scalars(body, values);
    }
    return values;
}

bool Clickable(QWidget *AWidget)
{
    return AWidget && AWidget->isVisible() && AWidget->isEnabled();
}

bool IdLike(const QString &AText)
{
    bool number = false;
    const qint64 value = AText.toLongLong(&number);
    return number && value != 0;
}

void ClickRow(QAbstractItemView *AGrid, int ARow)
{
    for (int column = 0; column < AGrid->model()->columnCount(); ++column) {
        const QModelIndex cell = AGrid->model()->index(ARow, column);
        if (!AGrid->visualRect(cell).isEmpty() || column == AGrid->model()->columnCount() - 1) {
            ClickCell(AGrid, cell);
            return;
        }
    }
}

class QuestionSweepTest : public TOpenQuestionTest<TSweepTest>
{
protected:
    QList<QJsonObject> ChangesTo(const QByteArray &AVerb, const QString &APath) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &request : Changes())
            if (request.value(QStringLiteral("verb")).toString().toLatin1() == AVerb
                && request.value(QStringLiteral("path")).toString() == APath)
                found << request;
        return found;
    }
    void Quiet() { WaitForServerQuiet([this] { return RequestCount(); }, 300); }

    // Shows the candidate's page; gives its grid and button (nullptr when not there).
    std::pair<QAbstractItemView *, QPushButton *> Find(QWidget &AWindow, const TCandidate &ACandidate)
    {
        if (ACandidate.Page >= 0)
            ShowField(&AWindow, {ACandidate.Tabs, ACandidate.Page, 0, QString()});
        // The buttons that show it (an Edit switch, say) are clicked first, questions declined.
        const TOpenQuestionPresenter::TChoice choice = FQuestions->Choice;
        FQuestions->Choice = TOpenQuestionPresenter::qcDecline;
        for (const QString &opener : ACandidate.Openers) {
            auto *target = AWindow.findChild<QPushButton *>(ACandidate.Button);
            if (target && target->isVisible())
                break;
            auto *button = AWindow.findChild<QPushButton *>(opener);
            if (Clickable(button)) {
                Click(button);
                Quiet();
            }
        }
        FQuestions->Choice = choice;
        auto *grid = AWindow.findChild<QAbstractItemView *>(ACandidate.Grid);
        auto *button = AWindow.findChild<QPushButton *>(ACandidate.Button);
        if (!grid || !button || !Own(&AWindow, grid) || !Own(&AWindow, button) || !grid->model())
            return {nullptr, nullptr};
        return {grid, button};
    }

    QList<TCandidate> Discover(const TSweptDialog &ADialog);
    void Check(const TSweptDialog &ADialog, const TCandidate &ACandidate);

    int FChecked = 0;
};

QList<TCandidate> QuestionSweepTest::Discover(const TSweptDialog &ADialog)
{
    QList<TCandidate> found;
    FQuestions->Choice = TOpenQuestionPresenter::qcDecline;
    ADialog.Use([&](QWidget &AWindow) {
        QPointer<QWidget> window(&AWindow);
        VisitPages(&AWindow, [&](const QString &ATabs, int APage) {
            QStringList gridNames;
            for (QAbstractItemView *grid : GridsWithRows(window))
                gridNames << grid->objectName();
            for (const QString &gridName : std::as_const(gridNames)) {
                // Every button, also those another one shows (each remembers which).
                QStringList tried;
                QMap<QString, QString> openedBy;
                for (int attempt = 0; attempt < 60 && window; ++attempt) {
                    QPushButton *next = nullptr;
                    for (QPushButton *button : Buttons(window))
                        if (!tried.contains(button->objectName())) {
                            next = button;
                            break;
                        }
                    if (!next)
                        break;
                    const QString buttonName = next->objectName();
                    tried << buttonName;
                    QStringList openers;
                    for (QString opener = openedBy.value(buttonName); !opener.isEmpty() && !openers.contains(opener);
                         opener = openedBy.value(opener))
                        openers.prepend(opener);
                    const TCandidate candidate{ATabs, APage, gridName, buttonName, openers};
                    auto *grid = window->findChild<QAbstractItemView *>(gridName);
                    if (!grid || !Own(window, grid) || !grid->model() || grid->model()->rowCount() == 0)
                        break;
                    ClickRow(grid, 0);
                    if (!window || !Clickable(next))
                        continue;
                    QStringList shown;
                    for (QPushButton *button : Buttons(window))
                        shown << button->objectName();
                    const int before = FQuestions->Questions;
                    Click(next);
                    Quiet();
                    if (FQuestions->Questions > before
                        && std::none_of(found.cbegin(), found.cend(), [&](const TCandidate &A) { return Describe(A) == Describe(candidate); }))
                        found << candidate;
                    if (!window)
                        break;
                    for (QPushButton *button : Buttons(window))
                        if (!shown.contains(button->objectName()) && !openedBy.contains(button->objectName()))
                            openedBy.insert(button->objectName(), buttonName);
                }
            }
        });
        // Closing the window is answered as a user would.
        FQuestions->Choice = TOpenQuestionPresenter::qcDefault;
    });
    FQuestions->Choice = TOpenQuestionPresenter::qcDefault;
    return found;
}

void QuestionSweepTest::Check(const TSweptDialog &ADialog, const TCandidate &ACandidate)
{
    SCOPED_TRACE(Describe(ACandidate).toStdString());
    FQuestions->Choice = TOpenQuestionPresenter::qcAccept;
    // Once accepted: the request it sends, and the columns of the row's identity in it.
    QByteArray verb;
    QString path;
    QList<int> identity;
    ADialog.Use([&](QWidget &AWindow) {
        const auto [grid, button] = Find(AWindow, ACandidate);
        if (!grid)
            return;
        const int rows = grid->model()->rowCount();
        const QStringList first = RowTexts(grid, 0);
        const QStringList other = rows > 1 ? RowTexts(grid, rows - 1) : QStringList();
        ClickRow(grid, 0);
        if (!Clickable(button)) {
            if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                std::cout << "    not clickable" << std::endl;
            return;
        }
        // Only the request is wanted here: the server refuses every change, so nothing is
        // deleted that the next step (or the next window) needs.
        for (const char *changing : {"POST", "PUT", "PATCH", "DELETE"}) {
            TStandInFault refuse;
            refuse.Verb = changing;
            refuse.Status = 500;
            refuse.Body = R"({"ExceptionMessage":"Not stored in this check"})";
            refuse.ContentType = "application/json";
            Server().AddFault(refuse);
        }
        ClearRequests();
        const int before = FQuestions->Questions;
        Click(button);
        Quiet();
        Server().ClearFaults();
        const QList<QJsonObject> changes = Changes();
        if (FQuestions->Questions == before || changes.isEmpty()) {
            if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                std::cout << "    " << (FQuestions->Questions == before ? "no question" : "no request") << "; said "
                          << Messages().join(QLatin1Char('|')).toStdString() << std::endl;
            return;
        }
        const QJsonObject request = changes.first();
        const QStringList named = NamedValues(request);
        if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
            std::cout << "    " << request.value(QStringLiteral("verb")).toString().toStdString() << ' '
                      << request.value(QStringLiteral("path")).toString().toStdString() << " names "
                      << named.join(QLatin1Char(',')).left(200).toStdString() << "; row " << first.join(QLatin1Char('|')).toStdString()
                      << std::endl;
        for (int column = 0; column < first.size(); ++column)
            if (IdLike(first[column]) && named.contains(first[column]) && (other.isEmpty() || other.value(column) != first[column]))
                identity << column;
        verb = request.value(QStringLiteral("verb")).toString().toLatin1();
        path = request.value(QStringLiteral("path")).toString();
        FQuestions->Choice = TOpenQuestionPresenter::qcDefault;
    });
    if (identity.isEmpty()) {
        std::cout << "[          ] " << ADialog.Name.toStdString() << " " << Describe(ACandidate).toStdString()
                  << ": its request names no row\n";
        FQuestions->Choice = TOpenQuestionPresenter::qcDefault;
        return;
    }

    // The first row accepted with its answer held back; the last row asked about while that
    // answer (and the reload it brings) arrives.
    ADialog.Use([&](QWidget &AWindow) {
        FQuestions->Choice = TOpenQuestionPresenter::qcAccept;
        QPointer<QWidget> window(&AWindow);
        const auto [grid, button] = Find(AWindow, ACandidate);
        if (!grid || grid->model()->rowCount() == 0)
            return;
        QPointer<QAbstractItemView> view(grid);
        Server().AddFault(LateAnswer(verb, path, HeldMs));
        ClearRequests();
        const int last = grid->model()->rowCount() - 1;
        QStringList asked;
        for (int column : std::as_const(identity))
            asked << RowTexts(grid, last).value(column);
        QPointer<QPushButton> action(button);
        ClickRow(grid, 0);
        if (!Clickable(action)) {
            Server().ClearFaults();
            return;
        }
        Click(action);
        if (!WaitUntil([&] { return !ChangesTo(verb, path).isEmpty(); }, 5000) || !window || !view) {
            Server().ClearFaults();
            return;
        }
        const int askedRow = RowWith(view, identity, asked);
        if (askedRow < 0 || !Clickable(view)) {
            Server().ClearFaults();
            return;
        }
        ClickRow(view, askedRow);
        if (!window || !Clickable(action)) {
            Server().ClearFaults();
            return;
        }
        bool heldAnswered = false;
        bool stillThere = true;   // the row asked about, when the question is answered
        FQuestions->WhileOpen = [&](const TMessageDialogRequest &) {
            QTest::qWait(HeldMs + 200);
            Quiet();
            heldAnswered = true;
            stillThere = view && RowWith(view, identity, asked) >= 0;
        };
        const int before = FQuestions->Questions;
        Click(action);
        Quiet();
        FQuestions->WhileOpen = nullptr;
        Server().ClearFaults();
        if (FQuestions->Questions == before || !window || !view)
            return;
        ++FChecked;
        EXPECT_TRUE(heldAnswered);
        const QList<QJsonObject> sent = ChangesTo(verb, path);
        if (!stillThere) {
            EXPECT_EQ(sent.size(), 1) << ADialog.Name.toStdString() << ": acted on a row that left the list";
            return;
        }
        ASSERT_EQ(sent.size(), 2) << ADialog.Name.toStdString() << ": the row asked about was not acted on";
        // Several columns may hold the named value by chance: one of them is the identity.
        const QStringList named = NamedValues(sent[1]);
        EXPECT_TRUE(std::any_of(asked.cbegin(), asked.cend(), [&](const QString &AValue) { return named.contains(AValue); }))
            << ADialog.Name.toStdString() << ": the request names " << named.join(QLatin1Char(',')).left(300).toStdString()
            << ", not the row asked about (" << asked.join(QLatin1Char(',')).toStdString() << ")";
    });
    FQuestions->Choice = TOpenQuestionPresenter::qcDefault;
}

TEST_F(QuestionSweepTest, ARowAskedAboutIsTheRowActedOnOrNoneWhenItLeftTheList)
{
    ForEachSweptDialog(KnownFaults(), [&](const TSweptDialog &ADialog) {
        const QList<TCandidate> candidates = Discover(ADialog);
        for (const TCandidate &candidate : candidates) {
            if (qEnvironmentVariableIsSet("KRD_SWEEP_TRACE"))
                std::cout << "  question " << Describe(candidate).toStdString() << std::endl;
            Check(ADialog, candidate);
            if (HasFatalFailure())
                return;
        }
    });
    EXPECT_GT(FChecked, 0) << "no row question was checked";
}

} // namespace
