/*
 * Presents the meta values of one owned company as grid rows and writes edits back into them.
 * MetaValue is the common gate to a row and answers nullptr for a bad index or no company, which
 * the callers turn into a null, empty or false result. An edit of an existing row ends in Changed,
 * which marks the row for the server, marks the model modified and notifies the views. Pictures
 * are stored as raw bytes once they prove readable, and are decoded again whenever a cell asks for
 * its decoration.
 */
#include "uClient.Company.Datasource.h"

#include "uClient.Codes.h"
#include "uPicture.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

// The picture as the cell shows it: on a backdrop it stands out against. Banners are often
// light on transparent, which a white cell would hide; those go on dark grey.
QPixmap CellPicture(const QImage &APicture)
{
    // The picture is fitted into 160 by 48 with its proportions kept, so 320 by 48 becomes 160 by
    // 24. The conversion to ARGB32 is what allows the loop to read each line as QRgb values.
    const QImage scaled =
        APicture.scaled(160, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    double weight = 0;
    double light = 0;
    for (int y = 0; y < scaled.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(scaled.constScanLine(y));
        for (int x = 0; x < scaled.width(); ++x) {
            // Each pixel counts by its opacity, so transparent areas do not affect the average.
            // White lettering on a transparent ground averages 255, however little of the picture
            // it covers.
            const double alpha = qAlpha(line[x]) / 255.0;
            weight += alpha;
            light += alpha * (0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]));
        }
    }
    // A fully transparent picture has weight 0; the first test avoids dividing by it and leaves
    // the backdrop white.
    const bool lightPicture = weight > 0 && light / weight > 170;
    // The 4 extra pixels each way give a 2 pixel margin around the picture drawn at (2, 2).
    QImage cell(scaled.size() + QSize(4, 4), QImage::Format_ARGB32);
    cell.fill(lightPicture ? QColor(0x50, 0x50, 0x50) : QColor(Qt::white));
    QPainter painter(&cell);
    painter.drawImage(2, 2, scaled);
    painter.end();
    return QPixmap::fromImage(cell);
}

} // namespace

bool IsReadablePicture(const QByteArray &AData)
{
    return !PictureFromBytes(AData).isNull();
}

TdsCompany::TdsCompany(QObject *AParent) : TtvnGridModel(AParent)
{
}

void TdsCompany::SetCompany(std::unique_ptr<TCompanyEditFormFull> AValue)
{
    // The reset must begin before the old company is freed, since views still refer to its rows.
    // Pointers obtained earlier from Company() or MetaValue are invalid afterwards.
    beginResetModel();
    FCompany = std::move(AValue);
    SetModified(false);
    endResetModel();
}

TCompanyMetaValue *TdsCompany::MetaValue(int ARow) const
{
    // The result can also be nullptr for a valid index, when the slot itself is empty.
    if (!FCompany || ARow < 0 || size_t(ARow) >= FCompany->MetaValues.size())
        return nullptr;
    return FCompany->MetaValues[size_t(ARow)].get();
}

int TdsCompany::RowCount() const
{
    return FCompany ? int(FCompany->MetaValues.size()) : 0;
}

bool TdsCompany::AddMetaItem()
{
    if (!FCompany)
        return false;
    // Kinds are tried in code list order: with kinds 1, 2 and 3 in the list and 1 and 3 in use,
    // the new row gets kind 2.
    for (const auto &code : FCompany->ValueTypeCodelist) {
        if (!code)
            continue;
        const qint32 kind = qint32(code->code);
        const bool used = std::any_of(FCompany->MetaValues.begin(), FCompany->MetaValues.end(),
                                      [kind](const auto &AValue) { return AValue && AValue->Kind == kind; });
        if (used)
            continue;
        const int row = RowCount();
        // Qt requires this call before the vector grows; row is the old count and so the index of
        // the appended value.
        beginInsertRows(QModelIndex(), row, row);
        auto value = std::make_unique<TCompanyMetaValue>();
        value->Kind = kind;
        FCompany->MetaValues.push_back(std::move(value));
        endInsertRows();
        SetModified(true);
        return true;
    }
    return false;
}

Variant TdsCompany::GetValue(int ARow, int AItemCode) const
{
    const TCompanyMetaValue *value = MetaValue(ARow);
    if (!value)
        return Variant::Null();
    switch (AItemCode) {
    case ccKind: return Variant(TKRDCodeListUtility::FindDescription(FCompany->ValueTypeCodelist, value->Kind, clfDescription1));
    case ccText: return value->Value.HasValue() ? Variant(value->Value.Value()) : Variant::Null();
    case ccData: return value->Data ? Variant(qint64(value->Data->Size())) : Variant::Null();
    default: return Variant::Null();
    }
}

void TdsCompany::Changed(int ARow)
{
    // Every accepted edit makes the server take the row's value.
    if (TCompanyMetaValue *value = MetaValue(ARow))
        value->Ignore = false;
    SetModified(true);
    // The whole row is reported, not just the edited column.
    Q_EMIT dataChanged(index(ARow, 0), index(ARow, columnCount() - 1));
}

bool TdsCompany::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    TCompanyMetaValue *value = MetaValue(ARow);
    if (!value)
        return false;
    switch (AItemCode) {
    case ccText:
        // An empty or null entry is stored as null, not as an empty string.
        value->Value = AValue.IsEmptyOrNull() ? NullableString() : NullableString(AValue.ToString());
        Changed(ARow);
        return true;
    case ccData:
        if (!AValue.IsEmptyOrNull())
            return false;
        return ClearPicture(ARow);
    // The kind column ends here too, so a row keeps the kind AddMetaItem or the loaded company
    // gave it.
    default:
        return false;
    }
}

QVariant TdsCompany::data(const QModelIndex &AIndex, int ARole) const
{
    if (AIndex.isValid() && AIndex.column() < columnCount() && Column(AIndex.column()).ItemCode == ccData) {
        const TCompanyMetaValue *value = MetaValue(AIndex.row());
        // The empty result keeps the byte count that GetValue supplies for this column from
        // appearing as text beside the picture.
        if (ARole == Qt::DisplayRole || ARole == Qt::EditRole)
            return {};
        if (ARole == Qt::DecorationRole) {
            if (!value || !value->Data || value->Data->Size() == 0)
                return {};
            const QImage image = PictureFromBytes(value->Data->Data());
            if (image.isNull())
                return {};
            return CellPicture(image);
        }
    }
    return TtvnGridModel::data(AIndex, ARole);
}

QByteArray TdsCompany::PictureData(int ARow) const
{
    const TCompanyMetaValue *value = MetaValue(ARow);
    return value && value->Data ? value->Data->Data() : QByteArray();
}

bool TdsCompany::SetPictureData(int ARow, const QByteArray &AData)
{
    TCompanyMetaValue *value = MetaValue(ARow);
    // Both checks precede any change, so unreadable bytes leave the former picture in place.
    if (!value || !IsReadablePicture(AData))
        return false;
    if (!value->Data)
        value->Data = std::make_unique<TSerializableStream>();
    value->Data->SetData(AData);
    // Rewinds the stream so that the next reader starts at the first byte.
    value->Data->SetPosition(0);
    Changed(ARow);
    return true;
}

bool TdsCompany::ClearPicture(int ARow)
{
    TCompanyMetaValue *value = MetaValue(ARow);
    if (!value)
        return false;
    // Succeeds even when the row had no picture, and still marks the row and the model as changed.
    value->Data.reset();
    Changed(ARow);
    return true;
}
