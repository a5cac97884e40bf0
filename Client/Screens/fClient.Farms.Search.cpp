// The farm overview's search: the farm list's rows whose UBN or name hold the typed text, in a
// list floating below the search box, and the keys that move between the box and the list.

#include "fClient.Farms.h"

#include "tvnGridView.h"
#include "uRestObjects.Farm.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStringMatcher>
#include <QTreeView>

#include <algorithm>
#include <vector>
#include <string>

namespace {

// The search list's rows: one root with the caption, and under it the farms found, each read
// from the farm when shown, so a fill makes no texts, values or items per row. It keeps the
// list its rows point into alive, and what they were found for, so that a longer text searches
// only the farms the shorter one found.
class TFarmSearchModel : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;

    static constexpr quintptr RootId = 0;
    static constexpr quintptr FarmId = 1;

    QModelIndex index(int ARow, int AColumn, const QModelIndex &AParent = QModelIndex()) const override
    {
        if (AColumn != 0 || ARow < 0)
            return QModelIndex();
        if (!AParent.isValid())
            return ARow == 0 && !Rows.empty() ? createIndex(0, 0, RootId) : QModelIndex();
        if (IsRoot(AParent) && size_t(ARow) < Rows.size())
            return createIndex(ARow, 0, FarmId);
        return QModelIndex();
    }
    QModelIndex parent(const QModelIndex &AChild) const override
    {
        return AChild.isValid() && AChild.internalId() == FarmId ? createIndex(0, 0, RootId) : QModelIndex();
    }
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override
    {
        if (!AParent.isValid())
            return Rows.empty() ? 0 : 1;
        return IsRoot(AParent) ? int(Rows.size()) : 0;
    }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        if (!AIndex.isValid())
            return QVariant();
        if (IsRoot(AIndex)) {
            if (ARole == Qt::DisplayRole || ARole == Qt::EditRole)
                return Caption;
            if (ARole == Qt::FontRole) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return QVariant();
        }
        const TFarmSearch *farm = Rows[size_t(AIndex.row())];
        if (ARole == Qt::DisplayRole || ARole == Qt::EditRole) {
            const QString ubn = farm->UBN.HasValue() ? farm->UBN.Value() : QString();
            const QString name = farm->Name.HasValue() ? farm->Name.Value() : QString();
            QString caption;
            caption.reserve(ubn.size() + 2 + name.size());
            return caption.append(ubn).append(QLatin1String(": ")).append(name);
        }
        if (ARole == FarmSearchIdRole)
            return farm->ID.HasValue() ? farm->ID.Value() : qint64(0);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override
    {
        if (!AIndex.isValid())
            return Qt::NoItemFlags;
        return IsRoot(AIndex) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    // The rows anew (a reset: nothing current or selected after it).
    void SetRows(const IList<TFarmSearch> &AFarms, const QString &AText, const QString &ACaption,
                 std::vector<const TFarmSearch *> &&ARows)
    {
        beginResetModel();
        Farms = ARows.empty() ? nullptr : AFarms;
        Text = AText;
        Caption = ACaption;
        Rows = std::move(ARows);
        endResetModel();
    }

    IList<TFarmSearch> Farms;
    QString Text;   // lower case
    QString Caption;
    std::vector<const TFarmSearch *> Rows;

private:
    static bool IsRoot(const QModelIndex &AIndex) { return AIndex.internalId() == RootId && AIndex.row() == 0; }
};

} // namespace

int FillFarmSearchTree(QTreeView *ATree, const IList<TFarmSearch> &AFarms, const QString &AText,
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

    auto *model = dynamic_cast<TFarmSearchModel *>(ATree->model());
    if (!model) {
        model = new TFarmSearchModel(ATree);
        ATree->setModel(model);
    }
    const bool sameFarms = !model->Rows.empty() && !text.isEmpty() && model->Farms == AFarms && model->Caption == ARootCaption;
    std::vector<const TFarmSearch *> rows;
    if (sameFarms && text.contains(model->Text)) {
        // The text grew: what it finds now is among what it found before.
        for (const TFarmSearch *farm : model->Rows)
            if (matches(*farm))
                rows.push_back(farm);
    } else if (sameFarms && model->Text.contains(text)) {
        // The text shrank: what it found before it finds still, and perhaps more.
        size_t next = 0;
        for (const auto &farm : *AFarms) {
            if (next < model->Rows.size() && farm.get() == model->Rows[next]) {
                rows.push_back(model->Rows[next++]);
            } else if (matches(*farm)) {
                rows.push_back(farm.get());
            }
        }
    } else if (!text.isEmpty() && AFarms) {
        for (const auto &farm : *AFarms)
            if (matches(*farm))
                rows.push_back(farm.get());
    }
    const int count = int(rows.size());
    if (sameFarms && rows == model->Rows) {
        // The same rows: as after a new fill, nothing focused or selected yet, the top in view.
        model->Text = text;
        ATree->selectionModel()->clear();
        ATree->setCurrentIndex(QModelIndex());
    } else {
        model->SetRows(AFarms, text, ARootCaption, std::move(rows));
    }
    if (model->rowCount() > 0) {
        ATree->expand(model->index(0, 0));
        ATree->scrollToTop();
    }
    return count;
}

void TFrmClientFarms::FillSearchResult(const QString &AText)
{
    FillFarmSearchTree(tlSearchResult, FFarmsList, AText, Translate(QStringLiteral("Farm")));
    ShowSearchResult();
}

void TFrmClientFarms::ShowSearchResult()
{
    const QAbstractItemModel *model = tlSearchResult->model();
    const bool visible = model->rowCount() > 0;
    SetSearchVisible(visible);
    if (!visible)
        return;
    grdtvAnimals->setCurrentIndex(QModelIndex());
    grdtvMPR->setCurrentIndex(QModelIndex());
    // Just below the search box, at its left edge; as wide as the box's panel allows.
    const QModelIndex root = model->index(0, 0);
    const QPoint below = edSearch->mapTo(this, QPoint(0, edSearch->height()));
    const int rows = 1 + model->rowCount(root);
    const int rowHeight = std::max(tlSearchResult->sizeHintForRow(0), fontMetrics().height() + 4);
    const int frame = 2 * tlSearchResult->frameWidth();
    const int height = std::min(rows * rowHeight + frame, std::max(rowHeight * 4, this->height() - below.y() - 8));
    const int width = std::max(edSearch->width() + imgSearch->width(), fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    tlSearchResult->setGeometry(below.x(), below.y() + 1, width, height);
    tlSearchResult->raise();
    if (!tlSearchResult->currentIndex().isValid() && model->rowCount(root) > 0) {
        const QModelIndex first = model->index(0, 0, root);
        tlSearchResult->setCurrentIndex(first);
        tlSearchResult->selectionModel()->select(first, QItemSelectionModel::Select);
    }
}

void TFrmClientFarms::SetSearchVisible(bool AVisible)
{
    tlSearchResult->setVisible(AVisible);
}

void TFrmClientFarms::SelectSearchResult()
{
    const QModelIndex current = tlSearchResult->currentIndex();
    if (!current.isValid() || !current.data(FarmSearchIdRole).isValid())
        return;
    const qint64 farm = current.data(FarmSearchIdRole).toLongLong();
    SetSearchVisible(false);
    edSearch->clearFocus();
    edSearch->clear();
    ShowFarm(farm);
}

bool TFrmClientFarms::SearchKey(QObject *AObject, QKeyEvent *AEvent)
{
    const bool onList = AObject == tlSearchResult;
    const bool listVisible = tlSearchResult->isVisible();
    const int key = AEvent->key();
    const QAbstractItemModel *model = tlSearchResult->model();
    const auto lastNode = [model]() -> QModelIndex {
        const int count = model->rowCount();
        if (count == 0)
            return QModelIndex();
        const QModelIndex last = model->index(count - 1, 0);
        const int children = model->rowCount(last);
        return children > 0 ? model->index(children - 1, 0, last) : last;
    };
    const QModelIndex current = tlSearchResult->currentIndex();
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
            if (const QModelIndex last = lastNode(); last.isValid()) {
                tlSearchResult->setCurrentIndex(last);
                tlSearchResult->scrollTo(last);
            }
            tlSearchResult->setFocus();
            return true;
        }
        if (onList && current.isValid() && current == model->index(0, 0)) {
            edSearch->setFocus();
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (!onList && listVisible) {
            if (!current.isValid())
                tlSearchResult->setCurrentIndex(model->index(0, 0));
            tlSearchResult->setFocus();
            return true;
        }
        if (onList && current.isValid() && current == lastNode()) {
            edSearch->setFocus();
            tlSearchResult->selectionModel()->clear();
            tlSearchResult->setCurrentIndex(QModelIndex());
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
