/*
 * Draws the icons of the tile menu and turns a click on a tile into a tab change or a newly opened
 * screen. The icons are painted into QImages, which Qt allows outside the GUI thread, so the
 * drawing can run ahead in the background and the next menu made collects the result. The
 * hand-over goes through one shared future, whose valid state tells whether a prepared set is
 * waiting. That future is used without a lock, so the two static methods and the constructor must
 * be called from one thread.
 */
#include "dClient.Main.Menu.h"

#include "Shared.TDIManager.h"
#include "tvnImageList.h"
#include "tvnTileControl.h"
#include "uClient.Application.h"
#include "uClient.TDIManager.h"
#include "uExceptions.h"

#include <QPainter>
#include <QPainterPath>

#include <future>
#include <vector>

namespace {

// Simple white line glyphs, one per icon index.
QImage Icon(int AIndex)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (AIndex) {
    case 0: {   // farm: a barn
        QPainterPath barn;
        barn.moveTo(10, 56); barn.lineTo(10, 28); barn.lineTo(32, 10); barn.lineTo(54, 28); barn.lineTo(54, 56);
        barn.closeSubpath();
        p.drawPath(barn);
        p.drawRect(QRectF(25, 38, 14, 18));
        break;
    }
    case 1:     // users: two heads
        p.drawEllipse(QPointF(24, 22), 8, 8);
        p.drawEllipse(QPointF(42, 24), 7, 7);
        // Arc angles count in sixteenths of a degree, so 0 and 180 * 16 draw the upper half of the
        // ellipse, the shoulders below a head.
        p.drawArc(QRectF(10, 34, 28, 24), 0, 180 * 16);
        p.drawArc(QRectF(30, 36, 24, 20), 0, 180 * 16);
        break;
    case 2:     // printing: a printer
        p.drawRect(QRectF(10, 24, 44, 20));
        p.drawRect(QRectF(18, 10, 28, 14));
        p.drawRect(QRectF(18, 40, 28, 16));
        break;
    case 3:     // completion: a check in a circle
        p.drawEllipse(QPointF(32, 32), 22, 22);
        p.drawPolyline(QPolygonF({QPointF(21, 33), QPointF(29, 41), QPointF(44, 24)}));
        break;
    case 6:     // planning: a calendar
        p.drawRect(QRectF(10, 14, 44, 40));
        p.drawLine(QPointF(10, 26), QPointF(54, 26));
        p.drawLine(QPointF(22, 8), QPointF(22, 18));
        p.drawLine(QPointF(42, 8), QPointF(42, 18));
        break;
    case 7:     // groups: three dots in a ring
        p.drawEllipse(QPointF(32, 32), 22, 22);
        for (const QPointF &c : {QPointF(32, 22), QPointF(23, 38), QPointF(41, 38)})
            p.drawEllipse(c, 4, 4);
        break;
    case 8:     // settings: a gear
        p.drawEllipse(QPointF(32, 32), 10, 10);
        // Eight teeth, 45 degrees apart. save and restore undo the shift and the turn, so tooth 3
        // stands at 135 degrees from upright instead of adding to the turns before it.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(32, 32);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -16), QPointF(0, -22));
            p.restore();
        }
        p.drawEllipse(QPointF(32, 32), 17, 17);
        break;
    // Indexes 4, 5, 9 and 10 of the eleven end here and share one glyph.
    default:    // a milk drop
        p.drawEllipse(QPointF(32, 38), 14, 14);
        p.drawLine(QPointF(22, 28), QPointF(32, 10));
        p.drawLine(QPointF(42, 28), QPointF(32, 10));
        break;
    }
    return image;
}

constexpr int IconCount = 11;

std::vector<QImage> DrawIcons()
{
    std::vector<QImage> icons;
    icons.reserve(IconCount);
    for (int i = 0; i < IconCount; ++i)
        icons.push_back(Icon(i));
    return icons;
}

// A default future is not valid, so "never prepared" and "already collected by a menu" look the
// same to the callers.
std::future<std::vector<QImage>> &PreparedIcons()
{
    static std::future<std::vector<QImage>> icons;
    return icons;
}

} // namespace

void TdmClientMenu::PrepareIcons()
{
    // launch::async starts the drawing at once instead of delaying it until get(). A second call
    // while a set is waiting changes nothing; after a menu has taken the set, a call prepares a
    // new one.
    if (!PreparedIcons().valid())
        PreparedIcons() = std::async(std::launch::async, DrawIcons);
}

void TdmClientMenu::WaitForPreparedIcons()
{
    // wait() leaves the future valid, so a menu can still collect the icons afterwards.
    if (PreparedIcons().valid())
        PreparedIcons().wait();
}

TdmClientMenu::TdmClientMenu(QObject *AOwner)
    : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmClientMenu"));
    ilMainMenu = new TCustomImageList(this, 64, 64);
    // Prepared icons serve the first menu; a later one draws its own.
    const std::vector<QImage> icons = PreparedIcons().valid() ? PreparedIcons().get() : DrawIcons();
    for (const QImage &icon : icons)
        ilMainMenu->Add(icon);
}

// The results are the case numbers of Icon: form id 14 gives 6, the calendar, while 18 has no case
// and gives -1.
int TdmClientMenu::IconIndexOfFormID(int AFormID)
{
    switch (AFormID) {
    case 12: return 0;
    case 13: return 1;
    case 14: return 6;
    case 15: return 7;
    case 16: return 2;
    case 17: return 8;
    case 19: return 3;
    default: return -1;
    }
}

void TdmClientMenu::DoExecuteAction(QObject *ASender)
{
    auto *tile = qobject_cast<TtvnTile *>(ASender);
    if (!tile)
        return;
    const std::shared_ptr<ITDIManager> tdi = GetTDIManager();
    TTDITabControl *tabs = tdi->GetTabControl();
    // A tab is switched to as a click on it does, so its screen is shown and the menu hidden.
    if (tile->FormID() <= 0) {
        if (tabs && tabs->TabCount() > 0)
            tabs->SelectTabByUser(0);
        return;
    }
    // Tabs are compared by caption, not by form id, and the first match wins. Returning here keeps
    // a click on the tile of an open screen from asking for that screen again.
    if (tabs)
        for (int i = 0; i < tabs->TabCount(); ++i)
            if (tabs->TabCaption(i).compare(tile->Caption(), Qt::CaseInsensitive) == 0) {
                tabs->SelectTabByUser(i);
                return;
            }
    // A screen that cannot open (not built, not registered) is reported, not fatal.
    try {
        tdi->OpenFormByID(tile->FormID(), false);
    } catch (const Exception &E) {
        ShowUnhandledException(E.Message());
    } catch (const std::exception &E) {
        ShowUnhandledException(QString::fromUtf8(E.what()));
    }
}
