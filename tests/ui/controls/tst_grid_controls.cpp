// The program's own grid, list box and image button.
#include "ui/controls/grid_ex.h"
#include "ui/controls/image_button.h"
#include "ui/controls/scroll_list_box.h"

#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

namespace {

// Builds a 4×3 model with headers Cam, Film# and ISO. Each cell holds "r<row>c<column>", so row 2,
// column 1 reads "r2c1". The parent owns the model.
QStandardItemModel *ThreeColumns(QObject *parent)
{
    auto *model = new QStandardItemModel(4, 3, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Cam"), QStringLiteral("Film#"), QStringLiteral("ISO")});
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            model->setItem(row, column, new QStandardItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
    return model;
}

// Joins the item texts in list order, so a list of A, B, C and D reads "ABCD"; Selected does the
// same for selected items only.
QString Order(const QListWidget &list)
{
    QString order;
    for (int i = 0; i < list.count(); ++i)
        order += list.item(i)->text();
    return order;
}

QString Selected(const QListWidget &list)
{
    QString selected;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->isSelected())
            selected += list.item(i)->text();
    return selected;
}

// Clears the list, adds one item for each character of items and selects those whose text occurs
// in selected. For example, "ABCD" with "BD" selects B and D. The clear lets a test refill the
// same list.
void FillList(TScrollListBox &list, const QString &items, const QString &selected)
{
    list.clear();
    for (QChar c : items)
        list.addItem(QString(c));
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setSelected(selected.contains(list.item(i)->text()));
}

} // namespace

class TestGridControls : public QObject {
    Q_OBJECT
private slots:
    void columnIndexByNameIsExact()
    {
        TGridEx grid;
        grid.setModel(ThreeColumns(&grid));
        // Lookup is exact and case-sensitive: "iso" misses "ISO", and unknown names give -1.
        QCOMPARE(grid.GetColumnIndexByName(QStringLiteral("Film#")), 1);
        QCOMPARE(grid.GetColumnIndexByName(QStringLiteral("iso")), -1);
        QCOMPARE(grid.GetColumnIndexByName(QStringLiteral("Nope")), -1);
    }

    // Choices come back from a settings file that may have been edited:
    // what is not "Header=0" or "Header=1" is passed over, headers the grid
    // does not have wait for a model that has them.
    void columnChoicesSurviveADamagedText_data()
    {
        QTest::addColumn<QString>("choices");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QString() << "Cam Film# ISO";
        QTest::newRow("one hidden") << "Film#=0" << "Cam ISO";
        // Traced: "ISO=0" hides ISO. The empty part, "=1" with no header, "Cam=yes" and the bare
        // "Film#" are all skipped, so Cam and Film# stay shown.
        QTest::newRow("damaged parts") << "ISO=0;;=1;Cam=yes;Film#" << "Cam Film#";
        QTest::newRow("unknown header") << "Lens=1;Cam=0" << "Film# ISO";
        // "a=b=0" names no existing header, so it does not disturb the valid "Cam=0" that follows.
        QTest::newRow("value with an equals sign in the header") << "a=b=0;Cam=0" << "Film# ISO";
    }
    void columnChoicesSurviveADamagedText()
    {
        QFETCH(QString, choices);
        QFETCH(QString, shown);
        TGridEx grid;
        grid.setModel(ThreeColumns(&grid));
        grid.SetColumnChoices(choices);
        QStringList headers;
        for (int column = 0; column < 3; ++column)
            if (!grid.isColumnHidden(column))
                headers << grid.model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers.join(QLatin1Char(' ')), shown);
        // The text written back holds the same choices.
        TGridEx again;
        again.setModel(ThreeColumns(&again));
        again.SetColumnChoices(grid.ColumnChoices());
        for (int column = 0; column < 3; ++column)
            QCOMPARE(again.isColumnHidden(column), grid.isColumnHidden(column));
    }

    // The chooser never offers to hide the last shown column.
    void lastShownColumnStays()
    {
        TGridEx grid;
        grid.setModel(ThreeColumns(&grid));
        // With Cam and Film# hidden, only ISO shows. The menu has one action per column, and ISO's
        // action is disabled because hiding it would leave none.
        grid.SetColumnChoices(QStringLiteral("Cam=0;Film#=0"));
        std::unique_ptr<QMenu> menu(grid.CreateColumnChooserMenu(nullptr));
        QCOMPARE(menu->actions().size(), 3);
        QVERIFY(menu->actions().at(0)->isEnabled());
        QVERIFY(!menu->actions().at(2)->isEnabled());
        QSignalSpy changed(&grid, &TGridEx::ColumnChoicesChanged);
        // Triggering Cam's action shows Cam again and emits ColumnChoicesChanged exactly once.
        menu->actions().at(0)->trigger();
        QVERIFY(!grid.isColumnHidden(0));
        QCOMPARE(changed.count(), 1);
    }

    void headerClicksCycleTheSort()
    {
        TGridEx grid;
        grid.setModel(ThreeColumns(&grid));
        // Without stretching, the header keeps empty space after the last column, which the final
        // click needs.
        grid.horizontalHeader()->setStretchLastSection(false);
        grid.resize(600, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy changes(&grid, &TGridEx::HeaderSortingChange);
        QHeaderView *header = grid.horizontalHeader();
        // Clicks the middle of a section in viewport coordinates, so it works whatever the scroll
        // offset and column widths.
        const auto click = [header](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };

        // Sorting off: the header ignores the mouse.
        click(1);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(grid.HeaderSorting().ColumnIndex, -1);

        grid.SetEnableColumnSorting(true);
        QList<bool> directions;
        // Repeated clicks on one column toggle the direction, starting ascending: true, false,
        // true.
        for (int i = 0; i < 3; ++i) {
            click(1);
            directions << grid.HeaderSorting().Ascending;
            QCOMPARE(grid.HeaderSorting().ColumnIndex, 1);
        }
        QCOMPARE(directions, (QList<bool>{true, false, true}));
        QCOMPARE(grid.Header()->IndicatorAtBottom(), true);
        click(1);
        // This step counts two changes: the fourth click on column 1 and this click on column 2.
        // Added to the first three, that gives 5.
        click(2); // another column starts ascending again
        QCOMPARE(grid.HeaderSorting().ColumnIndex, 2);
        QVERIFY(grid.HeaderSorting().Ascending);
        QCOMPARE(grid.Header()->IndicatorColumn(), 2);
        QCOMPARE(changes.count(), 5);

        // The empty header area after the columns changes nothing.
        const int beyond = header->sectionViewportPosition(2) + header->sectionSize(2) + 20;
        QVERIFY(beyond < header->width());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(beyond, header->height() / 2));
        // Index 3 is past the three columns (0 to 2), so this call is ignored, like the click in
        // the empty area.
        grid.HeaderItemClick(3);
        QCOMPARE(changes.count(), 5);
        QCOMPARE(grid.HeaderSorting().ColumnIndex, 2);
    }

    void cellStyleHookRestylesAndSuppresses()
    {
        TGridEx grid;
        grid.setModel(ThreeColumns(&grid));
        grid.resize(400, 200);
        QList<QPoint> cells;
        // The hook runs for each painted cell with the cell's text and opacity 1.0. Setting
        // AllowDraw to false suppresses the drawing. Cells are stored as (column, row), so (2, 3)
        // is the last cell.
        grid.OnGetCellStyle = [&cells](int Row, int Col, TCellLayout &Layout, bool &AllowDraw) {
            cells << QPoint(Col, Row);
            QCOMPARE(Layout.Opacity, 1.0);
            QVERIFY(Layout.Text.startsWith(QLatin1Char('r')));
            AllowDraw = false;
        };
        // grab() paints synchronously, so the hook has run by the time the checks below execute.
        const QImage suppressed = grid.grab().toImage();
        QVERIFY(cells.contains(QPoint(0, 0)));
        QVERIFY(cells.contains(QPoint(2, 3)));
        grid.OnGetCellStyle = {};
        const QImage drawn = grid.grab().toImage();
        QVERIFY(suppressed != drawn); // the text is only there without the hook's veto
    }

    void moves_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("order");
        // Traced: moving up swaps each selected item with its predecessor, so B passes A and D
        // passes C, giving BADC. To top keeps the relative order, giving BDAC.
        QTest::newRow("up B,D") << "BD" << "up" << "BADC";
        QTest::newRow("top B,D") << "BD" << "top" << "BDAC";
        // When a selected item already sits at the edge in the move's direction, nothing moves,
        // not even the other selected item.
        QTest::newRow("down B,D: D is last") << "BD" << "down" << "ABCD";
        QTest::newRow("bottom B,D: D is last") << "BD" << "bottom" << "ABCD";
        QTest::newRow("down A,C") << "AC" << "down" << "BADC";
        QTest::newRow("bottom A,C") << "AC" << "bottom" << "BDAC";
        QTest::newRow("top A,C: A is first") << "AC" << "top" << "ABCD";
        QTest::newRow("up A,C: A is first") << "AC" << "up" << "ABCD";
        // Adjacent selected items move as a block, so B and C together pass A.
        QTest::newRow("up B,C together") << "BC" << "up" << "BCAD";
        QTest::newRow("nothing selected") << "" << "top" << "ABCD";
    }
    void moves()
    {
        QFETCH(QString, selected);
        QFETCH(QString, operation);
        QFETCH(QString, order);
        TScrollListBox list;
        FillList(list, QStringLiteral("ABCD"), selected);
        QSignalSpy moved(&list, &TScrollListBox::ItemOrderChange);
        if (operation == QLatin1String("up"))
            list.MoveSelectedUp();
        else if (operation == QLatin1String("down"))
            list.MoveSelectedDown();
        else if (operation == QLatin1String("top"))
            list.MoveSelectedToTop();
        else
            list.MoveSelectedToBottom();
        QCOMPARE(Order(list), order);
        QCOMPARE(Selected(list).size(), selected.size()); // the selection moves along
        // ItemOrderChange fires once when the order changed and not at all when it stayed ABCD.
        QCOMPARE(moved.count(), order == QLatin1String("ABCD") ? 0 : 1);
    }

    void ctrlKeysMoveOnlyWhenAllowed()
    {
        TScrollListBox list;
        FillList(list, QStringLiteral("ABCD"), QStringLiteral("C"));
        list.show();
        // Ctrl+Home is ignored while AllowKeyMoves is off.
        QTest::keyClick(&list, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(Order(list), QStringLiteral("ABCD"));
        list.AllowKeyMoves = true;
        FillList(list, QStringLiteral("ABCD"), QStringLiteral("C"));
        // Traced: Ctrl+Home gives CABD, Ctrl+Down moves C one step to ACBD, and Ctrl+End gives
        // ABDC, while C stays the only selected item.
        QTest::keyClick(&list, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(Order(list), QStringLiteral("CABD"));
        QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Order(list), QStringLiteral("ACBD"));
        QTest::keyClick(&list, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(Order(list), QStringLiteral("ABDC"));
        QCOMPARE(Selected(list), QStringLiteral("C"));
    }

    void selectionQueries()
    {
        TScrollListBox list;
        FillList(list, QStringLiteral("ABCD"), QString());
        QListWidgetItem *item = list.item(0);
        // With nothing selected, the result is -1 and the out parameter is overwritten with
        // nullptr.
        QCOMPARE(list.GetFirstSelectedItem(item), -1);
        QCOMPARE(item, nullptr);
        FillList(list, QStringLiteral("ABCD"), QStringLiteral("CD"));
        QCOMPARE(list.GetFirstSelectedItem(item), 2);
        QCOMPARE(item->text(), QStringLiteral("C"));
        QVERIFY(list.IsMultiItemSelection());
        list.ClearSelection();
        QVERIFY(!list.IsMultiItemSelection());
        QCOMPARE(Selected(list), QString());
    }

    void scrolling()
    {
        TScrollListBox list;
        for (int i = 0; i < 100; ++i)
            list.addItem(QStringLiteral("item %1").arg(i));
        list.resize(200, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QScrollBar *bar = list.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        // Scrolling to the selection does nothing when nothing is selected.
        list.ScrollToSelectedItems(TEdgeAnchor::Top); // nothing selected: no scroll
        QCOMPARE(bar->value(), 0);

        QListWidgetItem *far = list.item(60);
        QVERIFY(!list.IsItemInView(far));
        list.ScrollToItem(far);
        QVERIFY(list.IsItemInView(far));
        const QRect rect = list.visualItemRect(far);
        // ScrollToItem centres the item: its centre lies within one row height of the viewport's
        // middle.
        QVERIFY(qAbs(rect.center().y() - list.viewport()->height() / 2) <= rect.height());

        far = list.item(75);
        far->setSelected(true);
        list.ScrollToSelectedItems(TEdgeAnchor::Top);
        // The Top anchor puts the item's top at viewport y 0.
        QCOMPARE(list.visualItemRect(far).top(), 0);
        list.item(30)->setSelected(true);
        far->setSelected(false);
        list.ScrollToSelectedItems(TEdgeAnchor::Bottom);
        // The Bottom anchor puts the item on the viewport's last pixel row; QRect::bottom() is top
        // + height - 1, hence the + 1.
        QCOMPARE(list.visualItemRect(list.item(30)).bottom() + 1, list.viewport()->height());
    }

    void imageButtonDimsAndPlacesItsImage()
    {
        TImageButton button;
        QPixmap image(20, 20);
        image.fill(Qt::red);
        button.setIcon(QIcon(image));
        button.setIconSize(QSize(20, 20));
        button.setText(QStringLiteral("Import"));
        button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button.resize(button.sizeHint());
        // The default image margin is 5, and the image is drawn at half opacity while the button
        // is disabled.
        QCOMPARE(button.ImageMargin(), 5);
        QCOMPARE(button.ImageOpacity(), 1.0);
        button.setEnabled(false);
        QCOMPARE(button.ImageOpacity(), 0.5);
        button.setEnabled(true);
        QCOMPARE(button.ImageOpacity(), 1.0);

        // Left-aligned image: margin from the edge, half a margin to the text.
        const int left = button.ImageRect().left();
        button.SetImageMargin(11);
        // Raising the margin from 5 to 11 moves the image right by the difference, 6. The gap to
        // the text is half the margin, 11 / 2 = 5 by integer division.
        QCOMPARE(button.ImageRect().left(), left + 6);
        QCOMPARE(button.TextRect().left(), button.ImageRect().right() + 1 + 11 / 2);
        button.SetImageAlign(TImageButton::TImageAlign::Top);
        // With the image on top, the text starts below it, separated by the same half-margin gap.
        QCOMPARE(button.TextRect().top(), button.ImageRect().bottom() + 1 + 11 / 2);
    }
};

QTEST_MAIN(TestGridControls)
#include "tst_grid_controls.moc"
