#pragma once
// A status bar that holds a row of typed panels (text, image, date and time, news ticker,
// progress, and a text panel that opens a toast). The bar lays the panels out side by side,
// paints them through an off-screen image, routes clicks, double clicks, context menus and
// hints to the panel under the mouse, shows a size grip and can show one "simple" text
// instead of the panels, also for a limited time.

#include "tvnComponent.h"
#include "tvnImageList.h"
#include "tvnMenuConsts.h"
#include "uColor.h"
#include "uMessageDialogTypes.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;
class TtvnCustomStatusBar;
class TtvnStatusBar;

enum TtvnPanelStyle { psNone, psUltraFlat, psFlatRaised, psFlatlowered, psRaised, psLowered, psFrameLowered, psFrameRaised };
enum TTextTruncation { ttNone, ttEndEllipsis, ttPathEllipsis };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The progress panel's fill; kept in its own namespace, as the gradient panel has a settings
// class of the same name.
namespace tvnStatusBar {
enum TGradientStyle { gtSolid, gtLeftRight, gtRightLeft, gtTopBottom, gtBottomTop };
}
using tvnStatusBar::gtBottomTop;
using tvnStatusBar::gtLeftRight;
using tvnStatusBar::gtRightLeft;
using tvnStatusBar::gtSolid;
using tvnStatusBar::gtTopBottom;

// A font with its colour, as the panels' fonts carry one.
struct TtvnFont
{
    QFont Font;
    TColor Color = clWindowText;
    bool operator==(const TtvnFont &AOther) const { return Font == AOther.Font && Color == AOther.Color; }
};

// Draws AText single-line and vertically centred in ARect with the alignment and truncation;
// a disabled text is embossed (highlight one pixel right and down, then shadow in place).
void DrawPanelText(QPainter *ACanvas, const TRect &ARect, const QString &AText, TAlignment AAlignment,
                   TTextTruncation ATruncation, bool AEnabled, const TtvnFont &AFont);
// AText shortened to AWidth pixels: with "..." at the end, or, for a path, in the middle so
// that the part after the last separator stays.
QString TruncatedPanelText(const QFontMetrics &AMetrics, const QString &AText, int AWidth, TTextTruncation ATruncation);
// The frame of a panel rectangle in the given style.
void DrawPanelFrame(QPainter *ACanvas, const TRect &ARect, TtvnPanelStyle AStyle, TColor AUltraFlatColor);

class TtvnBasePanel : public TtvnComponent
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnBasePanel(QObject *AOwner = nullptr);
    ~TtvnBasePanel() override;

    TtvnCustomStatusBar *Parent() const { return FParent; }
    // Lists the panel in Value's panels (the bar then owns it); nil takes it out of its bar.
    void SetParent(TtvnCustomStatusBar *Value);
    // The streaming parent: it must be a status bar (EInvalidCast otherwise).
    void ReadState(QObject *AReaderParent);

    TRect PaintRect() const { return FRect; }
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    QString Text() const { return FText; }
    void SetText(const QString &Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TtvnPanelStyle PanelStyle() const { return FPanelStyle; }
    void SetPanelStyle(TtvnPanelStyle Value);
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor Value);
    bool FullWidth() const { return FFullWidth; }
    void SetFullWidth(bool Value);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }
    QMenu *PopupMenu() const { return FPopupMenu.data(); }
    void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }
    const TtvnFont &Font() const { return FFont; }
    void SetFont(const TtvnFont &Value);
    int TextOffset() const { return FTextOffset; }
    void SetTextOffset(int Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TTextTruncation TextTruncation() const { return FTextTruncation; }
    void SetTextTruncation(TTextTruncation Value);
    bool IsLastPanel() const { return FIsLastPanel; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    std::function<void(QObject *ASender, QPoint AMousePos, bool &AHandled)> OnContextPopup;

    virtual void PaintPanel(QPainter *ACanvas);
    virtual void Changed(bool AResize);
    virtual void Click();
    virtual void DblClick();
    virtual void ContextPopup(QPoint AMousePos, bool &AHandled);

protected:
    // True when the bar paints with the style (the typed panels then draw no frame).
    bool Styled() const;
    TColor UltraFlatColor() const;
    void Frame(QPainter *ACanvas, const TRect &ARect) const;
    void Fill(QPainter *ACanvas, const TRect &ARect) const;
    // The rectangle with TextOffset applied for the alignment.
    TRect OffsetTextRect(TRect ARect) const;

private:
    friend class TtvnCustomStatusBar;
    TRect FRect;
    TtvnCustomStatusBar *FParent = nullptr;
    int FWidth = 50;
    QString FText;
    bool FVisible = true;
    TtvnPanelStyle FPanelStyle = psUltraFlat;
    TColor FFillColor = clBtnFace;
    bool FFullWidth = false;
    bool FShowHint = false;
    QString FHint;
    QPointer<QMenu> FPopupMenu;
    TtvnFont FFont;
    int FTextOffset = 0;
    bool FEnabled = true;
    TAlignment FAlignment = taLeftJustify;
    TTextTruncation FTextTruncation = ttNone;
    bool FIsLastPanel = false;
    QPointer<QObject> FOwnerBeforeBar;
};

class TtvnTextPanel : public TtvnBasePanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnTextPanel(QObject *AOwner = nullptr);

    QString PrefixText() const { return FPrefixText; }
    void SetPrefixText(const QString &Value);
    const TtvnFont &PrefixFont() const { return FPrefixFont; }
    void SetPrefixFont(const TtvnFont &Value);
    TAlignment ImageAlignment() const { return FImageAlignment; }
    void SetImageAlignment(TAlignment Value);
    TCustomImageList *Images() const { return FImages.data(); }
    void SetImages(TCustomImageList *Value);
    int ImageOffset() const { return FImageOffset; }
    void SetImageOffset(int Value);
    bool ImageAllwaysEnabled() const { return FImageAllwaysEnabled; }
    void SetImageAllwaysEnabled(bool Value);
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex Value);

    void PaintPanel(QPainter *ACanvas) override;

    // The image and text rectangles of the panel rectangle (an empty image rectangle
    // without an image).
    TRect ImageRect() const;
    TRect TextRect() const;

protected:
    bool HasImage() const;
    void DrawImage(QPainter *ACanvas, const TRect &AImageRect) const;

private:
    QString FPrefixText;
    TtvnFont FPrefixFont;
    TAlignment FImageAlignment = taLeftJustify;
    QPointer<TCustomImageList> FImages;
    int FImageOffset = 0;
    bool FImageAllwaysEnabled = false;
    TImageIndex FImageIndex = -1;
};

class TtvnGlyphPanel : public TtvnBasePanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnGlyphPanel(QObject *AOwner = nullptr);

    TCustomImageList *Images() const { return FImages.data(); }
    void SetImages(TCustomImageList *Value);
    TImageIndex ImageIndex() const { return FImageIndex; }
    void SetImageIndex(TImageIndex Value);
    TAlignment ImageAlignment() const { return FImageAlignment; }
    void SetImageAlignment(TAlignment Value);
    bool ImageAllwaysEnabled() const { return FImageAllwaysEnabled; }
    void SetImageAllwaysEnabled(bool Value);
    int ImageOffset() const { return FImageOffset; }
    void SetImageOffset(int Value);

    void PaintPanel(QPainter *ACanvas) override;

private:
    QPointer<TCustomImageList> FImages;
    TImageIndex FImageIndex = -1;
    TAlignment FImageAlignment = taLeftJustify;
    bool FImageAllwaysEnabled = false;
    int FImageOffset = 0;
};

// A panel with an update timer (1000 ms, started by the typed panels); each tick runs
// TimerTick, which does nothing for a panel without a bar.
class TtvnBaseTimerPanel : public TtvnBasePanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnBaseTimerPanel(QObject *AOwner = nullptr);
    ~TtvnBaseTimerPanel() override;

    // Stored only: the interval is taken when the timer starts.
    int UpdateInterval() const { return FUpdateInterval; }
    void SetUpdateInterval(int Value) { FUpdateInterval = Value; }
    QTimer *UpdateTimer() const { return FTimer; }

    // What one tick of the update timer does.
    void TimerTick();

protected:
    virtual void DoTimer() {}
    void StartTimer();
    void StopTimer();

private:
    QTimer *FTimer = nullptr;
    int FUpdateInterval = 1000;
};

class TtvnDateTimePanel : public TtvnBaseTimerPanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnDateTimePanel(QObject *AOwner = nullptr);

    // A Qt date/time format: the short date format, ", " and the long time format.
    QString Format() const { return FFormat; }
    void SetFormat(const QString &Value);
    // The current date and time by Format.
    QString DisplayText() const;

    void PaintPanel(QPainter *ACanvas) override;

protected:
    void DoTimer() override;

private:
    QString FFormat;
};

class TtvnNewsTickerPanel : public TtvnBaseTimerPanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnNewsTickerPanel(QObject *AOwner = nullptr);

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    QStringList Lines() const { return FLines; }
    // New lines while active rebuild the ticker.
    void SetLines(const QStringList &Value);
    // Stored only.
    int WaitOnNewLine() const { return FWaitOnNewLine; }
    void SetWaitOnNewLine(int Value) { FWaitOnNewLine = Value; }

    // The prepared ticker image and the row it is read from.
    const QImage &TickerImage() const { return FTicker; }
    // The ticker's height in the bar's pixels.
    int TickerHeight() const;
    int ReadPosition() const { return FReadPosition; }
    // Builds the ticker image for the panel's current rectangle.
    void PrepareTicker();

    void PaintPanel(QPainter *ACanvas) override;

protected:
    void DoTimer() override;

private:
    bool FActive = false;
    QStringList FLines;
    int FWaitOnNewLine = 100;
    QImage FTicker;
    int FReadPosition = 0;
};

class TtvnProgressPanel : public TtvnBasePanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnProgressPanel(QObject *AOwner = nullptr);

    double Min() const { return FMin; }
    void SetMin(double Value);
    double Max() const { return FMax; }
    void SetMax(double Value);
    double Position() const { return FPosition; }
    void SetPosition(double Value);
    double Percentage() const { return FPercentage; }
    void SetPercentage(double Value);
    int Offset() const { return FOffset; }
    void SetOffset(int Value);
    // Stored only.
    bool Smooth() const { return FSmooth; }
    void SetSmooth(bool Value) { FSmooth = Value; }
    TColor ColorStart() const { return FColorStart; }
    void SetColorStart(TColor Value);
    TColor ColorEnd() const { return FColorEnd; }
    void SetColorEnd(TColor Value);
    tvnStatusBar::TGradientStyle GradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(tvnStatusBar::TGradientStyle Value);
    int Step() const { return FStep; }
    void SetStep(int Value) { FStep = Value; }

    // Position + Step, or back to the start past Max.
    void StepIt();
    // The rectangle the bar fills at the current percentage (empty when nothing is filled).
    TRect BarRect() const;

    void PaintPanel(QPainter *ACanvas) override;

private:
    void UpdatePercentage();

    double FMin = 0;
    double FMax = 100;
    double FPosition = 0;
    double FPercentage = 0;
    int FOffset = 2;
    bool FSmooth = true;
    TColor FColorStart = clHighlight;
    TColor FColorEnd = TColor(0xFFFFFF);
    tvnStatusBar::TGradientStyle FGradientStyle = gtSolid;
    int FStep = 1;
};

// What the toast of a popup panel shows. The setters copy the given values.
class TtvnPopupPanelSettings
{
public:
    TtvnPopupPanelSettings();

    QString Title;
    TtvnFont TitleFont;
    QStringList Text;
    TtvnFont TextFont;
    TMsgDlgType ImageType = mtCustom;
    QPointer<TCustomImageList> Images;
    TImageIndex ImageIndex = -1;
    QImage Picture;
    bool PopupOnDblClick = true;
};

class TtvnPopupPanel : public TtvnTextPanel
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TtvnPopupPanel(QObject *AOwner = nullptr);

    TtvnPopupPanelSettings *PopupSettings() { return &FPopupSettings; }
    void SetPopupSettings(const TtvnPopupPanelSettings &Value) { FPopupSettings = Value; }
    QString PrefixText() const { return FPrefixText; }
    void SetPrefixText(const QString &Value);
    const TtvnFont &PrefixFont() const { return FPrefixFont; }
    void SetPrefixFont(const TtvnFont &Value);

    // Opens the toast with the settings.
    void Popup();

    void DblClick() override;
    void PaintPanel(QPainter *ACanvas) override;

private:
    TtvnPopupPanelSettings FPopupSettings;
    QString FPrefixText;
    TtvnFont FPrefixFont;
};

class TtvnCustomStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TtvnCustomStatusBar(QWidget *AParent = nullptr);
    ~TtvnCustomStatusBar() override;

    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool Value);
    QString SimpleText() const { return FSimpleText; }
    void SetSimpleText(const QString &Value);
    TAlignment SimpleAlignment() const { return FSimpleAlignment; }
    void SetSimpleAlignment(TAlignment Value);
    bool ShowSizeGrip() const { return FShowSizeGrip; }
    void SetShowSizeGrip(bool Value) { FShowSizeGrip = Value; }
    TtvnPanelStyle SimplePanelStyle() const { return FSimplePanelStyle; }
    void SetSimplePanelStyle(TtvnPanelStyle Value);
    TTextTruncation SimpleTextTruncation() const { return FSimpleTextTruncation; }
    void SetSimpleTextTruncation(TTextTruncation Value);
    TColor UltraFlatColor() const { return FUltraFlatColor; }
    void SetUltraFlatColor(TColor Value);
    bool NativeStyle() const { return FNativeStyle; }
    void SetNativeStyle(bool Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    const QList<TtvnBasePanel *> &Panels() const { return FPanels; }
    TtvnBasePanel *Panel(int AIndex) const;
    int Count() const { return int(FPanels.size()); }
    // Lists APanel (never twice) and makes it the panel's bar; returns its index.
    int Add(TtvnBasePanel *APanel);
    // Takes APanel out of the list; the bar no longer frees it.
    void Remove(TtvnBasePanel *APanel);
    // Frees the panel at AIndex.
    void Delete(int AIndex);
    void Move(int ACurIndex, int ANewIndex);

    void ShowSimpleTextTimed(const QString &AText, int ATime);
    void CancelSimpleTextTimed();
    QTimer *SimpleTextTimer() const { return FSimpleTextTimer; }

    // Places the panels side by side (not while loading).
    void UpdatePanelLayout();
    // Scales the bar's height and every panel's width by AM / AD.
    void ScaleBy(int AM, int AD);
    // The pixels per inch the bar's sizes are given for; a change scales the bar.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue);

    // Paints what the bar shows at (0, 0) of ACanvas.
    void PaintTo(QPainter *ACanvas);
    // The first panel whose rectangle holds APoint; nil when none.
    TtvnBasePanel *PanelAt(const QPoint &APoint) const;
    // The hint the bar shows at APoint: the panel's hint when it shows hints, else empty.
    QString HintAt(const QPoint &APoint) const;
    bool SizeGripVisible() const;
    bool InSizeGrip(const QPoint &APoint) const;

    bool IsLoading() const { return FLoading; }
    void SetLoading(bool AValue);
    // Schedules a repaint (nothing while the bar is being freed).
    void Repaint();

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    // Asks the window system to resize the window from its bottom-right corner.
    virtual bool RequestSystemResize();

private:
    friend class TtvnBasePanel;
    void PanelDestroyed(TtvnBasePanel *APanel);

    bool FSimplePanel = false;
    QString FSimpleText;
    TAlignment FSimpleAlignment = taLeftJustify;
    bool FShowSizeGrip = true;
    TtvnPanelStyle FSimplePanelStyle = psUltraFlat;
    TTextTruncation FSimpleTextTruncation = ttNone;
    QString FStoredSimpleText;
    TColor FUltraFlatColor = clBtnShadow;
    bool FNativeStyle = true;
    TColor FColor = clBtnFace;
    QList<TtvnBasePanel *> FPanels;
    QImage FSizeGrip;
    QTimer *FSimpleTextTimer = nullptr;
    int FPixelsPerInch = 96;
    bool FLoading = false;
    bool FDestroying = false;
    bool FClicked = false;
    QPointer<TtvnBasePanel> FHintPanel;
};

class TtvnStatusBar : public TtvnCustomStatusBar
{
    Q_OBJECT
public:
    using TtvnCustomStatusBar::TtvnCustomStatusBar;
};

// The process-wide list of panel classes (registration order, no duplicates).
void RegisterPanelClass(const QMetaObject *APanelClass);
QList<const QMetaObject *> PanelClasses();
// Registers the library's six panel classes.
void RegisterStatusBarPanelClasses();
