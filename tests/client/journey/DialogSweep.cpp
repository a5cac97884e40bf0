#include "journey/DialogSweep.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabBar>

namespace Journey {

const QMap<QString, TDialogRecord> &SweepRecords()
{
    // Records of the demo world with something in every field: farm 1 and its first cow, the
    // open session of farm 1 (with yields), the staff user and group, the first sampler and
    // conception service.
    static const QMap<QString, TDialogRecord> records{
        {QStringLiteral("EditFarm"), {1, 0}},
        {QStringLiteral("EditAnimal"), {1, 1}},
        {QStringLiteral("EditSampler"), {1, 0}},
        {QStringLiteral("EditMPR"), {2, 1}},
        {QStringLiteral("EditMPRAnimals"), {2, 0}},
        {QStringLiteral("EditRackNumbers"), {2, 0}},
        {QStringLiteral("EditUser"), {2, 0}},
        {QStringLiteral("EditGroup"), {2, 0}},
        {QStringLiteral("EditConceptionService"), {1, 0}},
    };
    return records;
}

namespace {

bool IsField(QWidget *AWidget, QWidget *ADialog)
{
    if (AWidget->window() != ADialog || !AWidget->isVisible() || !AWidget->isEnabled())
        return false;
    if (!(AWidget->focusPolicy() & Qt::TabFocus) || AWidget->focusProxy())
        return false;
    if (qobject_cast<QTabBar *>(AWidget))
        return false;
    if (qobject_cast<QAbstractButton *>(AWidget) && !qobject_cast<QCheckBox *>(AWidget)
        && !qobject_cast<QRadioButton *>(AWidget))
        return false;
    return true;
}

QList<QWidget *> VisibleFields(QWidget *ADialog)
{
    QList<QWidget *> fields;
    for (QWidget *widget = ADialog->nextInFocusChain(); widget && widget != ADialog; widget = widget->nextInFocusChain())
        if (IsField(widget, ADialog) && !fields.contains(widget))
            fields << widget;
    return fields;
}

QString NameOf(QWidget *AWidget)
{
    QString name = AWidget->objectName();
    // The inner editors of spin boxes and combos are named after their owner.
    for (QWidget *parent = AWidget->parentWidget(); name.startsWith(QLatin1String("qt_")) && parent;
         parent = parent->parentWidget())
        if (!parent->objectName().isEmpty() && !parent->objectName().startsWith(QLatin1String("qt_")))
            name = parent->objectName() + QLatin1Char('/') + name;
    if (name.isEmpty())
        name = QString::fromLatin1(AWidget->metaObject()->className());
    return name;
}

void ClickTab(QTabWidget *ATabs, int APage)
{
    if (ATabs->currentIndex() == APage)
        return;
    QTabBar *bar = ATabs->tabBar();
    if (!bar->isVisible() || !ATabs->isTabEnabled(APage) || !ATabs->isTabVisible(APage))
        return;
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(APage).center());
    QCoreApplication::processEvents();
}

} // namespace

QList<TFieldPlace> FieldsOf(QWidget *ADialog)
{
    QList<TFieldPlace> places;
    QList<QWidget *> seen;
    auto take = [&](const QString &ATabs, int APage) {
        int ordinal = 0;
        for (QWidget *field : VisibleFields(ADialog)) {
            if (!seen.contains(field)) {
                seen << field;
                places.append({ATabs, APage, ordinal, NameOf(field)});
            }
            ++ordinal;
        }
    };
    take({}, -1);
    for (QTabWidget *tabs : ADialog->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible() || tabs->objectName().isEmpty())
            continue;
        const int first = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            ClickTab(tabs, page);
            if (tabs->currentIndex() == page)
                take(tabs->objectName(), page);
        }
        ClickTab(tabs, first);
    }
    return places;
}

QWidget *ShowField(QWidget *ADialog, const TFieldPlace &APlace)
{
    if (APlace.Page >= 0) {
        auto *tabs = ADialog->findChild<QTabWidget *>(APlace.TabWidget);
        if (!tabs)
            return nullptr;
        ClickTab(tabs, APlace.Page);
        if (tabs->currentIndex() != APlace.Page)
            return nullptr;
    }
    const QList<QWidget *> fields = VisibleFields(ADialog);
    if (APlace.Ordinal >= fields.size())
        return nullptr;
    QWidget *field = fields[APlace.Ordinal];
    return NameOf(field) == APlace.Name ? field : nullptr;
}

QWidget *SaveButton(QWidget *ADialog)
{
    for (const char *name : {"btnSave", "btnOk", "btnOK"})
        if (auto *button = ADialog->findChild<QPushButton *>(QLatin1String(name)); button && button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

void WaitForServerQuiet(const std::function<int()> &ARequestCount, int AQuietMs, int ATimeoutMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int count = ARequestCount();
    while (quiet.elapsed() < AQuietMs && total.elapsed() < ATimeoutMs) {
        QTest::qWait(20);
        const int now = ARequestCount();
        if (now != count) {
            count = now;
            quiet.restart();
        }
    }
}

} // namespace Journey
