/*
 * Gives the application its look once: the Fusion style, a palette of fixed colours, and one
 * stylesheet applied to every widget. A dynamic property on the application object marks it as
 * styled, so later calls do nothing. The palette is installed before the stylesheet, and wherever
 * a stylesheet rule matches a widget it takes precedence over the palette.
 */
#include "ui/app_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace {

// Rules select widgets by object name (#name) or by dynamic properties such as invalid, note and
// expanderHeader. Renaming a widget or property silently drops its styling. Qt evaluates property
// selectors when a widget is polished, so a widget whose property changes later keeps its old look
// until it is re-polished.
const char *const kStyleSheet = R"(
QMainWindow, QDialog { background: #F4F5F7; }
QWidget#TopToolbar { background: #FFFFFF; border-bottom: 1px solid #DADDE2; }
QToolButton { border: 1px solid transparent; border-radius: 5px; padding: 4px 8px; color: #2B3440; }
QToolButton:hover:enabled { background: #EAF1FB; border-color: #C9DAF0; }
QToolButton:pressed:enabled, QToolButton:checked { background: #D9E7F8; border-color: #AFC8EA; }
QToolButton:disabled { color: #A4ABB5; }
QFrame#ToolbarSeparator { background: #E1E4E8; max-width: 1px; min-width: 1px; margin: 6px 4px; }
QWidget#LeftPanel, QWidget#PreviewPane { background: #FFFFFF; }
QWidget#layoutMismatchBar { background: #FFF4D6; border: 1px solid #E8C872; border-radius: 4px; }
QWidget#layoutArchiveBar { background: #E8F1FB; border: 1px solid #B9D0EC; border-radius: 4px; }
QToolButton#bbUndoArchive { font-weight: 600; color: #2F6FB8; }
QToolButton[expanderHeader="true"] { font-weight: 600; color: #2B3440; padding: 4px 2px; border: none; }
QTableView { background: #FFFFFF; alternate-background-color: #F7F8FA; gridline-color: #ECEEF1;
             border: 1px solid #DADDE2; border-radius: 4px; selection-background-color: #2F6FB8; }
QHeaderView::section { background: #F4F5F7; color: #5A6472; border: none; border-bottom: 1px solid #DADDE2;
                       padding: 3px 6px; }
QListWidget, QListView { background: #FBFBFC; border: 1px solid #DADDE2; border-radius: 4px; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QTimeEdit, QDateTimeEdit {
    background: #FFFFFF; border: 1px solid #CDD2D8; border-radius: 4px; padding: 3px 5px; }
QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QDateEdit:focus, QTimeEdit:focus { border-color: #2F6FB8; }
QLineEdit[invalid="true"] { border-color: #C8423B; background: #FDECEC; }
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled, QDateEdit:disabled, QTimeEdit:disabled {
    background: #F4F5F7; color: #A4ABB5; }
QTabWidget::pane { border: 1px solid #DADDE2; border-radius: 4px; top: -1px; background: #FFFFFF; }
QTabBar::tab { padding: 5px 12px; color: #5A6472; border: 1px solid transparent; }
QTabBar::tab:selected { color: #2B3440; background: #FFFFFF; border: 1px solid #DADDE2; border-bottom-color: #FFFFFF;
                        border-top-left-radius: 4px; border-top-right-radius: 4px; }
QPushButton { background: #FFFFFF; border: 1px solid #C3C9D1; border-radius: 4px; padding: 5px 14px; color: #2B3440; }
QPushButton:hover:enabled { background: #EAF1FB; }
QPushButton:default { border-color: #2F6FB8; }
QPushButton:disabled { color: #A4ABB5; }
QGroupBox { font-weight: 600; border: 1px solid #DADDE2; border-radius: 5px; margin-top: 10px; padding: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: #A4ABB5; }
QLabel#lbImportProgress { background: #EAF1FB; border: 1px solid #C9DAF0; border-radius: 4px; padding: 6px 8px;
                          color: #2B3440; font-weight: 600; }
QLabel[note="true"] { color: #6B7480; font-weight: normal; }
QSplitter::handle { background: #E6E8EB; }
QSplitter::handle:hover { background: #C9DAF0; }
QProgressBar { border: none; border-radius: 2px; background: #E6E8EB; max-height: 4px; text-align: center; }
QProgressBar::chunk { background: #2F6FB8; border-radius: 2px; }
QLabel#imgPreview { background: #2B2F36; color: #9AA3AE; }
QWidget#layoutImageInfoStrip { background: #FFFFFF; border-top: 1px solid #DADDE2; }
QLabel#lbImageInfoExpModeLetter { font-size: 20pt; font-weight: 600; color: #2F6FB8; }
)";

} // namespace

void ApplyHalvexStyle()
{
    // Returns null without a QApplication, for example under a bare QCoreApplication or before one
    // exists. In that case nothing is styled.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The property guard makes repeated calls no-ops, so the palette and stylesheet are built only
    // once per application.
    if (!app || app->property("halvexStyled").toBool())
        return;
    // If Fusion is not available, the current style stays but the palette and stylesheet are still
    // applied.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Starts from the style's own palette, so roles not set below keep that style's defaults.
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF5, 0xF7));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF8, 0xFA));
    // This is the same blue as the stylesheet's selection and focus colour, so widgets the
    // stylesheet does not cover highlight alike.
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xB8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // Text colours are set per group: one colour for all groups would make
    // disabled menu items and buttons look enabled.
    const QColor text(0x2B, 0x34, 0x40);
    const QColor disabledText(0xA4, 0xAB, 0xB5);
    // Active and Inactive share the text colour so an unfocused window does not change its text.
    // Disabled gets the grey the stylesheet uses for disabled controls.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, text);
        palette.setColor(QPalette::Inactive, role, text);
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    // Disabled input fields take the window background, matching the stylesheet's disabled field
    // rule.
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF4, 0xF5, 0xF7));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xC3, 0xC9, 0xD1));
    QApplication::setPalette(palette);
    // Set after the palette. Qt keeps the palette for anything the sheet does not style.
    app->setStyleSheet(QString::fromLatin1(kStyleSheet));
    // Set last, after every change has been applied.
    app->setProperty("halvexStyled", true);
}
