// The farm overview's search: the farm list's rows whose UBN or name hold the typed text, in a
// list floating below the search box, and the keys that move between the box and the list.

#include "fClient.Farms.h"

#include "tvnGridView.h"
#include "uRestObjects.Farm.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStringMatcher>
#include <QTreeWidget>

#include <algorithm>
#include <string>

namespace {

// A farm's row: its caption and id are read from the farm when shown, so a fill makes no
// texts or values per row.
class TFarmSearchItem : public QTreeWidgetItem
{
public:
    explicit TFarmSearchItem(const TFarmSearch *AFarm) : QTreeWidgetItem(UserType + 1), Farm(AFarm) {}

    QVariant data(int AColumn, int ARole) const override
    {
        if (AColumn == 0 && (ARole == Qt::DisplayRole || ARole == Qt::EditRole)) {
            const QString ubn = Farm->UBN.HasValue() ? Farm->UBN.Value() : QString();
            const QString name = Farm->Name.HasValue() ? Farm->Name.Value() : QString();
            QString caption;
            caption.reserve(ubn.size() + 2 + name.size());
            return caption.append(ubn).append(QLatin1String(": ")).append(name);
        }
        if (AColumn == 0 && ARole == FarmSearchIdRole)
            return Farm->ID.HasValue() ? Farm->ID.Value() : qint64(0);
        return QTreeWidgetItem::data(AColumn, ARole);
    }

    const TFarmSearch *const Farm;
};

// The root keeps the list its rows show alive, and what they were found for, so that a
// longer text searches only the farms the shorter one found.
class TFarmSearchRoot : public QTreeWidgetItem
{
public:
    TFarmSearchRoot(const IList<TFarmSearch> &AFarms, const QString &AText)
        : QTreeWidgetItem(UserType + 2), Farms(AFarms), Text(AText)
    {
    }
    // The rows go before the list they point into.
    ~TFarmSearchRoot() override { qDeleteAll(takeChildren()); }

    const IList<TFarmSearch> Farms;
    QString Text;   // lower case
};

} // namespace

int FillFarmSearchTree(QTreeWidget *ATree, const IList<TFarmSearch> &AFarms, const QString &AText,
                       const QString &ARootCaption)
{
    const QLocale locale;
    const QString text = AText.isEmpty() ? QString() : locale.toLower(AText);
    // Lower-casing every farm's texts costs two strings a farm; where the locale lower-cases
    // as Unicode does (all but a few languages), a case-insensitive search finds the same.
    const bool plainCase = locale.toLower(QStringLiteral("I\u0130")) == QStringLiteral("i\u0130").toLower();
    const QStringMatcher matcher(text, Qt::CaseInsensitive);   // its tables made once, not per farm
    // Case folding makes ASCII its ASCII lower case: an ASCII text is found in an ASCII value by
    // comparing lower case, without the matcher's folding per character (names and UBNs mostly
    // are ASCII); any other value goes to the matcher.
    const auto asciiLower = [](char16_t AChar) { return AChar >= u'A' && AChar <= u'Z' ? char16_t(AChar + 32) : AChar; };
    std::u16string asciiText;
    bool textAscii = true;
    for (const QChar c : text) {
        textAscii = textAscii && c.unicode() < 0x80;
        asciiText += asciiLower(c.unicode());
    }
    const auto containsAscii = [&](const QString &AValue, bool &AAscii) {
        const char16_t *value = reinterpret_cast<const char16_t *>(AValue.constData());
        const qsizetype length = AValue.size();
        for (qsizetype i = 0; i < length; ++i)
            if (value[i] >= 0x80) {
                AAscii = false;
                return false;
            }
        AAscii = true;
        const qsizetype n = qsizetype(asciiText.size());
        for (qsizetype at = 0; at + n <= length; ++at) {
            qsizetype i = 0;
            while (i < n && asciiLower(value[at + i]) == asciiText[size_t(i)])
                ++i;
            if (i == n)
                return true;
        }
        return false;
    };
    const auto holds = [&](const QXNullable<QString> &AValue) {
        if (!AValue.HasValue())
            return false;
        if (!plainCase)
            return locale.toLower(AValue.Value()).contains(text);
        bool ascii = false;
        if (textAscii) {
            const bool found = containsAscii(AValue.Value(), ascii);
            if (ascii)
                return found;
        }
        return matcher.indexIn(AValue.Value()) >= 0;
    };
    const auto matches = [&](const TFarmSearch &AFarm) { return holds(AFarm.UBN) || holds(AFarm.Name); };

    ATree->setUpdatesEnabled(false);
    auto *former = ATree->topLevelItemCount() == 1 ? dynamic_cast<TFarmSearchRoot *>(ATree->topLevelItem(0)) : nullptr;
    const bool sameFarms = former && !text.isEmpty() && former->Farms == AFarms && former->text(0) == ARootCaption;
    const auto farmOf = [former](int ARow) { return static_cast<TFarmSearchItem *>(former->child(ARow))->Farm; };
    // ARows, in the list's order, in place of the root's rows.
    const auto setRows = [&](const QList<QTreeWidgetItem *> &ARows) {
        former->Text = text;
        former->takeChildren();
        former->addChildren(ARows);
    };
    int count = 0;
    bool kept = false;   // the root stays
    if (sameFarms && text.contains(former->Text)) {
        // The text grew: what it finds now is among what it found before.
        const int rows = former->childCount();
        QList<QTreeWidgetItem *> remaining;
        QList<QTreeWidgetItem *> dropped;
        for (int i = 0; i < rows; ++i)
            (matches(*farmOf(i)) ? remaining : dropped).append(former->child(i));
        if (remaining.isEmpty()) {
            ATree->clear();
        } else {
            if (dropped.isEmpty())
                former->Text = text;
            else
                setRows(remaining);
            qDeleteAll(dropped);
            count = int(remaining.size());
            kept = true;
        }
    } else if (sameFarms && former->Text.contains(text)) {
        // The text shrank: what it found before it finds still, and perhaps more.
        const int rows = former->childCount();
        QList<QTreeWidgetItem *> merged;
        int next = 0;
        for (const auto &farm : *AFarms) {
            if (next < rows && farm.get() == farmOf(next))
                merged.append(former->child(next++));
            else if (matches(*farm))
                merged.append(new TFarmSearchItem(farm.get()));
        }
        if (merged.size() == rows)
            former->Text = text;
        else
            setRows(merged);
        count = int(merged.size());
        kept = true;
    } else {
        ATree->clear();
        if (!text.isEmpty() && AFarms) {
            QList<QTreeWidgetItem *> children;
            children.reserve(qsizetype(AFarms->size()));
            for (const auto &farm : *AFarms)
                if (matches(*farm))
                    children.append(new TFarmSearchItem(farm.get()));
            if (!children.isEmpty()) {
                auto *root = new TFarmSearchRoot(AFarms, text);
                root->setText(0, ARootCaption);
                QFont bold = root->font(0);
                bold.setBold(true);
                root->setFont(0, bold);
                root->setFlags(Qt::ItemIsEnabled);
                // Added at once: one layout of the tree instead of one per farm.
                root->addChildren(children);
                ATree->addTopLevelItem(root);
                count = int(children.size());
            }
        }
    }
    if (ATree->topLevelItemCount() > 0) {
        ATree->topLevelItem(0)->setExpanded(true);
        if (kept) {
            // As after a new fill: nothing focused or selected yet, the top in view.
            ATree->selectionModel()->clear();
            ATree->scrollToTop();
        }
    }
    ATree->setUpdatesEnabled(true);
    return count;
}

void TFrmClientFarms::FillSearchResult(const QString &AText)
{
    FillFarmSearchTree(tlSearchResult, FFarmsList, AText, Translate(QStringLiteral("Farm")));
    ShowSearchResult();
}

void TFrmClientFarms::ShowSearchResult()
{
    const bool visible = tlSearchResult->topLevelItemCount() > 0;
    SetSearchVisible(visible);
    if (!visible)
        return;
    grdtvAnimals->setCurrentIndex(QModelIndex());
    grdtvMPR->setCurrentIndex(QModelIndex());
    // Just below the search box, at its left edge; as wide as the box's panel allows.
    const QPoint below = edSearch->mapTo(this, QPoint(0, edSearch->height()));
    const int rows = 1 + (tlSearchResult->topLevelItemCount() > 0 ? tlSearchResult->topLevelItem(0)->childCount() : 0);
    const int rowHeight = std::max(tlSearchResult->sizeHintForRow(0), fontMetrics().height() + 4);
    const int frame = 2 * tlSearchResult->frameWidth();
    const int height = std::min(rows * rowHeight + frame, std::max(rowHeight * 4, this->height() - below.y() - 8));
    const int width = std::max(edSearch->width() + imgSearch->width(), fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    tlSearchResult->setGeometry(below.x(), below.y() + 1, width, height);
    tlSearchResult->raise();
    if (!tlSearchResult->currentItem() && tlSearchResult->topLevelItem(0)->childCount() > 0) {
        QTreeWidgetItem *first = tlSearchResult->topLevelItem(0)->child(0);
        tlSearchResult->setCurrentItem(first);
        first->setSelected(true);
    }
}

void TFrmClientFarms::SetSearchVisible(bool AVisible)
{
    tlSearchResult->setVisible(AVisible);
}

void TFrmClientFarms::SelectSearchResult()
{
    QTreeWidgetItem *item = tlSearchResult->currentItem();
    if (!item || !item->data(0, FarmSearchIdRole).isValid())
        return;
    FCurrentID = item->data(0, FarmSearchIdRole).toLongLong();
    SetSearchVisible(false);
    edSearch->clearFocus();
    edSearch->clear();
    ShowCurrentPage(false);
}

bool TFrmClientFarms::SearchKey(QObject *AObject, QKeyEvent *AEvent)
{
    const bool onList = AObject == tlSearchResult;
    const bool listVisible = tlSearchResult->isVisible();
    const int key = AEvent->key();
    const auto lastNode = [this]() -> QTreeWidgetItem * {
        const int count = tlSearchResult->topLevelItemCount();
        if (count == 0)
            return nullptr;
        QTreeWidgetItem *last = tlSearchResult->topLevelItem(count - 1);
        return last->childCount() > 0 ? last->child(last->childCount() - 1) : last;
    };
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
        if (!onList && listVisible) {
            tlSearchResult->setFocus();
            QCoreApplication::postEvent(tlSearchResult, new QKeyEvent(QEvent::KeyPress, key, AEvent->modifiers(),
                                                                      AEvent->nativeScanCode(), AEvent->nativeVirtualKey(),
                                                                      AEvent->nativeModifiers()));
            return true;
        }
        return false;
    case Qt::Key_Up:
        if (!onList && listVisible) {
            if (QTreeWidgetItem *last = lastNode()) {
                tlSearchResult->setCurrentItem(last);
                tlSearchResult->scrollToItem(last);
            }
            tlSearchResult->setFocus();
            return true;
        }
        if (onList && tlSearchResult->currentItem() && tlSearchResult->currentItem() == tlSearchResult->topLevelItem(0)) {
            edSearch->setFocus();
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (!onList && listVisible) {
            if (!tlSearchResult->currentItem())
                tlSearchResult->setCurrentItem(tlSearchResult->topLevelItem(0));
            tlSearchResult->setFocus();
            return true;
        }
        if (onList && tlSearchResult->currentItem() && tlSearchResult->currentItem() == lastNode()) {
            edSearch->setFocus();
            tlSearchResult->currentItem()->setSelected(false);
            tlSearchResult->setCurrentItem(nullptr);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (listVisible || onList) {
            SelectSearchResult();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (listVisible) {
            SetSearchVisible(false);
            edSearch->setFocus();
            return true;
        }
        return false;
    default:
        return false;
    }
}
