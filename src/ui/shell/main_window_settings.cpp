// Preferences and window geometry between the settings store and the window.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_widgets.h"

#include "ui/controls/grid_ex.h"
#include "ui/controls/scroll_list_box.h"

#include "app/adapter_port.h"
#include "app/app_settings.h"

#include <QSplitter>
#include <QTableView>
#include <cmath>

namespace {

// Bounds for sizes read back from the file, which may have been edited.
constexpr int kMaxWindowSide = 16384;
// Also the floor for the frame grid in SetFrameGridHeight: a saved 20 becomes 60.
constexpr int kMinFilmGridHeight = 60;

} // namespace

// The dynamic_cast gives null for any other kind of serial port, which then keeps its setting and
// only the store is written.
void THalvexMainForm::SetPreferences(const TPreferences &Preferences)
{
    FPreferences = Preferences;
    if (auto *adapter = dynamic_cast<TAdapterPort *>(FSerialPort.get()))
        adapter->SetConfiguredPort(FPreferences.AdapterPort); // the next search uses it
    if (FAppSettings)
        FPreferences.Save(*FAppSettings);
}

// Does nothing once the window is visible, so it acts only before the first showing. Each read
// defaults to the current size, so a missing key leaves that size as it is.
void THalvexMainForm::RestoreGeometry()
{
    if (!FAppSettings || isVisible())
        return;
    if (FAppSettings->ReadValue(QStringLiteral("form_max"), isMaximized())) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const int height = FAppSettings->ReadValue(QStringLiteral("form_height"), this->height());
        const int width = FAppSettings->ReadValue(QStringLiteral("form_width"), this->width());
        // Zero or negative sizes are skipped; larger ones are capped, so 20000 by 900 becomes
        // 16384 by 900.
        if (width > 0 && height > 0)
            resize(qMin(width, kMaxWindowSide), qMin(height, kMaxWindowSide));
    }
    // The setters below compute from the splitters' current sizes, so this runs again after each
    // step that changes sizes.
    LayoutHiddenWindow(this);
    SetLeftPanelWidth(FAppSettings->ReadValue(QStringLiteral("left_panel_width"), double(FW->Shell.LeftPanel->width())));
    LayoutHiddenWindow(this);
    SetFilmGridHeight(FAppSettings->ReadValue(QStringLiteral("films_height"), double(FW->Films.sgFilms->height())));
    SetFrameRollWidth(
        FAppSettings->ReadValue(QStringLiteral("frame_roll_width"), double(FW->ImageRoll.lbFrameRoll->width())));
    LayoutHiddenWindow(this);
    // Without a saved height the splitter keeps its designed proportion.
    SetFrameGridHeight(FAppSettings->ReadValue(QStringLiteral("frames_height"), std::nan("")));
    LayoutHiddenWindow(this);
}

// Width and height are written only in the normal state, so a maximized, minimized or full-screen
// size never replaces the size to restore. form_max is always written.
void THalvexMainForm::SaveWindowSettings()
{
    if (!FAppSettings)
        return;
    FPreferences.Save(*FAppSettings);
    const Qt::WindowStates state = windowState();
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        FAppSettings->WriteValue(QStringLiteral("form_height"), height());
        FAppSettings->WriteValue(QStringLiteral("form_width"), width());
    }
    FAppSettings->WriteValue(QStringLiteral("form_max"), bool(state & Qt::WindowMaximized));
    FAppSettings->WriteValue(QStringLiteral("films_height"), double(FW->Films.sgFilms->height()));
    FAppSettings->WriteValue(QStringLiteral("frame_roll_width"), double(FW->ImageRoll.lbFrameRoll->width()));
    FAppSettings->WriteValue(QStringLiteral("frames_height"), double(FW->Frames.sgFrames->height()));
    FAppSettings->WriteValue(QStringLiteral("left_panel_width"), double(FW->Shell.LeftPanel->width()));
    if (FFilms)
        FAppSettings->WriteValue(QStringLiteral("films_sort"), FFilms->SortSetting());
}

// The saved value is the height of the grid, not of the pane. The pane's extra height above the
// grid is added back, the result is capped so the lower pane keeps its minimum hint, and the total
// is kept. For example, with sizes {300, 500} and a grid of 250 the extra is 50, so a saved 200
// asks for 250. With a lower pane hint of 120 the cap is 680, giving {250, 550}.
void THalvexMainForm::SetFilmGridHeight(double height)
{
    QList<int> sizes = FW->Shell.LeftPanelSplitter->sizes();
    // height == height is false only for NaN.
    if (sizes.size() != 2 || !(height == height)) // NaN from a damaged file
        return;
    const int total = sizes[0] + sizes[1];
    const int overhead = sizes[0] - FW->Films.sgFilms->height(); // header, notes
    const int wanted = overhead + qMax(kMinFilmGridHeight, qRound(qMin(height, double(kMaxWindowSide))));
    // qMax(0, ...) keeps the cap from going negative when the total is smaller than the lower
    // pane's hint.
    sizes[0] = qMin(wanted, qMax(0, total - FW->Shell.LeftPanelSplitter->widget(1)->minimumSizeHint().height()));
    sizes[1] = total - sizes[0];
    FW->Shell.LeftPanelSplitter->setSizes(sizes);
}

// Clamped between the panel's minimum width and what leaves the right pane its minimum hint. When
// the total is too small for both, the left panel's minimum wins.
void THalvexMainForm::SetLeftPanelWidth(double width)
{
    QList<int> sizes = FW->Shell.BodySplitter->sizes();
    if (sizes.size() != 2 || !(width == width))
        return;
    const int total = sizes[0] + sizes[1];
    const int least = FW->Shell.LeftPanel->minimumWidth();
    const int wanted = qMax(least, qRound(qMin(width, double(kMaxWindowSide))));
    sizes[0] = qMin(wanted, qMax(least, total - FW->Shell.BodySplitter->widget(1)->minimumSizeHint().width()));
    sizes[1] = total - sizes[0];
    FW->Shell.BodySplitter->setSizes(sizes);
}

// Here the preview's minimum width bounds the cap, instead of a size hint.
void THalvexMainForm::SetFrameRollWidth(double width)
{
    QList<int> sizes = FW->Shell.FrameRollSplitter->sizes();
    if (sizes.size() != 2 || !(width == width))
        return;
    const int total = sizes[0] + sizes[1];
    const int wanted = qMax(FW->ImageRoll.lbFrameRoll->minimumWidth(), qRound(qMin(width, double(kMaxWindowSide))));
    sizes[0] =
        qMin(wanted, qMax(FW->ImageRoll.lbFrameRoll->minimumWidth(), total - FW->ImageRoll.imgPreview->minimumWidth()));
    sizes[1] = total - sizes[0];
    FW->Shell.FrameRollSplitter->setSizes(sizes);
}

// The saved value is used directly as the upper pane's size, with no extra height added; the lower
// pane keeps its minimum hint.
void THalvexMainForm::SetFrameGridHeight(double height)
{
    QList<int> sizes = FW->Shell.FramesSplitter->sizes();
    if (sizes.size() != 2 || !(height == height))
        return;
    const int total = sizes[0] + sizes[1];
    const int wanted = qMax(kMinFilmGridHeight, qRound(qMin(height, double(kMaxWindowSide))));
    sizes[0] = qMin(wanted, qMax(0, total - FW->Shell.FramesSplitter->widget(1)->minimumSizeHint().height()));
    sizes[1] = total - sizes[0];
    FW->Shell.FramesSplitter->setSizes(sizes);
}
