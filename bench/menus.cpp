// Paints a 20-item popup and a 5-button tool bar in every theme and colour scheme and
// reports microseconds per paint, beside RapidJSON's parse of a 20-entry menu as JSON
// in the same process as a yardstick for the machine's speed.

#include "tvnLookAndFeel.h"
#include "tvnMenuAnimation.h"
#include "tvnMenuEditorEx.h"
#include "tvnThemes.h"
#include "tvnToolBar.h"

#include <QApplication>
#include <QImage>

#include "BenchRatio.h"
#include <rapidjson/document.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// The bar that TScene opens its popup from. Add calls AddMenuItem from inside the class, so that
// the scene can hang its root item on the bar.
class TBenchMenuBar : public TtvnMenuViewer
{
public:
    using TtvnMenuViewer::TtvnMenuViewer;
    bool IsVertical() const override { return false; }
    bool HoverOpensSubMenus() const override { return false; }
    void Add(TtvnBaseItemEx *AItem) { AddMenuItem(AItem); }
};

// A window with a bar, a 20-item sub-menu open in a popup, and a 5-button tool bar.
struct TScene
{
    // The one member that TScene deletes itself. The raw pointers below are not touched by its
    // destructor; most of these objects are given the window as their parent instead.
    std::unique_ptr<QWidget> Window;
    TtvnLookAndFeelController *Controller = nullptr;
    TBenchMenuBar *Bar = nullptr;
    TtvnPopupView *Popup = nullptr;
    TtvnToolBar *ToolBar = nullptr;
    TcxImageList *Images = nullptr;

    TScene(const QString &ATheme, const QString &AScheme)
    {
        Window = std::make_unique<QWidget>();
        Window->resize(800, 600);
        Controller = new TtvnLookAndFeelController(Window.get());
        Controller->SetTheme(ATheme);
        Controller->SetColorScheme(AScheme);
        Images = new TcxImageList(Window.get(), 16, 16);
        QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels until it is filled. This plain square is the first
        // image in the list, and the menu items and tool buttons below all use it through image
        // index 0.
        glyph.fill(QColor(40, 90, 160));
        Images->Add(glyph);
        auto *editor = new TtvnMenuEditorEx(Window.get());
        auto *root = new TtvnSubMenuItemEx(editor);
        root->SetCaption("File");
        root->SetParent(editor);
        for (int i = 0; i < 20; ++i) {
            // Separators fall at i = 6 and i = 13, so the 20 items are 18 entries and 2
            // separators. The cast gives both branches of the conditional the base pointer type. A
            // separator gets a caption and an image index like the others.
            TtvnBaseItemEx *item = i % 7 == 6 ? static_cast<TtvnBaseItemEx *>(new TtvnSeparatorMenuItemEx(editor))
                                              : new TtvnMenuItemEx(editor);
            item->SetCaption(QStringLiteral("Menu entry %1").arg(i + 1));
            item->SetImageIndex(0);
            item->SetParent(root);
        }
        Bar = new TBenchMenuBar(Window.get());
        Bar->setGeometry(0, 0, 800, 24);
        Bar->SetLookAndFeelController(Controller);
        Bar->SetImages(Images);
        Bar->Add(root);
        Window->show();
        // Opened at the lower edge of the bar, which is 24 high, once the window is shown.
        Popup = TtvnPopupView::Popup(Bar, QPoint(0, 24), root);
        StopWindowAnimation(nullptr);

        ToolBar = new TtvnToolBar(Window.get());
        ToolBar->setGeometry(0, 100, 800, 36);
        ToolBar->SetLookAndFeelController(Controller);
        ToolBar->ToolButtonSettings()->ShowButtonCaption = true;
        for (int i = 0; i < 5; ++i) {
            // Made without a parent and handed over to the tool bar by AddToolbarControl below.
            auto *button = new TtvnToolButton;
            button->SetCaption(QStringLiteral("Button %1").arg(i + 1));
            button->SetImages(Images);
            button->SetImageIndex(0);
            ToolBar->AddToolbarControl(button);
        }
    }
};

// The scene is built before the loop, so creating the widgets and choosing the theme are not
// timed; one pass is one paint into an image. constBits reads the pixels without detaching the
// image, where bits could add a copy to the timing.
void PaintPopup(benchmark::State &state, QString ATheme, QString AScheme)
{
    TScene scene(ATheme, AScheme);
    for (auto _ : state) {
        QImage image = scene.Popup->PaintBitmap();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void PaintToolBar(benchmark::State &state, QString ATheme, QString AScheme)
{
    TScene scene(ATheme, AScheme);
    for (auto _ : state) {
        QImage image = scene.ToolBar->PaintBitmap();
        benchmark::DoNotOptimize(image.constBits());
        // The buttons are painted one by one besides the bar itself, so the reported time is that
        // of the bar and its buttons together. The unchecked cast relies on TScene adding nothing
        // but TtvnToolButton controls.
        for (int i = 0; i < scene.ToolBar->ToolbarControlCount(); ++i) {
            QImage button = static_cast<TtvnToolButton *>(scene.ToolBar->GetControl(i))->PaintBitmap();
            benchmark::DoNotOptimize(button.constBits());
        }
    }
}

// Twenty objects that differ only in their number, from "Menu entry 1" to "Menu entry 20", with a
// comma before each but the first. The separators of the painted menu have no counterpart here.
std::string MenuJson()
{
    std::string text = "[";
    for (int i = 0; i < 20; ++i)
        text += (i ? "," : "") + std::string("{\"Caption\":\"Menu entry ") + std::to_string(i + 1) +
                "\",\"ImageIndex\":0,\"Enabled\":true,\"ShortCut\":0,\"MenuNumber\":\"" + std::to_string(i + 1) + "\"}";
    return text + "]";
}

void RapidJsonParseMenu(benchmark::State &state)
{
    // Made once, outside the timing. Parse leaves its input unchanged, so each pass reads the same
    // text.
    const std::string text = MenuJson();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text.c_str(), text.size());
        benchmark::DoNotOptimize(&doc);
    }
}


} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, whose constructor loads the platform plugin. A value
    // already set in the environment is kept, so the paints can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes before the first scene, as a scene asks for its theme by name.
    RegisterThemeClasses();

    struct TCase { const char *Theme; const char *Scheme; };
    const TCase cases[] = {
        {"TtvnThemeDefault", "Default"}, {"TtvnThemeTervane", "Blue"},   {"TtvnThemeTervane", "Black"},
        {"TtvnThemeTervane", "Silver"},  {"TtvnThemeTervane", "Green"}, {"TtvnThemeTervane", "Gray"},
        {"TtvnThemeKRD", "Blue"},
        {"TtvnThemeOstrel", "Morvik"},   {"TtvnThemeOstrel", "Delsano"}, {"TtvnThemeOstrel", "Rostam"},
        {"TtvnThemeTavrin", "Blue"},     {"TtvnThemeQuellan", "Brennik"}, {"TtvnThemeQuellan", "Feldmar"},
        {"TtvnThemeMirebo", "Skin 1"},
    };
    for (const TCase &c : cases) {
        const std::string suffix = std::string(c.Theme) + "/" + c.Scheme;
        // The theme and scheme are passed as QString values that the registered benchmark keeps
        // for its later run. A full name reads, for example, "popup20/TtvnThemeKRD/Blue".
        benchmark::RegisterBenchmark(("popup20/" + suffix).c_str(), PaintPopup, QString(c.Theme), QString(c.Scheme))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("toolbar5/" + suffix).c_str(), PaintToolBar, QString(c.Theme), QString(c.Scheme))
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("rapidjson/parse_menu20", RapidJsonParseMenu)->Unit(benchmark::kMicrosecond);

    std::vector<std::pair<std::string, std::string>> pairs;
    // The names are put together in the same way as at registration and must stay equal to those,
    // since a pair refers to its benchmarks by name only. The 14 cases give 28 pairs, all against
    // the one menu parse.
    for (const TCase &c : cases) {
        const std::string suffix = std::string(c.Theme) + "/" + c.Scheme;
        pairs.emplace_back("popup20/" + suffix, "rapidjson/parse_menu20");
        pairs.emplace_back("toolbar5/" + suffix, "rapidjson/parse_menu20");
    }
    return RunBenchmarksWithRatios(argc, argv, pairs);
}
